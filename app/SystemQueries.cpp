#include "app/SystemQueries.h"

#include <QLocale>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QSysInfo>
#include <QVersionNumber>

namespace tq {

namespace {

// Major, minor and maintenance numbers of the running system, or nothing.
std::optional<QVersionNumber> runningVersion()
{
#ifdef Q_OS_MACOS
    const auto os = QOperatingSystemVersion::current();
    if (os.majorVersion() < 0)
        return std::nullopt;
    return QVersionNumber(os.majorVersion(), qMax(0, os.minorVersion()),
                          qMax(0, os.microVersion()));
#else
    const QVersionNumber version = QVersionNumber::fromString(QSysInfo::productVersion());
    if (version.isNull())
        return std::nullopt;
    return version;
#endif
}

} // namespace

std::optional<qint32> SystemVersionBySelector(const QString& selector)
{
    // The running system does not change: it is read once.
    static const auto version = runningVersion();
    if (!version)
        return std::nullopt;
    if (selector == QLatin1String("sys1"))
        return version->majorVersion();
    if (selector == QLatin1String("sys2"))
        return version->minorVersion();
    if (selector == QLatin1String("sys3"))
        return version->microVersion();
#ifdef Q_OS_MACOS
    if (selector == QLatin1String("sysv")) {
        // Only versions whose digits fit the packed form (10.0.0 to 99.9.9).
        const int major = version->majorVersion();
        const int minor = version->minorVersion();
        const int micro = version->microVersion();
        if (major > 99 || minor > 9 || micro > 9)
            return std::nullopt;
        return ((major / 10) << 12) | ((major % 10) << 8) | (minor << 4) | micro;
    }
#endif
    return std::nullopt;
}

QString SystemUserLocale()
{
#ifdef Q_OS_MACOS
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("osascript -e 'return user locale of (get system info)' ")});
    if (!shell.waitForFinished(-1))
        return {};
    return QString::fromUtf8(shell.readAll());
#else
    return QLocale::system().name();
#endif
}

} // namespace tq
