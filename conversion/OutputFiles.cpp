#include "conversion/OutputFiles.h"

#include "conversion/CommandBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {

namespace {

bool fileIdentity(const QString& path, QPair<quint64, quint64>* identity)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    *identity = {quint64(status.st_dev), quint64(status.st_ino)};
    return true;
}

} // namespace

QString PlaceOf(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir(folder).filePath(info.fileName());
}

void BatchFiles::clear()
{
    m_places.clear();
    m_sourceFiles.clear();
}

void BatchFiles::addSource(const QString& path)
{
    m_places.insert(PlaceOf(path));
    QPair<quint64, quint64> identity;
    if (fileIdentity(path, &identity))
        m_sourceFiles.insert(identity);
}

void BatchFiles::addOutput(const QString& path)
{
    m_places.insert(PlaceOf(path));
}

bool BatchFiles::taken(const QString& path) const
{
    if (m_places.contains(PlaceOf(path)))
        return true;
    QPair<quint64, quint64> identity;
    return fileIdentity(path, &identity) && m_sourceFiles.contains(identity);
}

QString CreateWorkFile(const QString& output)
{
    const QFileInfo info(output);
    const QString movie = QStringLiteral(".mov");
    QString stem = info.fileName();
    if (stem.endsWith(movie, Qt::CaseInsensitive))
        stem.chop(movie.size());
    QString name;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString token =
            QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
        name = info.dir().filePath(FittedFileName(
            QLatin1Char('.') + stem, QLatin1Char('.') + token + QStringLiteral(".part") + movie));
        // Mode 0666 less the umask: the output gets the permissions any new file gets.
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return name;
}

bool PublishWorkFile(const QString& work, const QString& output, QString* error)
{
    if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(output).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace tq
