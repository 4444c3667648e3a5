#include "conversion/DropIntake.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "conversion/CommandBuilder.h"

namespace tq {

namespace {

void CollectFiles(const QString& folder, QStringList* files)
{
    // QDir leaves hidden entries out unless asked for them.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (!entry.isSymLink())
                CollectFiles(entry.filePath(), files);
        } else if (entry.isFile()) {
            files->append(entry.filePath());
        }
    }
}

} // namespace

QStringList FilesInFolder(const QString& folder)
{
    QStringList files;
    CollectFiles(folder, &files);
    std::sort(files.begin(), files.end());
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

QStringList QueueRowsFromDrop(const QList<QUrl>& urls)
{
    QStringList rows;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        QString path = url.toLocalFile();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isDir())
            rows += FilesInFolder(path);
        else if (getextension(path).isEmpty())
            rows += GiveMovExtension(path);
        else
            rows += path;
    }
    return rows;
}

} // namespace tq
