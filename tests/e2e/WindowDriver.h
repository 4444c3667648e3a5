#pragma once

// Driving the real conversion window in tests: opening it on a given encoder, dropping files
// on its console with real drag and drop events, and waiting for a batch to end.
//
//     WindowDriver driver(resourcesFolder);           // settings go there, not to the build
//     tq::main& window = driver.open(false, ffmpegProgram());
//     dropFiles(window, {clip});
//     QVERIFY(waitForBatchEnd(window));

#include "app/App.h"
#include "conversion/main.h"
#include "settings/ResourcesFolder.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPalette>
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
        App::instance().reset();
    }

    // A fresh shared window, shown, with the given language and encoder.
    main& open(bool french, const QString& encoder)
    {
        main::destroyInstance();
        App::instance().reset();
        App::instance().fr = french;
        App::instance().ffpath = encoder;
        main& window = main::instance();
        window.show();
        return window;
    }
};

inline QList<QUrl> fileUrls(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// A drag over the console and a drop on it, as the toolkit delivers them: enter, move, drop,
// all to the console's viewport. Returns whether the drop was accepted.
inline bool dropUrls(main& window, const QList<QUrl>& urls)
{
    QWidget* target = window.OutputField()->viewport();
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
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
            return !window.WinShell()->IsRunning() && !window.processing && !window.encoding &&
                   window.nfo()->isVisible();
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

inline QColor textColour(const QWidget* label)
{
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

} // namespace tq::test
