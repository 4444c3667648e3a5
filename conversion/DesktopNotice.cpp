#include "conversion/DesktopNotice.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace tq {

namespace {

const QString NotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotice::Road DesktopNotice::PlatformRoad()
{
#ifdef Q_OS_MACOS
    return Road::SystemTray;
#else
    return Road::SessionBus;
#endif
}

DesktopNotice::DesktopNotice(const QString& desktopEntry, QObject* parent)
    : DesktopNotice(desktopEntry, PlatformRoad(), parent)
{
}

DesktopNotice::DesktopNotice(const QString& desktopEntry, Road road, QObject* parent)
    : QObject(parent), m_desktopEntry(desktopEntry), m_road(road)
{
    if (m_road == Road::SystemTray) {
        // Back in front: the tray's item has done its work. It goes a little later, since a
        // click on the notice brings the application to the front before the tray hears of
        // the click, and the tray hears of it only while its item is shown.
        m_withdrawLater.setSingleShot(true);
        m_withdrawLater.setInterval(2000);
        connect(&m_withdrawLater, &QTimer::timeout, this, &DesktopNotice::trayWithdraw);
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive && m_tray && m_tray->isVisible())
                        m_withdrawLater.start();
                });
    }
}

void DesktopNotice::notify(const QString& title, const QString& body)
{
    if (m_road == Road::SystemTray)
        trayNotify(title, body);
    else
        busNotify(title, body);
}

void DesktopNotice::trayNotify(const QString& title, const QString& body)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_tray) {
        QIcon icon = QGuiApplication::windowIcon();
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_MediaPlay);
        m_tray = new QSystemTrayIcon(icon, this);
        m_tray->setToolTip(title);
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, &DesktopNotice::trayClicked);
        // A click on the item itself does the same.
        connect(m_tray, &QSystemTrayIcon::activated, this, &DesktopNotice::trayClicked);
    }
    // The tray delivers messages only while its item is shown.
    m_withdrawLater.stop();
    m_tray->show();
    m_tray->showMessage(title, body, QSystemTrayIcon::NoIcon);
}

void DesktopNotice::trayClicked()
{
    trayWithdraw();
    emit clicked();
}

void DesktopNotice::trayWithdraw()
{
    if (m_tray && m_tray->isVisible())
        m_tray->hide();
}

void DesktopNotice::busNotify(const QString& title, const QString& body)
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
    trayWithdraw(); // a new batch: the last one's notice is old news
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
