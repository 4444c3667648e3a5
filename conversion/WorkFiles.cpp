#include "conversion/WorkFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tq {

bool WorkFileHold::take(const QString& path)
{
    release();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

QString WorkFileHold::whereNow() const
{
    if (m_fd < 0)
        return QString();
#ifdef Q_OS_LINUX
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(m_fd));
    // A removed file reads "... (deleted)" and exists nowhere.
    if (!link.isEmpty())
        return QFileInfo(link).isFile() ? link : QString();
#endif
    return QFileInfo(m_path).isFile() ? m_path : QString();
}

void WorkFileHold::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // the lock goes with the last descriptor
    m_fd = -1;
    m_path.clear();
}

int RemoveLeftoverWorkFiles(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    // "." name "." eight hexadecimal digits ".part.mov": the names CreateWorkFile gives.
    static const QRegularExpression workName(QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.part\\.mov$"));
    const QStringList names = dir.entryList({QStringLiteral(".*.part.mov")},
                                            QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!workName.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Held by a run under way (this program's or another's): not a leftover.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && QFile::remove(path))
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace tq
