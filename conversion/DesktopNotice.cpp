#include "conversion/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace tq {

namespace {

const QString NotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotice::DesktopNotice(const QString& desktopEntry, QObject* parent)
    : QObject(parent), m_desktopEntry(desktopEntry)
{
}

void DesktopNotice::notify(const QString& title, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (!m_listening) {
        m_listening =
            bus.connect(NotificationService, NotificationPath, NotificationService,
                        QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    }
    QString entry = m_desktopEntry;
    if (entry.endsWith(QLatin1String(".desktop")))
        entry.chop(8);
    QDBusMessage call = QDBusMessage::createMethodCall(
        NotificationService, NotificationPath, NotificationService, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), entry}};
    // The "default" action is the click on the notification itself.
    call << QStringLiteral("Trevalo Quelvane") << uint(0) << entry << title << body
         << QStringList{QStringLiteral("default"), title} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                if (!reply.isError())
                    m_lastId = reply.value();
                finished->deleteLater();
            });
}

void DesktopNotice::progress(double done)
{
    launcherUpdate(qBound(0.0, done, 1.0), true);
}

void DesktopNotice::progressDone()
{
    launcherUpdate(0.0, false);
}

void DesktopNotice::launcherUpdate(double done, bool visible)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/trevalo_quelvane"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    const QVariantMap properties{{QStringLiteral("progress"), done},
                                 {QStringLiteral("progress-visible"), visible}};
    signal << QStringLiteral("application://") + m_desktopEntry << properties;
    bus.send(signal);
}

void DesktopNotice::actionInvoked(uint id, const QString& action)
{
    if (id != 0 && id == m_lastId && action == QLatin1String("default"))
        emit clicked();
}

} // namespace tq
