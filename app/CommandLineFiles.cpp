#include "app/CommandLineFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tq {

namespace {

// path without "." parts and doubled slashes; ".." is left to the file system, which resolves
// it after any link before it.
QByteArray withoutDotParts(const QByteArray& path)
{
    QByteArray cleaned("/");
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (!cleaned.endsWith('/'))
            cleaned += '/';
        cleaned += part;
    }
    return cleaned;
}

} // namespace

QUrl FileItem(const QByteArray& absolutePath)
{
    // Percent-encoded, every byte but the unreserved ones and "/": a URL keeps such bytes as
    // they are, UTF-8 or not, as the items of a drop carry them.
    return QUrl::fromEncoded("file://" + absolutePath.toPercentEncoding("/"), QUrl::StrictMode);
}

QByteArray CurrentFolderBytes()
{
    QByteArray folder(4096, '\0');
    while (::getcwd(folder.data(), static_cast<size_t>(folder.size())) == nullptr) {
        if (errno != ERANGE || folder.size() > (1 << 20))
            return QFile::encodeName(QDir::currentPath());
        folder.resize(folder.size() * 2);
    }
    folder.truncate(static_cast<qsizetype>(std::strlen(folder.constData())));
    return folder;
}

CommandLineFiles ReadCommandLine(int argc, const char* const* argv, const QByteArray& workingFolder)
{
    CommandLineFiles result;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (options && argument.startsWith('-')) {
            result.error =
                QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argument));
            result.items.clear();
            return result;
        }
        if (argument.isEmpty())
            continue;
        const QByteArray absolute =
            argument.startsWith('/') ? argument : workingFolder + '/' + argument;
        result.items << FileItem(withoutDotParts(absolute));
    }
    return result;
}

} // namespace tq
