#pragma once

// What the desktop learns of a batch: a notification when it ends unseen, and the launcher's
// progress.
//
//     DesktopNotice notice("org.trevalo.quelvane.desktop");
//     connect(&notice, &DesktopNotice::clicked, window, [&] { raise the window });
//     notice.progress(0.4);                      // the launcher icon shows the batch at 40 %
//     notice.progressDone();                     // and shows it no more
//     notice.notify(title, "3 converted, 1 failed");
//
// The notification takes one of two roads. On Linux and the BSDs it goes to the freedesktop
// notification service (org.freedesktop.Notifications) over the session's D-Bus. On macOS it
// goes through Qt's system tray, which hands it to the Notification Centre; the tray's item
// (an icon in the menu bar) is shown from the notification until it is clicked, the
// application is brought to the front again or the next batch starts. The progress is the
// com.canonical.Unity.LauncherEntry "Update" signal that docks and panels listen to, on the
// session bus. Without a session bus, a tray or anyone listening, nothing happens and nothing
// is printed: every bus call is asynchronous and its answer, or its error, is only looked at
// for the notification's number.

#include <QObject>
#include <QString>
#include <QTimer>

class QSystemTrayIcon;

namespace tq {

// Layer: conversion window (tq_conversion); Qt D-Bus, and Qt Widgets' system tray.
class DesktopNotice : public QObject
{
    Q_OBJECT
public:
    enum class Road
    {
        SessionBus, // the freedesktop notification service
        SystemTray, // Qt's system tray: the Notification Centre on macOS
    };
    // The platform's own road: SystemTray on macOS, SessionBus elsewhere.
    static Road PlatformRoad();

    // desktopEntry: the application's desktop file name, "org.trevalo.quelvane.desktop".
    explicit DesktopNotice(const QString& desktopEntry, QObject* parent = nullptr);
    DesktopNotice(const QString& desktopEntry, Road road, QObject* parent = nullptr);

    void notify(const QString& title, const QString& body);
    // The batch's share done, 0 to 1.
    void progress(double done);
    void progressDone();

signals:
    // The user clicked the notification this object sent last.
    void clicked();

private slots:
    void actionInvoked(uint id, const QString& action);

private:
    void busNotify(const QString& title, const QString& body);
    void trayNotify(const QString& title, const QString& body);
    void trayClicked();
    void trayWithdraw();
    void launcherUpdate(double done, bool visible);

    QString m_desktopEntry;
    Road m_road;
    QSystemTrayIcon* m_tray = nullptr;
    QTimer m_withdrawLater;
    uint m_lastId = 0;
    bool m_listening = false;
};

} // namespace tq
