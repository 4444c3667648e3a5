#pragma once

// One temporary folder holding everything a fault run can touch: the sources, the destination,
// the Resources folder and the working folder (so that a relative write would land inside it
// too). A snapshot of the whole tree before the batch and after it shows every change.
//
//     FaultWorld world;                        // world.path("src"), world.path("out"), ...
//     WindowDriver driver(world.path("Resources"));
//     main& window = driver.open(false, ffmpegProgram());
//     world.takeSnapshot();
//     ... drop, wait for the batch's end ...
//     QVERIFY2(world.changes({"src/a_[MP4].mov"}).isEmpty(), ...);
//
// FaultFixture holds what every fault, load and quitting test sets up: its clip, and a world
// with a window driver over the world's Resources folder, fresh for each test function or
// one for the whole test.
//
// Plus what every fault run checks of the window: the "[Completed]" and "[Failed]" marks in
// the order of the queue, and the batch's closing text.

#include "EncoderProcesses.h"
#include "TestFiles.h"
#include "TestMedia.h"

#include "WindowDriver.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace tq::test {

class FaultWorld
{
public:
    FaultWorld() : m_oldCurrent(QDir::currentPath())
    {
        for (const char* folder : {"src", "Resources", "cwd"})
            QDir(m_root.path()).mkpath(QString::fromLatin1(folder));
        QDir::setCurrent(path(QStringLiteral("cwd")));
    }
    ~FaultWorld() { QDir::setCurrent(m_oldCurrent); }
    FaultWorld(const FaultWorld&) = delete;
    FaultWorld& operator=(const FaultWorld&) = delete;

    bool isValid() const { return m_root.isValid(); }
    QString path(const QString& relative) const { return QDir(m_root.path()).filePath(relative); }

    // A copy of clip at the relative path, folders made as needed; empty on failure.
    QString copy(const QString& clip, const QString& relative) const
    {
        return copyInto(clip, m_root.path(), relative);
    }

    // A file holding bytes at the relative path; empty on failure.
    QString write(const QString& relative, const QByteArray& bytes) const
    {
        const QString target = path(relative);
        return writeFileBytes(target, bytes) ? target : QString();
    }

    void takeSnapshot() { m_before = snapshotTree(m_root.path()); }

    // How the tree differs from the snapshot beyond the expected changes: entries in added
    // must be new, entries in removed must be gone (paths relative to the root); everything
    // else must be there with the same bytes. Empty when nothing else changed.
    QString changes(const QStringList& added, const QStringList& removed = {}) const
    {
        return treeChanges(m_before, snapshotTree(m_root.path()), added, removed)
            .join(QStringLiteral("; "));
    }

private:
    QString m_oldCurrent;
    QTemporaryDir m_root;
    QMap<QString, QByteArray> m_before;
};

// Inherited by a test through the real window: the clip it converts, made once in
// initTestCase, and the world and window driver, of each test function or of the whole test.
//
//     initTestCase:  QVERIFY(m_clips.isValid()); QVERIFY(!makeTestClip("clip.avi").isEmpty());
//     init:          QVERIFY(openWorld());        (or at the end of initTestCase)
//     cleanup:       QVERIFY2(closeWorld(), "a child process outlived the window");
//                                                 (or in cleanupTestCase)
class FaultFixture
{
protected:
    // One second of 160x120 video with sound named fileName in m_clips, as m_clip; empty when
    // it cannot be made.
    QString makeTestClip(const QString& fileName)
    {
        m_clip = tq::test::makeClip(m_clips.path(), fileName, 1, 160, 120, true);
        return m_clip;
    }

    // A fresh world and a window driver over its Resources folder; false when the world's
    // folder cannot be made.
    bool openWorld()
    {
        m_world.reset(new FaultWorld);
        if (!m_world->isValid())
            return false;
        m_driver.reset(new WindowDriver(m_world->path(QStringLiteral("Resources"))));
        return true;
    }

    // Ends the test function's window, runs the test's own clean-up (hook: unmounting,
    // modes back) while the world is still there, then removes the world. True when no child
    // process outlived the window.
    bool closeWorld(const std::function<void()>& hook = {})
    {
        m_driver.reset();
        if (hook)
            hook();
        m_world.reset();
        return childProcesses().isEmpty();
    }

    QTemporaryDir m_clips;
    QString m_clip;
    QScopedPointer<FaultWorld> m_world;
    QScopedPointer<WindowDriver> m_driver;
};

// The run marks in the console, in order: "Completed" or "Failed" for each encode run.
inline QStringList runMarks(const main& window)
{
    // Each file's mark, not the lines of the batch's summary that repeat them.
    static const QRegularExpression mark(QStringLiteral("(?<!\\n  )\\[(Completed|Failed)\\]"));
    QStringList marks;
    auto it = mark.globalMatch(consoleText(window));
    while (it.hasNext())
        marks << it.next().captured(1);
    return marks;
}

// The English closing text of a batch in which failed files failed.
inline QString batchOutcome(int failed)
{
    return failed == 0 ? QStringLiteral("Done!") : QStringLiteral("Done: %1 failed.").arg(failed);
}

inline const QColor& failedColour()
{
    static const QColor colour(200, 30, 30);
    return colour;
}

} // namespace tq::test
