#pragma once

// Which child processes of this test are still alive, from /proc (Linux). Used to prove that
// no encoder outlives a run that was abandoned or stopped.
//
//     QTRY_VERIFY(childProcesses("ffmpeg").isEmpty());

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <unistd.h>

namespace tq::test {

// Process ids of this process's children (zombies left out) whose executable's file name is
// exeName, or of all its children when exeName is empty.
inline QList<qint64> childProcesses(const QString& exeName = QString())
{
    QList<qint64> found;
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so read after
        // the last ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 2 || rest[0] == "Z" || QString::fromLatin1(rest[1]) != self)
            continue;
        if (!exeName.isEmpty()) {
            const QString exe =
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
            if (QFileInfo(exe).fileName() != exeName)
                continue;
        }
        found.append(pid);
    }
    return found;
}

// The process exists and is not a zombie waiting for its new parent to reap it.
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(") ");
    return state > 0 && line.size() > state + 2 && line.at(state + 2) != 'Z';
}

} // namespace tq::test
