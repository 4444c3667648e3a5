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

// The place of the file info names, in the folder whose canonical path is given (empty: a
// folder that does not exist).
QString placeIn(const QFileInfo& info, const QString& canonicalFolder)
{
    if (canonicalFolder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    // As QDir(canonicalFolder).filePath(name), without making a QDir for every file.
    const QString name = info.fileName();
    if (name.isEmpty())
        return canonicalFolder;
    return canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder + name
                                                      : canonicalFolder + QLatin1Char('/') + name;
}

} // namespace

QString PlaceOf(const QString& path)
{
    const QFileInfo info(path);
    return placeIn(info, QFileInfo(info.absolutePath()).canonicalFilePath());
}

void BatchFiles::clear()
{
    m_places.clear();
    m_sourceFiles.clear();
    m_lastFolder.clear();
    m_lastFolderCanonical.clear();
}

void BatchFiles::addSource(const QString& path, const std::optional<FileIdentity>& identity)
{
    // The folder's canonical path is asked once for a run of files from one folder: a drop of
    // many thousand files is added on the interface thread.
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (folder != m_lastFolder) {
        m_lastFolder = folder;
        m_lastFolderCanonical = QFileInfo(folder).canonicalFilePath();
    }
    m_places.insert(placeIn(info, m_lastFolderCanonical));
    if (identity)
        m_sourceFiles.insert(*identity);
}

void BatchFiles::addOutput(const QString& path)
{
    m_places.insert(PlaceOf(path));
}

bool BatchFiles::taken(const QString& path) const
{
    if (m_places.contains(PlaceOf(path)))
        return true;
    const std::optional<FileIdentity> identity = IdentityOf(path);
    return identity && m_sourceFiles.contains(*identity);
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

namespace {

// Renames from to to unless to exists, in one step where the file system can: 0, or the
// reason (EEXIST when the name is taken).
int RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
#elif defined(__APPLE__)
    if (::renamex_np(source.constData(), target.constData(), RENAME_EXCL) == 0)
        return 0;
    if (errno != ENOTSUP)
        return errno;
#endif
    // No exclusive rename here: a hard link fails on a name that exists.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return errno;
    // Nor hard links (FAT, some network shares): look, then rename.
    struct stat status;
    if (::lstat(target.constData(), &status) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

} // namespace

QString IncompleteOutputName(const QString& output, int n)
{
    const QString movie = QStringLiteral(".mov");
    const bool hasMovie = output.endsWith(movie, Qt::CaseInsensitive);
    const QString head = hasMovie ? output.left(output.size() - movie.size()) : output;
    const QString ending = hasMovie ? output.right(movie.size()) : QString();
    // The words go after the tag (and a batch's number); what makes room for them is the
    // source's part of the name, as for the numbered names.
    const qsizetype nameStart = head.lastIndexOf(QLatin1Char('/')) + 1;
    qsizetype tagStart = head.lastIndexOf(QLatin1String("_["));
    if (tagStart < nameStart)
        tagStart = head.size();
    const QString words =
        n <= 1 ? QStringLiteral(" (incomplete)") : QStringLiteral(" (incomplete %1)").arg(n);
    return head.left(nameStart) + FittedFileName(head.mid(nameStart, tagStart - nameStart),
                                                 head.mid(tagStart) + words + ending);
}

bool PublishIncompleteWorkFile(const QString& work, const QString& output, QString* published,
                               QString* error)
{
    constexpr int MostNames = 1000;
    for (int n = 0; n <= MostNames; ++n) {
        const QString name = n == 0 ? output : IncompleteOutputName(output, n);
        const int failure = RenameNoReplace(work, name);
        if (failure == 0) {
            if (published)
                *published = name;
            return true;
        }
        if (failure != EEXIST) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(failure));
            return false;
        }
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(EEXIST));
    return false;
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
