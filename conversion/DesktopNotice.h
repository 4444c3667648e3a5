#pragma once

// What the desktop learns of a batch: a notification when it ends unseen, and the launcher's
// progress, both over the session's D-Bus.
//
//     DesktopNotice notice("trevalo-quelvane.desktop");
//     connect(&notice, &DesktopNotice::clicked, window, [&] { raise the window });
//     notice.progress(0.4);                      // the launcher icon shows the batch at 40 %
//     notice.progressDone();                     // and shows it no more
//     notice.notify(title, "3 converted, 1 failed");
//
// The notification goes to the freedesktop notification service (org.freedesktop.Notifications);
// the progress is the com.canonical.Unity.LauncherEntry "Update" signal that docks and panels
// listen to. Without a session bus, or without anyone listening, nothing happens and nothing is
// printed: every call is asynchronous and its answer, or its error, is only looked at for the
// notification's number.

#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace tq {

// Layer: conversion window (tq_conversion); Qt D-Bus.
class DesktopNotice : public QObject
{
    Q_OBJECT
public:
    // desktopEntry: the application's desktop file name, "trevalo-quelvane.desktop".
    explicit DesktopNotice(const QString& desktopEntry, QObject* parent = nullptr);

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
    void launcherUpdate(double done, bool visible);

    QString m_desktopEntry;
    uint m_lastId = 0;
    bool m_listening = false;
};

} // namespace tq
