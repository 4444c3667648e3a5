#include "conversion/DropIntake.h"

#include <algorithm>

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

#include "conversion/CommandBuilder.h"

#include <dirent.h>
#include <sys/stat.h>

namespace tq {

namespace {

bool isUtf8(QByteArrayView bytes)
{
    return bytes.isValidUtf8();
}

// Reads the folder's entries as the bytes the file system holds: a name that is not UTF-8
// must be seen as such, not as the lossy text a directory listing in QString would give.
void CollectFiles(const QByteArray& folder, QList<QueuedFile>* files)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue; // hidden, and "." and ".."
        const QByteArray path = prefix + name;
        if (!isUtf8(name)) {
            files->append({QFile::decodeName(path), SourceProblem::NameNotUtf8});
            continue;
        }
        struct stat status;
        if (::lstat(path.constData(), &status) != 0)
            continue; // gone since the listing
        if (S_ISDIR(status.st_mode)) {
            CollectFiles(path, files);
            continue;
        }
        struct stat target;
        if (S_ISLNK(status.st_mode) && ::stat(path.constData(), &target) == 0 &&
            S_ISDIR(target.st_mode))
            continue; // links to folders are not followed
        files->append({QFile::decodeName(path), SourceProblem::None});
    }
    ::closedir(dir);
}

} // namespace

QList<QueuedFile> FilesInFolder(const QString& folder)
{
    QList<QueuedFile> files;
    CollectFiles(QFile::encodeName(folder), &files);
    std::sort(files.begin(), files.end(),
              [](const QueuedFile& a, const QueuedFile& b) { return a.path < b.path; });
    return files;
}

QString GiveMovExtension(const QString& path)
{
    const QString renamed = path + QStringLiteral(".mov");
    const QFileInfo target(renamed);
    if (target.exists() || target.isSymLink())
        return path;
    // QFile::rename never replaces an existing file, so a name taken meanwhile is safe too.
    return QFile::rename(path, renamed) ? renamed : path;
}

SourceProblem SourceProblemOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile() ? SourceProblem::NotRegular : SourceProblem::None;
}

QList<QueuedFile> QueueFromDrop(const QList<QUrl>& urls)
{
    QList<QueuedFile> queue;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        QString path = url.toLocalFile();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path.isEmpty())
            continue;
        // The URL keeps a name's bytes percent-encoded; its text form has lost them.
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!isUtf8(bytes)) {
            queue.append({path, SourceProblem::NameNotUtf8});
            continue;
        }
        const QFileInfo info(path);
        if (info.isDir())
            queue += FilesInFolder(path);
        else if (getextension(path).isEmpty() && SourceProblemOf(path) == SourceProblem::None)
            queue.append({GiveMovExtension(path), SourceProblem::None});
        else
            queue.append({path, SourceProblem::None}); // a pipe or device fails at its turn
    }
    return queue;
}

QStringList QueueRowsFromDrop(const QList<QUrl>& urls)
{
    QStringList rows;
    for (const QueuedFile& file : QueueFromDrop(urls))
        rows.append(file.path);
    return rows;
}

} // namespace tq
