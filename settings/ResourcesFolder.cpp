#include "settings/ResourcesFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace tq {

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}
} // namespace

QString ResourcesFolder()
{
    if (!overridePath().isEmpty())
        return overridePath();
    QDir exeDir(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(exeDir.absoluteFilePath(QStringLiteral("../Resources")));
}

void SetResourcesFolderOverride(const QString& path)
{
    overridePath() = path;
}

} // namespace tq
