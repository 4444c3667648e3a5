// Adding files without a drag, on a real X display under a window manager: Ctrl+O and a click
// on the empty console open the file chooser, whose answer is taken exactly as a drop. The
// real chooser is driven by the X server's own keys (xdotool), in both languages, for typed
// files and for a folder; the rest replaces it through its hook.

#include "app/App.h"
#include "ChooserKeys.h"
#include "conversion/FileChooser.h"
#include "TestMedia.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace tq::test;

class TestFileChooser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_resources;
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<WindowDriver> m_driver;
    int m_chooserCalls = 0;

    // The window as the application opens it, in the language of the user's locale (which
    // gives Qt's own texts too), with the real encoder; active, ready for keys.
    tq::main& openActive(bool french)
    {
        tq::main& window = m_driver->open(french, ffmpegProgram());
        tq::App::setLocaleQuery(
            [french] { return french ? QStringLiteral("fr_FR") : QStringLiteral("en_US"); });
        tq::App::instance().getLanguage();
        window.activateWindow();
        if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
        return window;
    }

    QString clip(const QString& name, double seconds = 1)
    {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        return makeClip(QFileInfo(path).path(), QFileInfo(path).fileName(), seconds, 160, 120,
                        true);
    }

    // A real click of the X server's pointer at a point of a control.
    static bool clickAt(QWidget* control, QPoint at)
    {
        const QPoint global = control->mapToGlobal(at);
        return xdotool({"mousemove", "--sync", QString::number(global.x()),
                        QString::number(global.y()), "click", "1"});
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        if (QStandardPaths::findExecutable(ffmpegProgram()).isEmpty())
            QSKIP("ffmpeg is not installed");
        QVERIFY(m_resources.isValid());
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_driver.reset(new WindowDriver(m_resources.path()));
        m_chooserCalls = 0;
    }

    void cleanup()
    {
        tq::SetFileChooser({});
        m_driver.reset();
        tq::App::setLocaleQuery({});
        m_dir.reset();
    }

    // Ctrl+O from the keyboard opens the chooser in the interface's language; names typed into
    // it, files or a folder, are converted as a drop of them.
    void chosenFilesAreConverted_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("clips");
        QTest::addColumn<QStringList>("typed"); // in the test's folder
        QTest::addColumn<QStringList>("outputs");
        QTest::newRow("two files, English")
            << false << QStringList{"a.mp4", "b.avi"} << QStringList{"a.mp4", "b.avi"}
            << QStringList{"a_[MP4].mov", "b_[MP4].mov"};
        QTest::newRow("a folder, French")
            << true << QStringList{"dossier/c.mkv", "dossier/sous/d.mov"} << QStringList{"dossier"}
            << QStringList{"dossier/c_[MP4].mov", "dossier/sous/d_[MP4].mov"};
    }

    void chosenFilesAreConverted()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, clips);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, outputs);
        for (const QString& name : clips)
            QVERIFY(!clip(name).isEmpty());
        // Absolute names, each in its quotes, as the chooser reads several.
        QStringList quoted;
        for (const QString& name : typed)
            quoted << QLatin1Char('"') + m_dir->filePath(name) + QLatin1Char('"');
        tq::main& window = openActive(french);

        QString title;
        QStringList buttons;
        OnceChooserActive chooser([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            if (auto* box = dialog->findChild<QDialogButtonBox*>())
                for (QAbstractButton* button : box->buttons())
                    buttons << button->text();
            xdotool({"type", "--delay", "15", quoted.join(QLatin1Char(' '))});
            xdotool({"key", "Return"});
        });
        QVERIFY(xdotool({"key", "ctrl+o"}));
        QVERIFY2(waitForBatchEnd(window, 90000), qPrintable(consoleText(window)));
        QVERIFY(chooser.ran);
        QCOMPARE(title, tq::ChooseFilesTitle(french));
        QVERIFY2(buttons.contains(french ? "&Ouvrir" : "&Open") &&
                     buttons.contains(french ? "Annuler" : "Cancel"),
                 qPrintable(buttons.join(", ")));
        QVERIFY(!anyChooserShown());

        QStringList sources;
        for (const QString& name : clips)
            sources << m_dir->filePath(name);
        QCOMPARE(queueRows(window), sources);
        for (const QString& output : outputs)
            QVERIFY2(isVideo(m_dir->filePath(output)), qPrintable(output));
        QCOMPARE(window.failedInBatch(), 0);
    }

    // Esc closes the chooser: nothing starts, the console keeps its hint, and Ctrl+O opens it
    // again.
    void cancelledChooserChangesNothing()
    {
        tq::main& window = openActive(false);
        for (int round = 0; round < 2; ++round) {
            OnceChooserActive chooser([](QFileDialog*) { xdotool({"key", "Escape"}); });
            QVERIFY(xdotool({"key", "ctrl+o"}));
            QTRY_VERIFY(chooser.ran);
            QTRY_VERIFY(!anyChooserShown());
            QVERIFY(!window.batchRunning());
            QVERIFY(window.OutputField()->document()->isEmpty());
            QVERIFY(window.im()->isVisible());
            QTRY_VERIFY(window.isActiveWindow());
        }
    }

    // A click on the console while it is empty, on the hint picture or beside it, opens the
    // chooser; once the console holds text, a click there is for the text.
    void clickOnTheEmptyConsoleOpensTheChooser()
    {
        tq::SetFileChooser([this](QWidget*, bool, const QString&) {
            ++m_chooserCalls;
            return QStringList();
        });
        tq::main& window = openActive(false);
        QWidget* console = window.OutputField()->viewport();
        const QPoint onPicture =
            console->mapFromGlobal(window.im()->mapToGlobal(window.im()->rect().center()));
        QVERIFY(console->rect().contains(onPicture));

        QVERIFY(clickAt(console, onPicture));
        QTRY_COMPARE(m_chooserCalls, 1);
        QVERIFY(clickAt(console, QPoint(8, console->height() - 8)));
        QTRY_COMPARE(m_chooserCalls, 2);

        window.OutputField()->appendText(QStringLiteral("[Completed]\n"));
        QVERIFY(clickAt(console, onPicture));
        QTest::qWait(500);
        QCOMPARE(m_chooserCalls, 2);
    }

    // Ctrl+O during a batch, with the keys in the console: the files chosen join the batch's
    // end, as files dropped then; one batch converts them all.
    void chosenFilesJoinTheRunningBatch()
    {
        const QString first = clip(QStringLiteral("first.mp4"), 4);
        const QString joining = clip(QStringLiteral("joining.mov"));
        QVERIFY(!first.isEmpty() && !joining.isEmpty());
        tq::SetFileChooser([&](QWidget*, bool, const QString&) {
            ++m_chooserCalls;
            return QStringList{joining};
        });
        tq::main& window = openActive(false);
        QVERIFY(dropFiles(window, {first}));
        QTRY_VERIFY(window.engine()->processing());

        // From the console itself, where the user may have been selecting its text.
        window.OutputField()->setFocus();
        QTRY_VERIFY(window.OutputField()->hasFocus());
        QTest::keyClick(window.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(m_chooserCalls, 1);
        QTRY_COMPARE(queueRows(window), (QStringList{first, joining}));
        QVERIFY(waitForBatchEnd(window, 90000));
        QCOMPARE(consoleText(window).count(QStringLiteral("[Completed]")), 2);
        QVERIFY(isVideo(m_dir->filePath("first_[MP4].mov")));
        QVERIFY(isVideo(m_dir->filePath("joining_[MP4].mov")));
    }
};

QTEST_MAIN(TestFileChooser)
#include "TestFileChooser.moc"
