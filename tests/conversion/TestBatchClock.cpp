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
    void rateFromWhatTheEncoderDid();
    void unknownLengthsEstimated_data();
    void unknownLengthsEstimated();
    void filesJoiningTheBatch();
    void nothingSaidWhenUnknown();
    void earlierCallsMeanTheCurrentFile();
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
    // Three files probed ahead, encoded at twice real time; the encoder's seconds are
    // position / speed.
    BatchClock clock;
    clock.StartBatch(3, 0);
    clock.SetLengthOf(0, 100.0);
    clock.StartFile(0, 0);
    clock.SetLengthOf(1, 60.0);
    clock.SetLengthOf(2, 10.0);
    clock.Report(1.0, 0.5); // 2 s in: one report tells no rate
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(2500));
    clock.Report(21.0, 1.75); // 12 s in: 20 s of media in 10 s
    QCOMPARE(*clock.FileLeft(), 79.0 / 2.0);
    QCOMPARE(*clock.BatchLeft(13000), 79.0 / 2.0 + 70.0 / 2.0);

    clock.Report(100.0, 100.0 / 51.5);
    clock.FileDone(54000);      // the first file: 4.5 s beside its encoding, its probe included
    QVERIFY(!clock.FileLeft()); // between two files
    QCOMPARE(*clock.BatchLeft(54000), 70.0 / 2.0); // the first file's 4.5 s stand for no other
    QCOMPARE(clock.FilesDone(), 1);

    clock.StartFile(1, 54000);
    QCOMPARE(*clock.FileLeft(), 60.0 / 2.0); // from its turn on: the batch's rate holds
    clock.Report(1.0, 0.5);                  // 2 s in: started, its first frame out
    QCOMPARE(*clock.FileLeft(), 59.0 / 2.0);
    // Its own 2 s beside the encoding stand for the last file's.
    QCOMPARE(*clock.BatchLeft(56000), 59.0 / 2.0 + 10.0 / 2.0 + 2.0);
    clock.Report(41.0, 41.0 / 22.0);
    QCOMPARE(*clock.BatchLeft(76500), 19.0 / 2.0 + 10.0 / 2.0 + 2.5);

    clock.FileDone(79000); // 25 s, 20 of them counted encoding: 5 s beside it
    clock.StartFile(2, 79000);
    QCOMPARE(*clock.BatchLeft(79000), 10.0 / 2.0);
    clock.Report(1.0, 0.5);
    clock.Report(9.0, 1.5);
    QCOMPARE(*clock.FileLeft(), 0.5);
    QCOMPARE(*clock.BatchLeft(85000), 0.5); // the last file: its own time only
    clock.Report(12.0, 2.0);                // a position past the probed length
    QCOMPARE(*clock.FileLeft(), 0.0);

    // A batch past its second file: the files done after the first tell the time beside.
    clock.AddFiles(1);
    clock.SetLengthOf(3, 4.0);
    QCOMPARE(*clock.BatchLeft(86000), 4.0 / 2.0 + 5.0);
}

void TestBatchClock::rateFromWhatTheEncoderDid()
{
    const double step = BatchClock::HalfLife;
    BatchClock clock;
    clock.StartBatch(1, 0);
    clock.SetLengthOf(0, 1000.0);
    clock.StartFile(0, 0);
    // The first frames come slowly while the encoder sets up: speed= is its average since the
    // run began, so it stays low long after. What comes before the first report is not counted.
    clock.Report(0.04, 0.1); // 0.4 s in
    QVERIFY(!clock.FileLeft());
    double position = 0.04 + 2 * step, encoded = 0.4 + step; // twice real time since then
    clock.Report(position, position / encoded);
    QCOMPARE(*clock.FileLeft(), (1000.0 - position) / 2.0);
    // The machine gets busy: real time for the next step. What came a half-life earlier counts
    // half.
    position += step, encoded += step;
    clock.Report(position, position / encoded);
    QCOMPARE(*clock.FileLeft(), (1000.0 - position) / ((2 * step / 2 + step) / (step / 2 + step)));
    // speed= is rounded: a report whose encoder time did not move is counted with the next.
    clock.Report(position + 0.5, (position + 0.5) / encoded);
    position += step, encoded += step;
    clock.Report(position, position / encoded);
    QCOMPARE(*clock.FileLeft(), (1000.0 - position) / ((2 * step / 4 + step / 2 + step) /
                                                       (step / 4 + step / 2 + step)));
    // A position gone back (the encoder's own restart of its count) is counted from anew.
    clock.Report(1.0, 0.5);
    QCOMPARE(*clock.FileLeft(),
             (1000.0 - 1.0) / ((2 * step / 4 + step / 2 + step) / (step / 4 + step / 2 + step)));
}

void TestBatchClock::unknownLengthsEstimated_data()
{
    // The first file (10 s) is half converted at twice real time: 2.5 s left; files to come
    // go at the same speed. 0: a length not known.
    QTest::addColumn<QList<double>>("lengths");
    QTest::addColumn<double>("left"); // negative: nothing said
    QTest::newRow("every length known") << QList<double>{10, 20, 40, 80} << 2.5 + 140 / 2.0;
    QTest::newRow("one unknown among few known") << QList<double>{10, 20, 0, 80} << -1.0;
    QTest::newRow("seven alike known are too few")
        << QList<double>{10, 10, 10, 10, 10, 10, 10, 0, 0} << -1.0;
    // Nine known, mean 10 s, spread 1.1 s: six unknown files hold about 60 s.
    QTest::newRow("nine alike known, six unknown")
        << QList<double>{10, 10, 11, 9, 10, 12, 8, 10, 10, 0, 0, 0, 0, 0, 0}
        << 2.5 + (80 + 6 * 10.0) / 2.0;
    QTest::newRow("nine known, far apart")
        << QList<double>{10, 1, 50, 3, 90, 2, 40, 5, 120, 0, 0, 0, 0, 0, 0} << -1.0;
}

void TestBatchClock::unknownLengthsEstimated()
{
    QFETCH(QList<double>, lengths);
    QFETCH(double, left);
    BatchClock clock;
    clock.StartBatch(int(lengths.size()), 0);
    for (int index = 0; index < lengths.size(); ++index)
        clock.SetLengthOf(index, lengths[index]);
    clock.StartFile(0, 0);
    clock.Report(1.0, 0.5);
    clock.Report(5.0, 1.25);
    QCOMPARE(*clock.FileLeft(), 2.5); // the file's own figure, whatever the others
    const std::optional<double> batch = clock.BatchLeft(4000);
    if (left < 0)
        QVERIFY2(!batch, qPrintable(QString("said %1 s").arg(batch.value_or(0))));
    else
        QCOMPARE(batch.value_or(-1), left);
}

void TestBatchClock::filesJoiningTheBatch()
{
    BatchClock clock;
    clock.StartBatch(2, 0);
    clock.SetLengthOf(0, 10.0);
    clock.SetLengthOf(1, 30.0);
    clock.StartFile(0, 0);
    clock.Report(1.0, 1.0);
    clock.Report(5.0, 1.0);
    QCOMPARE(*clock.BatchLeft(5000), 35.0);
    clock.AddFiles(2); // joined at the end, not probed yet: the batch's length is unknown
    QVERIFY(!clock.BatchLeft(5000));
    clock.SetLengthOf(2, 20.0);
    QVERIFY(!clock.BatchLeft(5000));
    clock.SetLengthOf(3, 5.0);
    QCOMPARE(*clock.BatchLeft(5000), 60.0);
    clock.SetLengthOf(4, 100.0); // past the batch's end: no such file
    clock.SetLengthOf(-1, 100.0);
    QCOMPARE(*clock.BatchLeft(5000), 60.0);
    QCOMPARE(*clock.FileLeft(), 5.0);
}

void TestBatchClock::nothingSaidWhenUnknown()
{
    BatchClock clock;
    clock.StartBatch(2, 0);
    clock.SetLengthOf(1, 20.0);
    clock.StartFile(0, 0);
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(0)); // no length, no report
    clock.Report(0.0, 0.0);                            // the encoder's first lines
    clock.Report(1.0, 0.0);                            // speed=N/A
    clock.Report(3.0, 1.0);
    clock.Report(5.0, 1.0);
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(5000)); // a rate, but no length (N/A)
    clock.SetLengthOf(0, 20.0);
    QCOMPARE(*clock.FileLeft(), 15.0);
    QCOMPARE(*clock.BatchLeft(5000), 15.0 + 20.0);
    clock.Report(6.0, 0.0); // a speed=N/A later on leaves the rate as it was
    QCOMPARE(*clock.FileLeft(), 14.0);
    clock.FileDone(20000);
    QVERIFY(!clock.FileLeft()); // between two files
    clock.StartFile(1, 20000);
    QCOMPARE(*clock.FileLeft(), 20.0); // the next file's turn: the batch's rate

    clock.StartBatch(2, 30000); // a new batch knows nothing of the last one
    clock.SetLengthOf(0, 20.0);
    clock.StartFile(0, 30000);
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(30000));
    clock.Report(1.0, 0.0);
    clock.Report(2.0, 1.0); // one report with a speed: no rate yet
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(32000));
}

void TestBatchClock::earlierCallsMeanTheCurrentFile()
{
    // The engine's calls of a batch probed file by file: each turn is the next file, the
    // length is the current file's.
    BatchClock clock;
    clock.StartBatch(2, 0);
    clock.StartFile(0);
    clock.SetLength(10.0);
    clock.Report(1.0, 1.0);
    clock.Report(5.0, 1.0);
    QCOMPARE(*clock.FileLeft(), 5.0);
    QVERIFY(!clock.BatchLeft(5000)); // the second file's length is not known yet
    clock.Report(10.0, 1.0);
    clock.FileDone(10000);
    clock.StartFile(10000);
    clock.SetLength(20.0);
    clock.Report(5.0, 1.0);
    QCOMPARE(*clock.FileLeft(), 15.0);
    QCOMPARE(*clock.BatchLeft(15000), 15.0);
    QCOMPARE(clock.FilesDone(), 1);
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
