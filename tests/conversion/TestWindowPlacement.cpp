// Where the window may open: a saved position is kept only while its title bar can be seen
// on a screen, and the centred position is moved until the title bar is on the screen.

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

        const QList<QRect> one{laptop};
        const QList<QRect> two{laptop, rightMonitor};
        QTest::newRow("centred") << QPoint(467, 213) << one << true;
        QTest::newRow("on a monitor unplugged since") << QPoint(2000, 300) << one << false;
        QTest::newRow("far left") << QPoint(-1000, 300) << one << false;
        QTest::newRow("title bar cut by the top") << QPoint(300, 23) << one << false;
        QTest::newRow("title bar just below the top") << QPoint(300, 24) << one << true;
        QTest::newRow("half the title bar off the right") << QPoint(1187, 300) << one << true;
        QTest::newRow("more than half off the right") << QPoint(1188, 300) << one << false;
        QTest::newRow("only the title bar above the bottom") << QPoint(300, 900) << one << true;
        QTest::newRow("below the bottom") << QPoint(300, 901) << one << false;
        QTest::newRow("on the second monitor") << QPoint(2000, 300) << two << true;
        QTest::newRow("across both monitors") << QPoint(1300, 300) << two << true;
        QTest::newRow("under a top panel")
            << QPoint(300, 40) << QList<QRect>{QRect(0, 27, 1440, 873)} << false;
        QTest::newRow("no screen") << QPoint(467, 213) << QList<QRect>{} << false;
    }

    void titleBarOnScreen()
    {
        QFETCH(QPoint, position);
        QFETCH(QList<QRect>, areas);
        QFETCH(bool, seen);
        QCOMPARE(TitleBarOnScreen(position, window, titleBar, areas), seen);
    }

    void keptOnScreen_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("kept");

        QTest::newRow("fits: unchanged") << QPoint(467, 213) << laptop << QPoint(467, 213);
        // 720 x 450, the centred position (107, -12) of a screen at scale 2.
        QTest::newRow("small screen: moved down")
            << QPoint(107, -12) << QRect(0, 0, 720, 450) << QPoint(107, titleBar);
        QTest::newRow("below the bottom: moved up")
            << QPoint(300, 800) << laptop << QPoint(300, 626);
        QTest::newRow("off the right: moved left")
            << QPoint(1300, 300) << laptop << QPoint(934, 300);
        QTest::newRow("screen smaller than the window: left edge and title bar win")
            << QPoint(-53, -87) << QRect(0, 0, 400, 300) << QPoint(0, titleBar);
        QTest::newRow("area away from the origin")
            << QPoint(1300, -50) << rightMonitor << QPoint(1440, titleBar);
    }

    void keptOnScreen()
    {
        QFETCH(QPoint, position);
        QFETCH(QRect, area);
        QFETCH(QPoint, kept);
        const QPoint moved = KeptOnScreen(position, window, titleBar, area);
        QCOMPARE(moved, kept);
        QVERIFY(TitleBarOnScreen(moved, window, titleBar, {area}));
    }
};

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "TestWindowPlacement.moc"
