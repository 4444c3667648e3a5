#pragma once

// What every load and quitting run checks around the real window: the sources keep their
// bytes, nothing appears or changes but the expected outputs, and the memory the process
// holds.
//
//     const TreeGuard guard(dir.path());
//     ... the batch ...
//     QVERIFY2(guard.onlyAdded(expectedOutputs, &why), qPrintable(why));

#include "conversion/main.h"
#include "TestFiles.h"
#include "TestMedia.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace tq::test {

// A folder tree as it was when the guard was made.
class TreeGuard
{
public:
    explicit TreeGuard(const QString& root) : m_root(root), m_before(snapshotTree(root)) {}

    // True when the tree now holds exactly what it held, with the same bytes, plus the
    // files named in added (paths relative to the root); otherwise why says what differs.
    bool onlyAdded(const QStringList& added, QString* why) const
    {
        const QStringList problems = treeChanges(m_before, snapshotTree(m_root), added);
        if (why)
            *why = problems.mid(0, 10).join(QStringLiteral("; "));
        return problems.isEmpty();
    }

    bool unchanged(QString* why) const { return onlyAdded({}, why); }

private:
    QString m_root;
    QMap<QString, QByteArray> m_before;
};

// Copies of one small clip (0.2 s of 64x64 video with sound) at each of relativePaths under
// root, folders made as needed; false when the clip or a copy cannot be made.
inline bool fillWithClips(const QString& root, const QStringList& relativePaths)
{
    QTemporaryDir clipDir;
    const QString clip = makeClip(clipDir.path(), QStringLiteral("clip.avi"), 0.2, 64, 64, true);
    if (clip.isEmpty())
        return false;
    for (const QString& relative : relativePaths)
        if (copyInto(clip, root, relative).isEmpty())
            return false;
    return true;
}

// The resident memory of this process in KiB, from /proc/self/status (Linux); 0 if unknown.
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A /proc file has no size, so it is read whole rather than line by line to its end.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace tq::test
