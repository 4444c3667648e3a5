#include "settings/SettingsLocation.h"

#include "settings/ResourcesFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tq {

namespace {

QString fileName(const QString& recordName)
{
    return recordName + QLatin1String(".ini");
}

} // namespace

bool SettingsArePerUser()
{
    return QFileInfo(QDir(ResourcesFolder()).filePath(QLatin1String(PerUserSettingsMarker)))
        .isFile();
}

QString UserSettingsFolder()
{
    // The generic location with a fixed folder name, not the application's own location:
    // that one follows the application and organisation names, which are display texts.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    return QDir(config).filePath(QStringLiteral("trevalo-quelvane"));
}

QString SettingsFileToRead(const QString& recordName)
{
    if (SettingsArePerUser()) {
        const QString folder = UserSettingsFolder();
        if (!folder.isEmpty()) {
            const QString own = QDir(folder).filePath(fileName(recordName));
            if (QFileInfo(own).isFile())
                return own;
        }
    }
    return QDir(ResourcesFolder()).filePath(fileName(recordName));
}

QString SettingsFileToWrite(const QString& recordName)
{
    if (!SettingsArePerUser())
        return QDir(ResourcesFolder()).filePath(fileName(recordName));
    const QString folder = UserSettingsFolder();
    if (folder.isEmpty())
        return {};
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return {};
        // Made private: the settings tell where the user keeps their videos.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return QDir(folder).filePath(fileName(recordName));
}

} // namespace tq
