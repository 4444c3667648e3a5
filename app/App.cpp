#include "app/App.h"

#include "app/MacSystemVersion.h"
#include "app/SystemQueries.h"
#include "settings/Numbers.h"
#include "settings/ResourcesFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tq {

namespace {

App::VersionQuery& versionQueryOverride()
{
    static App::VersionQuery query;
    return query;
}

App::LocaleQuery& localeQueryOverride()
{
    static App::LocaleQuery query;
    return query;
}

// Qt's own texts (the folder chooser's, the message box's buttons) in the interface's
// language: Qt's French translations while the interface is French, none otherwise.
void useQtTranslations(bool french)
{
    static QTranslator translator;
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::removeTranslator(&translator);
    if (french &&
        translator.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

} // namespace

App& App::instance()
{
    static App app;
    return app;
}

void App::Event_Open()
{
    // The encoder build for the running system: "106" below 10.7, "107" from it.
    const QString versionFolder =
        leadingNumber(MacVersion()) < 1070 ? QStringLiteral("106") : QStringLiteral("107");
    const QDir resources(ResourcesFolder());
    const QFileInfo encoder(resources.filePath(versionFolder + QStringLiteral("/ffmpeg")));
    // Left unset unless it can actually run, so the first conversion reports it.
    if (encoder.isFile() && encoder.isExecutable())
        ffpath = encoder.absoluteFilePath();

    getLanguage();
}

void App::getLanguage()
{
    lg = queryLocale().left(2);
    if (lg.compare(QLatin1String("fr"), Qt::CaseInsensitive) == 0)
        fr = true;
    useQtTranslations(fr);
}

QString App::MacVersion()
{
    MacSystemVersion version;
    version.Constructor(&App::queryVersion);
    return version.Name();
}

void App::setVersionQuery(VersionQuery query)
{
    versionQueryOverride() = std::move(query);
}

void App::setLocaleQuery(LocaleQuery query)
{
    localeQueryOverride() = std::move(query);
}

std::optional<qint32> App::queryVersion(const QString& selector)
{
    if (versionQueryOverride())
        return versionQueryOverride()(selector);
    return SystemVersionBySelector(selector);
}

QString App::queryLocale()
{
    if (localeQueryOverride())
        return localeQueryOverride()();
    return SystemUserLocale();
}

void App::reset()
{
    lg.clear();
    fr = false;
    ffpath.clear();
    useQtTranslations(false);
}

} // namespace tq
