// The conversion window and the options dialog from the keyboard alone, on a real X display
// under a window manager. Tab reaches every control in the order of the window (the format
// buttons as one stop, "option", "Destination...", "X", the console; in the dialog the levels
// as one stop, then "OK") and never the hidden queue list; the arrows choose within the format and
// level groups; Space and Return press the buttons, Return in the dialog is "OK"; the focus is
// drawn; every control has a name for screen readers in the interface's language. The keys go
// through the windows as the platform delivers them (QTest on the QWindow), and once from the X
// server itself (xdotool), as a keyboard sends them: a whole run from the keyboard alone, ProRes
// at level 3 into a chosen folder, its file added with Ctrl+O and converted.

#include "ChooserKeys.h"
#include "conversion/DestinationChooser.h"
#include "options/opt.h"
#include "TestMedia.h"
#include "WidgetChecks.h"
#include "WindowDriver.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace tq::test;

namespace {

QString focusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(nothing)");
}

// A key through the window, to whichever of its controls has the focus.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// The names of the controls the focus visits from the focused one, pressing key until it
// comes back (at most 12 presses).
QStringList focusCycle(QWidget* window, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QStringList names{focusName()};
    for (int i = 0; i < 12; ++i) {
        press(window, Qt::Key_Tab, modifiers);
        if (focusName() == names.first())
            return names;
        names << focusName();
    }
    return names << QStringLiteral("(no way back)");
}

// What the X server shows of a control.
QImage onScreen(QWidget* control)
{
    QWidget* window = control->window();
    const QPoint at = control->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), control->width(), control->height())
        .toImage();
}

QString spoken(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

bool activate(QWidget* window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_resources;
    QTemporaryDir m_folders;
    QScopedPointer<WindowDriver> m_driver;
    int m_chooserCalls = 0;

    // A window as it opens, active, ready for keys.
    tq::main& openActive(bool french, const QString& encoder = QString())
    {
        tq::main& window = m_driver->open(french, encoder);
        if (!QTest::qWaitForWindowExposed(&window) || !activate(&window))
            qWarning("the window did not become active");
        return window;
    }

    // Closes the window as the user does (which saves) and opens the next session.
    tq::main& restart(bool french)
    {
        if (closeInEventLoop(tq::main::instance(), 5000) != 0)
            qWarning("the window did not close");
        tq::main::destroyInstance();
        flushDeletions();
        return openActive(french);
    }

    // The options dialog the window opened, once it is the active window; null when none.
    static tq::opt* activeDialog()
    {
        if (!QTest::qWaitFor([] { return tq::opt::existing() != nullptr; }))
            return nullptr;
        tq::opt* dialog = tq::opt::existing();
        if (!QTest::qWaitForWindowExposed(dialog) ||
            !QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }))
            return nullptr;
        return dialog;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_resources.isValid() && m_folders.isValid());
        m_driver.reset(new WindowDriver(m_resources.path()));
        tq::SetFolderChooser([this](QWidget*, const QString&, const QString&) {
            ++m_chooserCalls;
            return m_folders.path();
        });
    }

    void init()
    {
        QFile::remove(m_resources.filePath("main.ini"));
        QFile::remove(m_resources.filePath("opt.ini"));
        m_chooserCalls = 0;
    }

    void cleanup()
    {
        if (tq::opt* dialog = tq::opt::existing())
            dialog->close();
        flushDeletions();
        tq::main::destroyInstance();
    }

    void cleanupTestCase()
    {
        tq::SetFolderChooser({});
        m_driver.reset();
    }

    // The window opens with the focus on the chosen format, and Tab goes round the controls
    // that can be used, in the order of the window; Shift+Tab goes round the other way. The
    // hidden queue list never takes the focus.
    void tabOrder_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("format"); // the format button the saved session chose
        QTest::addColumn<bool>("destination");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("fr, MP4") << true << "Rad1" << false
                                 << QStringList{"Rad1", "btndest", "OutputField"};
        QTest::newRow("en, ProRes")
            << false << "Rad2" << false << QStringList{"Rad2", "btnopt", "btndest", "OutputField"};
        QTest::newRow("fr, DV, a destination")
            << true << "Rad3" << true << QStringList{"Rad3", "btndest", "btnadest", "OutputField"};
        QTest::newRow("en, ProRes, a destination")
            << false << "Rad2" << true
            << QStringList{"Rad2", "btnopt", "btndest", "btnadest", "OutputField"};
    }

    void tabOrder()
    {
        QFETCH(bool, french);
        QFETCH(QString, format);
        QFETCH(bool, destination);
        QFETCH(QStringList, order);
        tq::main& first = openActive(french);
        clickIndicator(first.findChild<QRadioButton*>(format));
        if (destination)
            QTest::mouseClick(first.btndest(), Qt::LeftButton);
        tq::main& window = restart(french);
        QCOMPARE(window.droplst()->focusPolicy(), Qt::NoFocus);

        QCOMPARE(focusName(), order.first());
        QCOMPARE(focusCycle(&window), order);
        QStringList backwards = order.mid(1);
        std::reverse(backwards.begin(), backwards.end());
        QCOMPARE(focusCycle(&window, Qt::ShiftModifier), QStringList{order.first()} + backwards);
    }

    // The arrows move the format along the row as a click on the next button does.
    void arrowsChooseTheFormat()
    {
        tq::main& window = openActive(true);
        QCOMPARE(focusName(), QStringLiteral("Rad1"));
        const QList<std::pair<Qt::Key, QString>> steps = {
            {Qt::Key_Right, "dv"}, {Qt::Key_Right, "apple"}, {Qt::Key_Right, "apple"},
            {Qt::Key_Left, "dv"},  {Qt::Key_Left, "mp4"},    {Qt::Key_Left, "mp4"},
            {Qt::Key_Right, "dv"},
        };
        QStringList seen;
        for (const auto& step : steps) {
            press(&window, step.first);
            seen << window.mode;
            const auto* focused = qobject_cast<QRadioButton*>(QApplication::focusWidget());
            QVERIFY2(focused && focused->isChecked(),
                     qPrintable("the focus is on " + focusName() + ", not on the chosen format"));
        }
        QStringList expected;
        for (const auto& step : steps)
            expected << step.second;
        QCOMPARE(seen, expected);
        QVERIFY(!window.btnopt()->isEnabled()); // DV at the end
    }

    // Space, Return and Enter press the focused button: "Destination..." opens the folder
    // chooser, "X" clears the destination, "option" opens the options dialog.
    void buttonsAnswerSpaceAndReturn_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void buttonsAnswerSpaceAndReturn()
    {
        QFETCH(int, key);
        tq::main& window = openActive(false);
        press(&window, Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("btndest"));
        press(&window, Qt::Key(key));
        QCOMPARE(m_chooserCalls, 1);
        QVERIFY(window.newdest);
        QVERIFY(window.btnadest()->isEnabled());

        press(&window, Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("btnadest"));
        press(&window, Qt::Key(key));
        QVERIFY(!window.newdest);
        QVERIFY(!window.btnadest()->isEnabled());

        // ProRes with the arrows, then "option".
        while (focusName() != QLatin1String("Rad1"))
            press(&window, Qt::Key_Tab);
        press(&window, Qt::Key_Right);
        press(&window, Qt::Key_Right);
        QCOMPARE(window.mode, QStringLiteral("apple"));
        press(&window, Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("btnopt"));
        press(&window, Qt::Key(key));
        QVERIFY(tq::opt::existing());
    }

    // The whole dialog from the keyboard: opened with "option", the level chosen with the
    // arrows, Tab between the levels and "OK", closed with Return or Space, the level kept.
    void optionsDialogFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("onOk");
        QTest::addColumn<int>("key");
        QTest::newRow("Return on the level") << false << int(Qt::Key_Return);
        QTest::newRow("Return on OK") << true << int(Qt::Key_Return);
        QTest::newRow("Space on OK") << true << int(Qt::Key_Space);
    }

    void optionsDialogFromTheKeyboard()
    {
        QFETCH(bool, onOk);
        QFETCH(int, key);
        tq::main& window = openActive(true);
        press(&window, Qt::Key_Right);
        press(&window, Qt::Key_Right);
        press(&window, Qt::Key_Tab);
        press(&window, Qt::Key_Space);
        QPointer<tq::opt> dialog = activeDialog();
        QVERIFY2(dialog, "the options dialog did not open and take the keys");
        QCOMPARE(focusName(), QStringLiteral("rad1"));
        press(dialog, Qt::Key_Right);
        QCOMPARE(window.level, 2);
        press(dialog, Qt::Key_Right);
        QCOMPARE(window.level, 3);
        QCOMPARE(focusCycle(dialog), (QStringList{"rad3", "BevelButton1"}));
        if (onOk)
            press(dialog, Qt::Key_Tab);
        press(dialog, Qt::Key(key));
        QVERIFY(!tq::opt::existing());
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(window.level, 3);
        QCOMPARE(tq::opt::SavedLevel(), 3);
    }

    // Wherever the keyboard takes the focus, the X server shows it: the focused control is
    // drawn otherwise than before it had the focus.
    void focusIsDrawn()
    {
        tq::main& window = openActive(false);
        clickIndicator(window.Rad2());
        QTest::mouseClick(window.btndest(), Qt::LeftButton);
        QVERIFY(activate(&window));
        window.Rad2()->setFocus();
        QTest::qWait(200);
        const QList<QWidget*> controls = {window.Rad2(), window.btnopt(), window.btndest(),
                                          window.btnadest(), window.OutputField()};
        QHash<QWidget*, QImage> before;
        for (QWidget* control : controls)
            before.insert(control, onScreen(control));
        for (int i = 0; i < controls.size(); ++i) {
            press(&window, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(controls.contains(focused));
            QVERIFY2(QTest::qWaitFor([&] { return onScreen(focused) != before.value(focused); }),
                     qPrintable(focused->objectName() + " shows no focus"));
        }

        press(&window, Qt::Key_Tab); // to "option"
        press(&window, Qt::Key_Space);
        tq::opt* dialog = activeDialog();
        QVERIFY(dialog);
        QTest::qWait(200);
        const QList<QWidget*> dialogControls = {dialog->rad1(), dialog->BevelButton1()};
        before.clear();
        for (QWidget* control : dialogControls)
            before.insert(control, onScreen(control));
        for (int i = 0; i < dialogControls.size(); ++i) {
            press(dialog, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(dialogControls.contains(focused));
            QVERIFY2(QTest::qWaitFor([&] { return onScreen(focused) != before.value(focused); }),
                     qPrintable(focused->objectName() + " shows no focus"));
        }
    }

    // Screen readers name every control that takes the focus in the interface's language.
    void namesForScreenReaders_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("names"); // "control=name"
        QTest::newRow("fr") << true
                            << QStringList{"Rad1=MP4 (h.264)",
                                           "Rad3=DV",
                                           "Rad2=APPLE VURirUvi",
                                           "btnopt=Options d'encodage",
                                           "btndest=Choisir le dossier de destination",
                                           "btnadest=Effacer la destination",
                                           "OutputField=Console de l'encodeur : déposer les "
                                           "vidéos ici"};
        QTest::newRow("en") << false
                            << QStringList{"Rad1=MP4 (h.264)",
                                           "Rad3=DV",
                                           "Rad2=APPLE VURirUvi",
                                           "btnopt=Encoding options",
                                           "btndest=Choose the destination folder",
                                           "btnadest=Clear the destination",
                                           "OutputField=Encoder console: drop videos here"};
    }

    void namesForScreenReaders()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, names);
        tq::main& window = openActive(french);
        for (const QString& entry : names) {
            const QString control = entry.section('=', 0, 0);
            auto* widget = window.findChild<QWidget*>(control);
            QVERIFY2(widget, qPrintable(control));
            QCOMPARE(spoken(widget), entry.section('=', 1));
        }
        for (QWidget* control : window.findChildren<QWidget*>()) {
            if (control->focusPolicy() != Qt::NoFocus)
                QVERIFY2(!spoken(control).isEmpty(), qPrintable(control->objectName()));
        }
    }

    // The keys as the X server sends them from a keyboard (xdotool's XTEST events to the
    // focused window): ProRes, the options dialog at level 3, OK, and a destination.
    void keysFromTheXServer()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QSKIP("xdotool is not installed");
        auto keys = [&xdotool](const QStringList& names) {
            return QProcess::execute(xdotool, QStringList{"key", "--delay", "60"} + names) == 0;
        };
        QTemporaryDir sources;
        const QString clip = makeClip(sources.path(), "clip.avi", 1, 320, 240, true);
        QVERIFY(!clip.isEmpty());
        tq::main& window = openActive(true, ffmpegProgram());
        QTRY_COMPARE(focusName(), QStringLiteral("Rad1"));

        QVERIFY(keys({"Right", "Right"}));
        QTRY_COMPARE(window.mode, QStringLiteral("apple"));
        QVERIFY(keys({"Tab"}));
        QTRY_COMPARE(focusName(), QStringLiteral("btnopt"));
        QVERIFY(keys({"Return"}));
        QPointer<tq::opt> dialog = activeDialog();
        QVERIFY2(dialog, "the options dialog did not open and take the keys");
        QVERIFY(keys({"Right", "Right"}));
        QTRY_COMPARE(window.level, 3);
        QVERIFY(keys({"Return"}));
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(tq::opt::SavedLevel(), 3);

        QTRY_VERIFY(window.isActiveWindow());
        QVERIFY(keys({"Tab"}));
        QTRY_COMPARE(focusName(), QStringLiteral("btndest"));
        QVERIFY(keys({"space"}));
        QTRY_COMPARE(m_chooserCalls, 1);
        QVERIFY(window.newdest);
        QCOMPARE(window.tmpdoss, m_folders.path());

        // A file added with Ctrl+O, its name typed in the chooser, and converted: ProRes at
        // level 3 (HQ) in the chosen folder.
        QTRY_VERIFY(window.isActiveWindow());
        OnceChooserActive chooser([&](QFileDialog*) {
            tq::test::xdotool(
                {"type", "--delay", "15", QLatin1Char('"') + clip + QLatin1Char('"')});
            tq::test::xdotool({"key", "Return"});
        });
        QVERIFY(keys({"ctrl+o"}));
        QVERIFY2(waitForBatchEnd(window, 90000), qPrintable(consoleText(window)));
        QVERIFY(chooser.ran);
        const MediaInfo output = probeMedia(QDir(m_folders.path()).filePath("clip_[VURirUvi].mov"));
        QCOMPARE(output.videoCodec, QStringLiteral("prores"));
        QCOMPARE(output.profile, QStringLiteral("HQ"));
    }
};

QTEST_MAIN(TestKeyboard)
#include "TestKeyboard.moc"
