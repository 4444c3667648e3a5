// Sessions of the real window under a window manager (openbox), on a real X display: where
// the window comes back (a saved position off every screen, near the top, the centred
// position on a small screen, after a session on Wayland), the format label's language after
// a session in the other language, Qt's own dialogs in the interface's language, and the
// options dialog kept above the window and closed by Esc. At scale 2 (QT_SCALE_FACTOR) the
// 1440 x 900 display is a 720 x 450 screen. Without a window manager (TQ_WINDOW_MANAGER unset)
// only the functions named on the command line run that need none.
//
// With TQ_SCREENSHOTS set to a folder, the screen is captured there with the centred window and
// with the folder chooser in each language.

#include "app/App.h"
#include "conversion/WindowPlacement.h"
#include "options/opt.h"
#include "RootWindowList.h"
#include "settings/INIclass.h"
#include "SettingsRecord.h"
#include "WidgetChecks.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using tq::App;
using namespace tq::test;

namespace {

bool windowManagerRunning()
{
    return !RootWindowList("_NET_SUPPORTING_WM_CHECK").isEmpty();
}

// The client windows, bottom first, as the window manager stacks them.
QList<unsigned long> stacking()
{
    return RootWindowList("_NET_CLIENT_LIST_STACKING");
}

bool scaleTwo()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window's frame as the window manager has drawn it: known once the manager has told.
bool framed(const QWidget& window, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] { return window.frameGeometry().top() < window.geometry().top(); },
                           timeoutMs);
}

void screenshot(const QString& name)
{
    const QString folder = qEnvironmentVariable("TQ_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       QDir(folder).filePath(name + QStringLiteral(".png"))});
}

} // namespace

class TestWindowSessions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_resources;
    // The window manager's title bar, as it frames a window; 0 without a window manager.
    int m_titleBar = 0;

    QString mainIni() const { return m_resources.filePath("main.ini"); }

    // A session as the application starts one: the language from the user locale, then the
    // window, shown and framed by the window manager.
    tq::main& openSession(bool french)
    {
        App::instance().reset();
        App::setLocaleQuery(
            [french] { return french ? QStringLiteral("fr_FR") : QStringLiteral("en_GB"); });
        App::instance().getLanguage();
        tq::main& window = tq::main::instance({App::instance().fr, QString()});
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || (m_titleBar > 0 && !framed(window)))
            qWarning("the window was not shown framed");
        return window;
    }

    // A position saved by a session that is not closed: the file stays as written.
    void savePosition(const QPoint& saved)
    {
        tq::main& first = openSession(false);
        tq::INIclass store;
        store.isCrypted = true;
        store.INIoptionOut("top", qint32(saved.y()));
        store.INIoptionOut("left", qint32(saved.x()));
        store.INIWrite(&first, {});
        tq::main::destroyInstance();
        flushDeletions();
    }

    // Closes the window as the user does: the close ends the event loop and saves.
    void closeSession()
    {
        QVERIFY(tq::main::hasInstance());
        QCOMPARE(closeInEventLoop(tq::main::instance(), 5000), 0);
        tq::main::destroyInstance();
        flushDeletions();
    }

    // Where the window opens without a saved position: centred, then moved until the window
    // manager's title bar is on the screen.
    QPoint keptCentred(const QWidget& window) const
    {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        return tq::KeptOnScreen(tq::centredPosition(screen, window.size()), window.size(),
                                m_titleBar, available());
    }

    // The title bar, as the window manager drew it, lies on the screen's available area.
    static bool titleBarSeen(const QWidget& window)
    {
        const QRect frame = window.frameGeometry();
        const QRect strip(frame.topLeft(), QPoint(frame.right(), window.geometry().top() - 1));
        return available().contains(strip);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (qEnvironmentVariableIsSet("TQ_WINDOW_MANAGER")) {
            QVERIFY2(QTest::qWaitFor(windowManagerRunning, 10000),
                     "no window manager on the display");
            // The manager frames the windows shown from now on. It announces itself before it
            // has finished starting, and a window shown meanwhile may stay without a frame.
            for (int attempt = 0; attempt < 5 && m_titleBar == 0; ++attempt) {
                QWidget probe;
                probe.resize(100, 50);
                probe.show();
                if (QTest::qWaitForWindowExposed(&probe) && framed(probe, 2000))
                    m_titleBar = probe.geometry().top() - probe.frameGeometry().top();
            }
            QVERIFY2(m_titleBar > 0, "the window manager does not frame the windows");
        } else {
            QVERIFY2(!windowManagerRunning(), "a window manager runs on the display");
        }
        QVERIFY(m_resources.isValid());
        tq::SetResourcesFolderOverride(m_resources.path());
        qInfo().noquote() << "screen" << QGuiApplication::primaryScreen()->geometry() << "available"
                          << available() << "scale factor"
                          << qEnvironmentVariable("QT_SCALE_FACTOR") << "title bar" << m_titleBar;
    }

    void init()
    {
        QFile::remove(mainIni());
        QFile::remove(m_resources.filePath("opt.ini"));
    }

    void cleanup()
    {
        if (tq::main::hasInstance())
            closeSession();
        App::setLocaleQuery({});
        App::instance().reset();
    }

    void cleanupTestCase() { tq::SetResourcesFolderOverride({}); }

    // A session in one language, then one in the other: the format label speaks the
    // language of the session, while the record still holds its text.
    void formatLabelSpeaksTheSessionsLanguage()
    {
        openSession(true);
        closeSession();
        tq::main& english = openSession(false);
        QCOMPARE(english.lbenc()->text(), QStringLiteral("Encoding format :"));
        // Its text ends before the MP4 button's indicator, which a click there selects.
        const int textEnd = english.lbenc()->x() + english.lbenc()->fontMetrics().horizontalAdvance(
                                                       english.lbenc()->text());
        QVERIFY2(textEnd < english.Rad1()->x(), qPrintable(QString::number(textEnd)));
        clickIndicator(english.Rad3());
        QTest::mouseClick(english.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          english.Rad1()->geometry().topLeft() + onIndicator(english.Rad1()) -
                              QPoint(5, 0));
        QVERIFY(english.Rad1()->isChecked());
        closeSession();
        QVERIFY(decryptedRecord(fileBytes(mainIni()))
                    .contains("#lbenc:" + QByteArray("Encoding format :").toBase64() + "#"));

        tq::main& french = openSession(true);
        QCOMPARE(french.lbenc()->text(), QStringLiteral("Format d'encodage :"));
    }

    // A saved position whose title bar is on no screen (a monitor unplugged, a screen made
    // smaller) brings the window back centred, where it is then saved.
    void offScreenPositionComesBackCentred_data()
    {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<bool>("keptAsSaved");
        QTest::newRow("on a monitor right of the screen") << QPoint(3000, 300) << false;
        QTest::newRow("far left") << QPoint(-2000, 200) << false;
        QTest::newRow("below the screen") << QPoint(200, 2000) << false;
        QTest::newRow("title bar above the top") << QPoint(150, 3) << false;
        QTest::newRow("on the screen") << QPoint(40, 60) << true;
    }

    void offScreenPositionComesBackCentred()
    {
        QFETCH(QPoint, saved);
        QFETCH(bool, keptAsSaved);
        savePosition(saved);
        tq::main& window = openSession(false);
        const QPoint expected = keptAsSaved ? saved : keptCentred(window);
        // A title bar found above the top once the window is framed moves it then.
        QTRY_COMPARE(window.geometry().topLeft(), expected);
        QVERIFY2(titleBarSeen(window), qPrintable(QStringLiteral("frame at %1,%2")
                                                      .arg(window.frameGeometry().left())
                                                      .arg(window.frameGeometry().top())));
        closeSession();
        tq::main& again = openSession(false);
        QCOMPARE(again.geometry().topLeft(), expected);
    }

    // A window taken to the top of the screen comes back there: its content just below the
    // window manager's title bar (22 pixels under openbox), or, with no window manager and so
    // no title bar, anywhere from the screen's top row. A title bar cut by the top brings it
    // back centred; a top of 0 stands for the centred top.
    void positionNearTheTopIsKept_data()
    {
        QTest::addColumn<int>("belowTitleBar"); // the content's top, under the title bar's height
        QTest::newRow("title bar cut by the top") << -1;
        QTest::newRow("title bar at the top") << 0;
        QTest::newRow("a pixel lower") << 1;
        QTest::newRow("ten pixels lower") << 10;
    }

    void positionNearTheTopIsKept()
    {
        QFETCH(int, belowTitleBar);
        const QPoint saved(150, m_titleBar + belowTitleBar);
        savePosition(saved);
        tq::main& window = openSession(false);
        QPoint expected = saved;
        if (belowTitleBar < 0)
            expected = keptCentred(window);
        else if (saved.y() == 0)
            expected.setY(keptCentred(window).y());
        QTRY_COMPARE(window.geometry().topLeft(), expected);
        // Still there once the window has been shown for a while, and in the next session.
        QTest::qWait(300);
        QCOMPARE(window.geometry().topLeft(), expected);
        closeSession();
        QCOMPARE(openSession(false).geometry().topLeft(), expected);
    }

    // A session on Wayland, where a window cannot know its position (Qt reads it as 0,0), keeps
    // the position of the last session that knew it: the next X11 session opens there again,
    // not centred.
    void waylandSessionKeepsTheLastKnownPosition()
    {
        const QString wayland = qEnvironmentVariable("TQ_WAYLAND_DISPLAY");
        if (wayland.isEmpty())
            QSKIP("no Wayland compositor in this run (weston was not found)");
        const QPoint placed(100, 120);
        tq::main& first = openSession(false);
        first.setGeometry(QRect(placed, first.size()));
        QTRY_COMPARE(first.geometry().topLeft(), placed);
        closeSession();

        QProcess session;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "wayland");
        environment.insert("WAYLAND_DISPLAY", wayland);
        environment.insert("XDG_RUNTIME_DIR", qEnvironmentVariable("TQ_WAYLAND_RUNTIME"));
        environment.insert("TQ_WAYLAND_SESSION", m_resources.path());
        environment.remove("DISPLAY");
        session.setProcessEnvironment(environment);
        session.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(session.waitForFinished(60000));
        const QString said = QString::fromUtf8(session.readAllStandardOutput());
        QVERIFY2(session.exitStatus() == QProcess::NormalExit && session.exitCode() == 0,
                 qPrintable(said + QString::fromUtf8(session.readAllStandardError())));
        qInfo().noquote() << said.trimmed();
        QVERIFY2(said.contains("platform wayland"), qPrintable(said));

        QCOMPARE(openSession(false).geometry().topLeft(), placed);
    }

    // Without a saved position the window opens centred, 100 pixels above the middle, unless
    // that puts the title bar off the screen: then it comes down until it is on it.
    void centredPositionKeepsTheTitleBarOnScreen()
    {
        tq::main& window = openSession(true);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const QPoint centred = tq::centredPosition(screen, window.size());
        QTRY_COMPARE(window.geometry().topLeft(), keptCentred(window));
        QTest::qWait(300);
        screenshot(
            QStringLiteral("window centred scale %1").arg(qEnvironmentVariable("QT_SCALE_FACTOR")));
        QVERIFY2(titleBarSeen(window), qPrintable(QStringLiteral("frame top %1, available top %2")
                                                      .arg(window.frameGeometry().top())
                                                      .arg(available().top())));
        if (scaleTwo()) {
            // The small screen: the centred position alone would hide the title bar.
            QCOMPARE(screen, QSize(720, 450));
            QVERIFY(centred.y() < 0);
            QVERIFY(window.geometry().top() > 0);
        } else {
            QCOMPARE(window.geometry().topLeft(), centred);
        }
    }

    // Qt's own dialogs speak the interface's language: the folder chooser behind
    // "Destination...".
    void folderChooserSpeaksTheLanguage_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("lookIn");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("fr") << true << "Voir dans :"
                            << "&Choisir"
                            << "Annuler";
        QTest::newRow("en") << false << "Look in:"
                            << "&Choose"
                            << "Cancel";
    }

    void folderChooserSpeaksTheLanguage()
    {
        QFETCH(bool, french);
        QFETCH(QString, lookIn);
        QFETCH(QString, choose);
        QFETCH(QString, cancel);
        tq::main& window = openSession(french);
        QString seenLookIn;
        QStringList seenButtons;
        // The chooser runs its own event loop inside the click; it is read, then cancelled.
        QTimer reader;
        reader.setInterval(50);
        connect(&reader, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* chooser = qobject_cast<QFileDialog*>(top);
                if (!chooser || !chooser->isVisible())
                    continue;
                reader.stop();
                if (auto* label = chooser->findChild<QLabel*>("lookInLabel"))
                    seenLookIn = label->text();
                if (auto* box = chooser->findChild<QDialogButtonBox*>("buttonBox"))
                    for (QAbstractButton* button : box->buttons())
                        seenButtons << button->text();
                QTest::qWait(300);
                screenshot(QStringLiteral("folder chooser %1 scale %2")
                               .arg(french ? "fr" : "en", qEnvironmentVariable("QT_SCALE_FACTOR")));
                chooser->reject();
            }
        });
        reader.start();
        const QPoint onButton = window.btndest()->geometry().center();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        QTRY_VERIFY(!reader.isActive());
        QCOMPARE(seenLookIn, lookIn);
        QVERIFY2(seenButtons.contains(choose), qPrintable(seenButtons.join('|')));
        QVERIFY2(seenButtons.contains(cancel), qPrintable(seenButtons.join('|')));
    }

    // The options dialog stays above the window when the window is raised, and Esc closes
    // it as its close button does, saving the selection.
    void optionsDialogBehavesAsADialog()
    {
        tq::main& window = openSession(true);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          window.Rad2()->geometry().topLeft() + onIndicator(window.Rad2()));
        QVERIFY(window.btnopt()->isEnabled());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          window.btnopt()->geometry().center());
        tq::opt* dialog = tq::opt::existing();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowHandle()->transientParent(), window.windowHandle());

        // The window raised and activated, as a click on it does: the dialog stays above.
        window.raise();
        window.activateWindow();
        const unsigned long windowId = window.winId();
        const unsigned long dialogId = dialog->winId();
        QTRY_VERIFY(stacking().contains(windowId) && stacking().contains(dialogId));
        QTest::qWait(300);
        const QList<unsigned long> order = stacking();
        QVERIFY2(order.indexOf(dialogId) > order.indexOf(windowId),
                 "the options dialog went below the window");

        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          dialog->rad3()->mapTo(dialog, onIndicator(dialog->rad3())));
        QVERIFY(dialog->rad3()->isChecked());
        QCOMPARE(window.level, 3);
        // Esc goes to the active window: the dialog, once the user is in it (the click above
        // is Qt's own event, which the window manager does not see, so it is made active as
        // the window manager makes it on a real click).
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        QVERIFY(!tq::opt::existing());
        QTRY_VERIFY(!stacking().contains(dialogId));
        QCOMPARE(tq::opt::SavedLevel(), 3);
    }
};

namespace {

// The session on Wayland that waylandSessionKeepsTheLastKnownPosition starts in a process of its
// own (the platform is the process's): the window opens over the given Resources folder, is
// shown, and closed as the user closes it, which saves. It says what it saw on its output.
int waylandSession(int argc, char* argv[], const QString& resources)
{
    QApplication application(argc, argv);
    tq::SetResourcesFolderOverride(resources);
    tq::main& window = tq::main::instance({false, QString()});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    QTest::qWait(300);
    const QPoint seen = window.geometry().topLeft();
    if (closeInEventLoop(window, 5000) != 0)
        return 4;
    std::printf("platform %s, window position %d,%d\n", qPrintable(QGuiApplication::platformName()),
                seen.x(), seen.y());
    tq::main::destroyInstance();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const QString waylandResources = qEnvironmentVariable("TQ_WAYLAND_SESSION");
    if (!waylandResources.isEmpty())
        return waylandSession(argc, argv, waylandResources);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowSessions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestWindowSessions.moc"
