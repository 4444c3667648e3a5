// The time a batch still needs, and the encoder's speed= it is computed from.

#include <QtTest>

#include "conversion/BatchClock.h"
#include "conversion/ConsoleProgress.h"
#include "conversion/WindowTexts.h"

using namespace tq;

class TestBatchClock : public QObject
{
    Q_OBJECT

private slots:
    void speedFromTheEncodersText_data();
    void speedFromTheEncodersText();
    void fileAndBatchLeft();
    void nothingSaidWhenUnknown();
    void statusLineTexts_data();
    void statusLineTexts();
};

void TestBatchClock::speedFromTheEncodersText_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<double>("speed");
    const QString line = "frame=  10 fps=0.0 q=-1.0 size= 1kB time=00:00:01.00 bitrate=1k "
                         "speed=%1\r";
    QTest::newRow("one line") << QStringList{line.arg("2.5x")} << 2.5;
    QTest::newRow("padded, as the encoder aligns it") << QStringList{line.arg(" 0.93x")} << 0.93;
    QTest::newRow("the last of several") << QStringList{line.arg("4x") + line.arg("3.2x")} << 3.2;
    QTest::newRow("cut in the marker") << QStringList{"time=00:00:01.00 spe", "ed=1.5x\r"} << 1.5;
    QTest::newRow("cut in the number") << QStringList{"time=00:00:01.00 speed=1", "2.5x\r"} << 12.5;
    QTest::newRow("N/A is no speed") << QStringList{line.arg("2x"), line.arg("N/A")} << 0.0;
    QTest::newRow("no speed at all") << QStringList{"time=00:00:01.00 bitrate=1k\r"} << 0.0;
}

void TestBatchClock::speedFromTheEncodersText()
{
    QFETCH(QStringList, pieces);
    QFETCH(double, speed);
    ConsoleProgress progress;
    progress.StartFile();
    progress.ProbeText("  Duration: 00:00:10.00, start: 0\n");
    progress.StartEncode();
    for (const QString& piece : pieces)
        progress.EncodeText(piece);
    QCOMPARE(progress.Speed(), speed);
    progress.StartFile();
    progress.StartEncode();
    QCOMPARE(progress.Speed(), 0.0); // a new file starts without one
}

void TestBatchClock::fileAndBatchLeft()
{
    BatchClock clock;
    clock.StartBatch(3, 0);
    clock.StartFile(0);
    clock.SetLength(100.0);
    clock.Report(20.0, 2.0); // 80 s of media at twice real time
    QCOMPARE(*clock.FileLeft(), 40.0);
    // Nothing done yet: each file to come counts as long as this one will have taken
    // (10 s so far, 40 s left).
    QCOMPARE(*clock.BatchLeft(10000), 40.0 + 2 * 50.0);

    clock.FileDone(30000); // the first file took 30 s
    clock.StartFile(30000);
    clock.SetLength(60.0);
    clock.Report(30.0, 1.5);
    QCOMPARE(*clock.FileLeft(), 20.0);
    QCOMPARE(*clock.BatchLeft(35000), 20.0 + 30.0); // one file to come, at 30 s a file

    clock.FileDone(60000);
    clock.StartFile(60000);
    clock.SetLength(10.0);
    clock.Report(9.0, 1.0);
    QCOMPARE(*clock.BatchLeft(61000), 1.0); // the last file: its own time only
    clock.Report(12.0, 1.0);                // a position past the probed length
    QCOMPARE(*clock.FileLeft(), 0.0);
}

void TestBatchClock::nothingSaidWhenUnknown()
{
    BatchClock clock;
    clock.StartBatch(2, 0);
    clock.StartFile(0);
    QVERIFY(!clock.FileLeft()); // no length, no report
    clock.Report(5.0, 2.0);
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(1000)); // length unknown (N/A)
    clock.SetLength(20.0);
    clock.Report(5.0, 0.0); // speed N/A
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(1000));
    clock.Report(5.0, 0.5);
    QCOMPARE(*clock.FileLeft(), 30.0);
    clock.StartFile(2000); // the next file starts unknown again
    QVERIFY(!clock.FileLeft());
}

void TestBatchClock::statusLineTexts_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<double>("file");
    QTest::addColumn<double>("batch"); // negative: a single file
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << false << 44.6 << -1.0 << "Time left: 45 s";
    QTest::newRow("minutes, batch")
        << false << 185.0 << 4000.0 << "Time left: 3 min 05 s (batch: 1 h 06 min)";
    QTest::newRow("French") << true << 59.4 << 125.0 << "Temps restant : 59 s (lot : 2 min 05 s)";
}

void TestBatchClock::statusLineTexts()
{
    QFETCH(bool, french);
    QFETCH(double, file);
    QFETCH(double, batch);
    QFETCH(QString, text);
    QCOMPARE(TimeLeftText(french, file, batch < 0 ? std::nullopt : std::optional<double>(batch)),
             text);
    QVERIFY(TimeLeftText(french, std::nullopt, 12.0).isEmpty());
}

QTEST_GUILESS_MAIN(TestBatchClock)
#include "TestBatchClock.moc"
