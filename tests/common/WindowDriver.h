#pragma once

// Driving the real conversion window in tests: opening it on a given encoder, dropping files
// on its console with real drag and drop events, and waiting for a batch to end.
//
//     WindowDriver driver(resourcesFolder);           // settings go there, not to the build
//     tq::main& window = driver.open(false, ffmpegProgram());
//     dropFiles(window, {clip});
//     QVERIFY(waitForBatchEnd(window));

#include "conversion/DestinationChooser.h"
#include "conversion/main.h"
#include "options/opt.h"
#include "settings/ResourcesFolder.h"
#include "WidgetChecks.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace tq::test {

class WindowDriver
{
public:
    explicit WindowDriver(const QString& resourcesFolder)
    {
        SetResourcesFolderOverride(resourcesFolder);
    }
    ~WindowDriver()
    {
        main::destroyInstance();
        SetResourcesFolderOverride({});
    }

    // A fresh shared window, shown, with the given language and encoder (none by default).
    main& open(bool french, const QString& encoder = QString())
    {
        main::destroyInstance();
        main& window = main::instance({french, encoder});
        window.show();
        return window;
    }
};

// Runs the application's event loop until something ends it, or ends it with 1 once
// timeoutMs have passed; the loop's return value. The time limit ends with the loop.
inline int execGuarded(int timeoutMs)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    limit.start(timeoutMs);
    return QApplication::exec();
}

// Closes the window as the user does, inside the application's event loop, which the close
// ends; the loop's return value: 0 when the close ended it, 1 when it did not in timeoutMs.
inline int closeInEventLoop(main& window, int timeoutMs = 10000)
{
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    return execGuarded(timeoutMs);
}

// Chooses a target format with its button (1 MP4, 2 ProRes, 3 DV) as the user does; for ProRes
// also the level (0, 2 or 3) in the options dialog, closed with OK (for another format with a
// level, that level is chosen for ProRes first). Returns whether the window took both.
inline bool chooseTarget(main& window, int button, int level = 0)
{
    QRadioButton* buttons[] = {window.Rad1(), window.Rad2(), window.Rad3()};
    if (button != 2) {
        // A level chosen for ProRes before another format stays the window's level.
        if (level != 0 && !chooseTarget(window, 2, level))
            return false;
        QTest::mouseClick(buttons[button - 1], Qt::LeftButton);
        return buttons[button - 1]->isChecked();
    }
    QTest::mouseClick(buttons[button - 1], Qt::LeftButton);
    QTest::mouseClick(window.btnopt(), Qt::LeftButton);
    opt* dialog = opt::existing();
    if (!dialog)
        return false;
    QRadioButton* levels[] = {dialog->rad1(), dialog->rad2(), dialog->rad3()};
    QTest::mouseClick(levels[level == 3 ? 2 : level == 2 ? 1 : 0], Qt::LeftButton);
    QTest::mouseClick(dialog->BevelButton1(), Qt::LeftButton);
    return QTest::qWaitFor([] { return opt::existing() == nullptr; }, 5000) &&
           window.level == level && window.mode == QLatin1String("apple");
}

// Chooses folder as the destination through "Destination...", the folder chooser answering
// as a user would.
inline bool chooseDestination(main& window, const QString& folder)
{
    SetFolderChooser([folder](QWidget*, const QString&, const QString&) { return folder; });
    QTest::mouseClick(window.btndest(), Qt::LeftButton);
    SetFolderChooser({});
    return window.newdest;
}

inline QList<QUrl> fileUrls(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// A drag carrying urls entering the console and moving over it, as the toolkit delivers it,
// all to the console's viewport; then dropped there (drop) or leaving it. Returns whether the
// console took it: the drop, or else the entering and moving drag.
inline bool dragOnConsole(main& window, const QList<QUrl>& urls, bool drop)
{
    QWidget* target = window.OutputField()->viewport();
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at + QPoint(3, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!drop) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return enter.isAccepted() && move.isAccepted();
    }
    QDropEvent dropped(QPointF(at + QPoint(3, 2)), Qt::CopyAction, &data, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

// A drop, and the reading of what it holds (folders are read on a thread of their own).
inline bool dropUrls(main& window, const QList<QUrl>& urls)
{
    const bool taken = dragOnConsole(window, urls, true);
    return taken && QTest::qWaitFor([&] { return !window.intakeBusy(); }, 60000);
}

// A drag that passes over the console and leaves without a drop.
inline bool passOver(main& window, const QList<QUrl>& urls)
{
    return dragOnConsole(window, urls, false);
}

inline bool dropFiles(main& window, const QStringList& paths)
{
    return dropUrls(window, fileUrls(paths));
}

// Waits until the batch has ended: no run under way and the completion label shown.
inline bool waitForBatchEnd(main& window, int timeoutMs = 60000)
{
    return QTest::qWaitFor(
        [&] {
            return !window.engine()->running() && !window.WinShell()->IsRunning() &&
                   !window.intakeBusy() && window.nfo()->isVisible();
        },
        timeoutMs);
}

inline QStringList queueRows(const main& window)
{
    QStringList rows;
    for (int i = 0; i < window.droplst()->count(); ++i)
        rows << window.droplst()->item(i)->text();
    return rows;
}

inline QString consoleText(const main& window)
{
    return window.OutputField()->toPlainText();
}

// Inherited by an end-to-end test class: one Resources folder for the class, and for each
// test function a fresh working folder and a window driver over that Resources folder.
//
//     init:     QVERIFY(openFixture());
//     cleanup:  closeFixture();   // the window goes, and with it any encoder it ran
class WindowFixture
{
protected:
    bool openFixture()
    {
        m_dir.reset(new QTemporaryDir);
        if (!m_resources.isValid() || !m_dir->isValid())
            return false;
        m_driver.reset(new WindowDriver(m_resources.path()));
        return true;
    }
    void closeFixture() { m_driver.reset(); }

    QTemporaryDir m_resources;
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<WindowDriver> m_driver;
};

} // namespace tq::test
