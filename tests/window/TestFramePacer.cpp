// A window's repaints paced to one a frame: how many paints a stream of small changes costs,
// with the pacer on and off, and that the last change is always painted.

#include "widgets/FramePacer.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <QWidget>

namespace {

// Shows, at each paint, the number of the change it paints.
class ChangingWidget : public QWidget
{
public:
    using QWidget::QWidget;
    int changes = 0;
    int paints = 0;
    int painted = 0; // the change the last paint showed

    void change()
    {
        ++changes;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        painted = changes;
    }
};

// A shown window whose child changes, its repaints paced while on says so.
struct PacedWindow
{
    QWidget window;
    ChangingWidget* shown = new ChangingWidget(&window);

    explicit PacedWindow(bool on)
    {
        window.resize(200, 100);
        shown->setGeometry(10, 10, 100, 50);
        new tq::FramePacer(&window, [on] { return on; });
        window.show();
    }
};

} // namespace

class TestFramePacer : public QObject
{
    Q_OBJECT
private slots:
    void changesArePaintedOnceAFrame_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("paced") << true;
        QTest::newRow("not paced") << false;
    }

    // Changes come every 2 ms or so for 400 ms, as an encoder's pieces of text do, each
    // handled by the event loop on its own.
    void changesArePaintedOnceAFrame()
    {
        QFETCH(bool, on);
        PacedWindow paced(on);
        ChangingWidget* shown = paced.shown;
        QVERIFY(QTest::qWaitForWindowExposed(&paced.window));
        QTRY_VERIFY(shown->paints > 0);
        QTest::qWait(2 * tq::FramePacer::FrameMs);

        const int paintsBefore = shown->paints;
        QElapsedTimer time;
        time.start();
        int rounds = 0;
        while (time.elapsed() < 400) {
            shown->change();
            QCoreApplication::processEvents();
            QThread::msleep(2);
            ++rounds;
        }
        const qint64 elapsed = time.elapsed();
        const int paints = shown->paints - paintsBefore;
        if (on) {
            QVERIFY2(paints <= elapsed / tq::FramePacer::FrameMs + 2,
                     qPrintable(QStringLiteral("%1 paints in %2 ms").arg(paints).arg(elapsed)));
        } else {
            // Unpaced, the window paints at each change: what the pacer saves.
            QVERIFY2(
                paints > rounds / 2,
                qPrintable(QStringLiteral("%1 paints for %2 changes").arg(paints).arg(rounds)));
        }
        // The last change is painted, paced or not, within a frame or two.
        QTRY_COMPARE_WITH_TIMEOUT(shown->painted, shown->changes, 5 * tq::FramePacer::FrameMs);
    }

    // A single change after a quiet time is painted at once, not a frame later.
    void aChangeAfterAQuietTimeIsPaintedAtOnce()
    {
        PacedWindow paced(true);
        ChangingWidget* shown = paced.shown;
        QVERIFY(QTest::qWaitForWindowExposed(&paced.window));
        QTest::qWait(3 * tq::FramePacer::FrameMs);

        shown->change();
        QCoreApplication::processEvents();
        QCOMPARE(shown->painted, shown->changes);
    }
};

QTEST_MAIN(TestFramePacer)
#include "TestFramePacer.moc"
