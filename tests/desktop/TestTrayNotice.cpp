// The end-of-batch notification's road through Qt's system tray, the road it takes on macOS
// (where the tray hands it to the Notification Centre), tried on a real X display and a
// session bus of the run's own. On that bus the test plays the desktop: a panel's tray host
// (the StatusNotifierWatcher, as KDE Plasma runs it), with which Qt's tray item registers, and
// the notification service, to which the tray passes the message.

#include <QtTest>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSystemTrayIcon>

#include <X11/Xlib.h>

#include "conversion/DesktopNotice.h"
#include "conversion/WindowTexts.h"
#include "DesktopSide.h"

using namespace tq;
using namespace tq::test;

namespace {

// A window of another X client, given the keyboard focus: this program is no longer the
// active application.
class ForeignWindow
{
public:
    ForeignWindow() : m_display(XOpenDisplay(nullptr)) {}
    ~ForeignWindow()
    {
        if (!m_display)
            return;
        if (m_window)
            XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    bool takeFocus()
    {
        if (!m_display)
            return false;
        m_window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 200, 100, 0, 0, 0);
        XMapWindow(m_display, m_window);
        XSync(m_display, False); // mapped at once: the display has no window manager
        return giveFocusTo(m_window);
    }
    // Focus to another window, as a window manager does when the user clicks it.
    bool giveFocusTo(Window window)
    {
        if (!m_display)
            return false;
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        return true;
    }

private:
    Display* m_display;
    Window m_window = 0;
};

const QString Entry = QStringLiteral("org.trevalo.quelvane.desktop");

} // namespace

class TestTrayNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noticeAndClick_data();
    void noticeAndClick();
    void itemWithdrawn_data();
    void itemWithdrawn();
    void noTrayNothingPrinted();

private:
    // The tray item registered for a notice, by its bus name (empty if none came).
    QString registeredItem(int before);
    bool itemOnBus(const QString& item) const
    {
        return m_desktop.interface()->isServiceRegistered(item).value();
    }

    QDBusConnection m_desktop{QString()};
    DesktopSide m_side;
    TrayHost m_host;
    QWidget m_window;
};

void TestTrayNotice::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
             "run this test on a session bus of its own (on_display.sh --bus)");
    // The desktop side is on the bus before the program first looks for a tray.
    m_desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
    QVERIFY(m_desktop.isConnected());
    QVERIFY(m_side.serveNotifications(m_desktop));
    QVERIFY(m_host.serve(m_desktop));
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());

    m_window.resize(300, 200);
    m_window.show();
    m_window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_window));
}

QString TestTrayNotice::registeredItem(int before)
{
    if (!QTest::qWaitFor([&] { return m_host.items().size() > before; }, 5000))
        return QString();
    return m_host.items().last();
}

void TestTrayNotice::noticeAndClick_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<QString>("body");
    QTest::newRow("English") << false << "2 converted, 1 failed";
    QTest::newRow("French") << true << "2 converti(s), 1 en échec";
}

void TestTrayNotice::noticeAndClick()
{
    QFETCH(bool, french);
    QFETCH(QString, body);
    DesktopNotice notice(Entry, DesktopNotice::Road::SystemTray);
    QSignalSpy clicked(&notice, &DesktopNotice::clicked);
    const int notices = m_side.notices.size();
    const int items = m_host.items().size();

    notice.notify("Trevalo Quelvane", BatchNoticeText(french, 2, 1));
    QTRY_COMPARE(m_side.notices.size(), notices + 1);
    QCOMPARE(m_side.notices.last().summary, QString("Trevalo Quelvane"));
    QCOMPARE(m_side.notices.last().body, body);
    const QString item = registeredItem(items);
    QVERIFY(!item.isEmpty());
    // The item stays while nothing has happened.
    QTest::qWait(300);
    QVERIFY(itemOnBus(item));
    QCOMPARE(clicked.count(), 0);

    // The user clicks the notification: the window is called, the item goes away.
    QVERIFY(DesktopSide::click(m_desktop, uint(40 + m_side.notices.size())));
    QTRY_COMPARE(clicked.count(), 1);
    QTRY_VERIFY(!itemOnBus(item));
}

void TestTrayNotice::itemWithdrawn_data()
{
    QTest::addColumn<bool>("fromElsewhere");
    QTest::addColumn<bool>("click");
    QTest::newRow("the application back in front") << true << false;
    // A click on the notice brings the application to the front first; the click still
    // counts.
    QTest::newRow("the notice clicked, which brings the application back") << true << true;
    QTest::newRow("the next batch") << false << false;
}

void TestTrayNotice::itemWithdrawn()
{
    QFETCH(bool, fromElsewhere);
    QFETCH(bool, click);
    DesktopNotice notice(Entry, DesktopNotice::Road::SystemTray);
    QSignalSpy clicked(&notice, &DesktopNotice::clicked);
    const int items = m_host.items().size();

    ForeignWindow elsewhere;
    if (fromElsewhere) {
        QVERIFY(elsewhere.takeFocus());
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
    }
    notice.notify("Trevalo Quelvane", BatchNoticeText(false, 1, 0));
    const QString item = registeredItem(items);
    QVERIFY(!item.isEmpty());
    QTest::qWait(300);
    QVERIFY(itemOnBus(item));

    if (fromElsewhere) {
        // The application comes to the front (no window manager here: the focus is given
        // from outside, as a window manager gives it).
        QVERIFY(elsewhere.giveFocusTo(m_window.winId()));
        QVERIFY(QTest::qWaitForWindowActive(&m_window));
    } else {
        notice.progress(0.0);
    }
    if (click)
        QVERIFY(DesktopSide::click(m_desktop, uint(40 + m_side.notices.size())));
    QTRY_VERIFY(!itemOnBus(item));
    QTRY_COMPARE(clicked.count(), click ? 1 : 0);
}

void TestTrayNotice::noTrayNothingPrinted()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    QVERIFY(m_desktop.unregisterService("org.kde.StatusNotifierWatcher"));
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    const int notices = m_side.notices.size();
    const int items = m_host.items().size();
    DesktopNotice notice(Entry, DesktopNotice::Road::SystemTray);
    notice.notify("Trevalo Quelvane", BatchNoticeText(false, 1, 0));
    notice.progress(0.5);
    notice.progressDone();
    QTest::qWait(500);
    QCOMPARE(m_side.notices.size(), notices);
    QCOMPARE(m_host.items().size(), items);
}

QTEST_MAIN(TestTrayNotice)
#include "TestTrayNotice.moc"
