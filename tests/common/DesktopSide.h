#pragma once

// The desktop's side of a private session bus, for tests of what the program tells the
// desktop: a notification service that answers Notify with a number, a listener to the
// launcher's progress, and a tray host (the StatusNotifierWatcher that panels run) that
// records the tray items registering with it.
//
//     DesktopSide side;
//     side.serveNotifications(bus);      // owns org.freedesktop.Notifications on bus
//     ... side.notices, side.launcher

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

namespace tq::test {

class DesktopSide : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice
    {
        QString app, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Notice> notices;
    QList<QPair<double, bool>> launcher; // progress, visible

    bool serveNotifications(QDBusConnection bus)
    {
        return bus.registerObject("/org/freedesktop/Notifications", this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService("org.freedesktop.Notifications");
    }
    bool listenToLauncher(QDBusConnection bus)
    {
        return bus.connect(QString(), "/com/canonical/unity/launcherentry/trevalo_quelvane",
                           "com.canonical.Unity.LauncherEntry", "Update", this,
                           SLOT(launcherUpdate(QString, QVariantMap)));
    }
    // The user clicks notification id.
    static bool click(QDBusConnection bus, uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << QString("default");
        return bus.send(signal);
    }

public slots:
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        notices.append({app, icon, summary, body, actions, hints});
        return uint(40 + notices.size());
    }
    void launcherUpdate(const QString& app, const QVariantMap& properties)
    {
        if (app == "application://org.trevalo.quelvane.desktop")
            launcher.append({properties.value("progress").toDouble(),
                             properties.value("progress-visible").toBool()});
    }
};

// A panel's tray host: the items that registered, by their bus names. Qt's tray asks the
// host questions and waits for the answers, so the host answers from a thread of its own.
class TrayHost : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    TrayHost()
    {
        moveToThread(&m_thread);
        m_thread.start();
    }
    ~TrayHost() override
    {
        m_thread.quit();
        m_thread.wait();
    }

    bool serve(QDBusConnection bus)
    {
        return bus.registerObject("/StatusNotifierWatcher", this,
                                  QDBusConnection::ExportAllSlots |
                                      QDBusConnection::ExportAllProperties) &&
               bus.registerService("org.kde.StatusNotifierWatcher");
    }
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }
    bool hostRegistered() const { return true; }

public slots:
    void RegisterStatusNotifierItem(const QString& service)
    {
        QMutexLocker lock(&m_mutex);
        m_items.append(service);
    }

private:
    QThread m_thread;
    mutable QMutex m_mutex;
    QStringList m_items;
};

} // namespace tq::test
