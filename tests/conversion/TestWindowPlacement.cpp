// Where the window may open: a saved position is kept only while its title bar can be seen
// on a screen (the content's top row where no window manager gives it one), and the centred
// position is moved until the title bar is on the screen.

#include "conversion/WindowPlacement.h"

#include <QtTest>

using namespace tq;

namespace {
const QSize window(506, 274);
const int titleBar = 24;
const QRect laptop(0, 0, 1440, 900);
const QRect rightMonitor(1440, 0, 1920, 1080);
} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void titleBarOnScreen_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<bool>("seen");
        QTest::addColumn<int>("bar"); // the title bar's height

        const QList<QRect> one{laptop};
        const QList<QRect> two{laptop, rightMonitor};
        QTest::newRow("centred") << QPoint(467, 213) << one << true << titleBar;
        QTest::newRow("on a monitor unplugged since")
            << QPoint(2000, 300) << one << false << titleBar;
        QTest::newRow("far left") << QPoint(-1000, 300) << one << false << titleBar;
        QTest::newRow("title bar cut by the top") << QPoint(300, 23) << one << false << titleBar;
        QTest::newRow("title bar just below the top") << QPoint(300, 24) << one << true << titleBar;
        QTest::newRow("half the title bar off the right")
            << QPoint(1187, 300) << one << true << titleBar;
        QTest::newRow("more than half off the right")
            << QPoint(1188, 300) << one << false << titleBar;
        QTest::newRow("only the title bar above the bottom")
            << QPoint(300, 900) << one << true << titleBar;
        QTest::newRow("below the bottom") << QPoint(300, 901) << one << false << titleBar;
        QTest::newRow("on the second monitor") << QPoint(2000, 300) << two << true << titleBar;
        QTest::newRow("across both monitors") << QPoint(1300, 300) << two << true << titleBar;
        QTest::newRow("under a top panel")
            << QPoint(300, 40) << QList<QRect>{QRect(0, 27, 1440, 873)} << false << titleBar;
        QTest::newRow("no screen") << QPoint(467, 213) << QList<QRect>{} << false << titleBar;
        // openbox's title bar is 22 pixels high: a window taken by it to the very top.
        QTest::newRow("22-pixel title bar at the top") << QPoint(300, 22) << one << true << 22;
        QTest::newRow("22-pixel title bar cut by the top") << QPoint(300, 21) << one << false << 22;
        // No window manager, no title bar: the content's own top row must be seen.
        QTest::newRow("no title bar, near the top") << QPoint(300, 10) << one << true << 0;
        QTest::newRow("no title bar, at the top") << QPoint(300, 0) << one << true << 0;
        QTest::newRow("no title bar, above the top") << QPoint(300, -1) << one << false << 0;
        QTest::newRow("no title bar, on a monitor unplugged since")
            << QPoint(2000, 300) << one << false << 0;
    }

    void titleBarOnScreen()
    {
        QFETCH(QPoint, position);
        QFETCH(QList<QRect>, areas);
        QFETCH(bool, seen);
        QFETCH(int, bar);
        QCOMPARE(TitleBarOnScreen(position, window, bar, areas), seen);
    }

    void keptOnScreen_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("kept");
        QTest::addColumn<int>("bar");

        QTest::newRow("fits: unchanged")
            << QPoint(467, 213) << laptop << QPoint(467, 213) << titleBar;
        // 720 x 450, the centred position (107, -12) of a screen at scale 2.
        QTest::newRow("small screen: moved down")
            << QPoint(107, -12) << QRect(0, 0, 720, 450) << QPoint(107, titleBar) << titleBar;
        QTest::newRow("below the bottom: moved up")
            << QPoint(300, 800) << laptop << QPoint(300, 626) << titleBar;
        QTest::newRow("off the right: moved left")
            << QPoint(1300, 300) << laptop << QPoint(934, 300) << titleBar;
        QTest::newRow("screen smaller than the window: left edge and title bar win")
            << QPoint(-53, -87) << QRect(0, 0, 400, 300) << QPoint(0, titleBar) << titleBar;
        QTest::newRow("area away from the origin")
            << QPoint(1300, -50) << rightMonitor << QPoint(1440, titleBar) << titleBar;
        QTest::newRow("small screen, no title bar: moved down to the top")
            << QPoint(107, -12) << QRect(0, 0, 720, 450) << QPoint(107, 0) << 0;
    }

    void keptOnScreen()
    {
        QFETCH(QPoint, position);
        QFETCH(QRect, area);
        QFETCH(QPoint, kept);
        QFETCH(int, bar);
        const QPoint moved = KeptOnScreen(position, window, bar, area);
        QCOMPARE(moved, kept);
        QVERIFY(TitleBarOnScreen(moved, window, bar, {area}));
    }
};

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "TestWindowPlacement.moc"
