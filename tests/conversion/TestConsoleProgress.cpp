#include <QtTest>

#include "conversion/ConsoleProgress.h"

using namespace tq;

namespace {

// What Debian's ffmpeg 5.1 prints for a probe run, cut in the twelve pieces one run gave.
const QStringList ProbePieces{
    "ffmpeg version 5.1.6-0+deb12u1 Copyright (c) 2000-2024 the FFmpeg developers\n  built "
    "with gcc 12 (Debian 12.2.0-14)\n",
    "  libavutil      57. 28.100 / 57. 28.100\n  libavcodec     59. 37.100 / 59. 37.100\n",
    "Input #0, avi, from '/tmp/clip.avi':\n  Metadata:\n    software        : Lavf59.27.100\n"
    "  Duration: 00:01:23.45, start: 0.000000, bitrate: 1520 kb/s\n",
    "  Stream #0:0: Video: mpeg4 (Simple Profile) (FMP4 / 0x34504D46), yuv420p, 320x240 "
    "[SAR 1:1 DAR 4:3], 1380 kb/s, 25 fps, 25 tbr, 25 tbn\n",
    "  Stream #0:1: Audio: aac (LC) ([255][0][0][0] / 0x00FF), 44100 Hz, mono, fltp, 130 kb/s\n",
    "At least one output file must be specified\n",
    "",
    "\n",
    " ",
    "\n",
    "",
    ""};

const QString ProgressLine =
    "frame=  1043 fps=521 q=-0.0 size=   12288kB time=00:00:41.72 bitrate=2412.6kbits/s "
    "speed=20.8x\r";

ConsoleProgress afterProbe(const QString& probeText)
{
    ConsoleProgress progress;
    progress.StartFile();
    progress.ProbeText(probeText);
    progress.StartEncode();
    return progress;
}

} // namespace

class TestConsoleProgress : public QObject
{
    Q_OBJECT

private slots:
    void clockTimes_data();
    void clockTimes();
    void durationFromTheProbeAsAWhole();
    void markersCutAtEveryPosition();
    void unknownDurationMakesTheBarBusy_data();
    void unknownDurationMakesTheBarBusy();
    void barNeverBacksAndStaysInRange();
    void piecesWithoutACompletePositionChangeNothing();
    void newFileStartsAfresh();
    void streamKinds_data();
    void streamKinds();
    void shortOutput_data();
    void shortOutput();
};

void TestConsoleProgress::clockTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("seconds");
    const QString d = "Duration: ", t = "Time=";
    QTest::newRow("duration then start")
        << "  Duration: 00:01:23.45, start: 0.000000, bitrate: 1520 kb/s" << d << 21 << 83.45;
    QTest::newRow("one hour") << "Duration: 01:00:00.00, start" << d << 21 << 3600.0;
    QTest::newRow("just under an hour") << "Duration: 00:59:59.99, start" << d << 21 << 3599.99;
    QTest::newRow("lower-case marker") << ProgressLine << t << 16 << 41.72;
    QTest::newRow("two progress lines: the first")
        << "time=00:00:01.00 bitrate=1\rframe=2 time=00:00:02.00 x" << t << 16 << 1.0;
    QTest::newRow("N/A") << "Duration: N/A, start: 0.000000" << d << 21 << 0.0;
    QTest::newRow("N/A at the end") << "Duration: N/A" << d << 21 << 0.0;
    QTest::newRow("no marker") << "frame=1 fps=0.0 size=0kB" << t << 16 << 0.0;
    QTest::newRow("negative start") << "size=0kB time=-00:00:00.02 bitrate" << t << 16 << 0.0;
    QTest::newRow("negative as a whole") << "time=-00:00:01.50 bit" << t << 16 << -1.5;
    QTest::newRow("fields read leniently") << "Duration: 1:2:3, start: 0" << d << 21 << 3723.0;
    QTest::newRow("cut inside the clock") << "size=0kB time=00:00:4" << t << 16 << 0.0;
    QTest::newRow("cut after the hours") << "time=00" << t << 16 << 0.0;
    QTest::newRow("cut inside the marker") << "size=0kB tim" << t << 16 << 0.0;
    QTest::newRow("clock ends the text") << "time=00:00:04.25" << t << 16 << 4.25;
    QTest::newRow("empty") << "" << d << 21 << 0.0;
}

void TestConsoleProgress::clockTimes()
{
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QFETCH(int, length);
    QFETCH(double, seconds);
    QCOMPARE(RegexMe(text, marker, length), float(seconds));
}

void TestConsoleProgress::durationFromTheProbeAsAWhole()
{
    QCOMPARE(ProbePieces.size(), 12);
    QVERIFY(ProbePieces[2].contains("Duration: "));

    ConsoleProgress progress;
    progress.StartFile();
    for (const QString& piece : ProbePieces)
        progress.ProbeText(piece);
    QVERIFY(progress.DurationKnown());
    QCOMPARE(progress.Total(), 83.45);

    // A later duration in the same probe (a second input, say) does not replace the first.
    progress.ProbeText("  Duration: 00:00:10.00, start: 0.000000\n");
    QCOMPARE(progress.Total(), 83.45);

    progress.StartEncode();
    QCOMPARE(progress.Bar(), 0);
    QVERIFY(progress.EncodeText(ProgressLine));
    QCOMPARE(progress.Time(), 41.72);
    QCOMPARE(progress.Bar(), 50); // 41.72 x 100 / 83.45 = 49.99
}

void TestConsoleProgress::markersCutAtEveryPosition()
{
    // ffmpeg writes in chunks as small as one byte: whatever the cut, the same reading.
    const QString probe = ProbePieces.join(QString());
    for (qsizetype cut = 0; cut <= probe.size(); ++cut) {
        ConsoleProgress progress;
        progress.StartFile();
        progress.ProbeText(probe.left(cut));
        progress.ProbeText(probe.mid(cut));
        QVERIFY2(progress.Total() == 83.45, qPrintable(QString("cut at %1").arg(cut)));
    }

    const QString encode = "frame=  1 time=00:00:08.35 bitrate\r" + ProgressLine;
    for (qsizetype cut = 0; cut <= encode.size(); ++cut) {
        ConsoleProgress progress = afterProbe("Duration: 00:01:23.45, start");
        progress.EncodeText(encode.left(cut));
        const int firstBar = progress.Bar();
        QVERIFY2(firstBar == 0 || firstBar == 10 || firstBar == 50,
                 qPrintable(QString("cut at %1: bar %2").arg(cut).arg(firstBar)));
        progress.EncodeText(encode.mid(cut));
        QVERIFY2(progress.Bar() == 50 && progress.Time() == 41.72,
                 qPrintable(QString("cut at %1: bar %2").arg(cut).arg(progress.Bar())));
    }

    // One character a piece, the probe and the encode run alike.
    ConsoleProgress progress;
    progress.StartFile();
    for (const QChar c : probe)
        progress.ProbeText(QString(c));
    QCOMPARE(progress.Total(), 83.45);
    progress.StartEncode();
    QList<int> bars;
    for (const QChar c : encode) {
        progress.EncodeText(QString(c));
        if (bars.isEmpty() || bars.last() != progress.Bar())
            bars << progress.Bar();
    }
    QCOMPARE(bars, (QList<int>{0, 10, 50}));
}

void TestConsoleProgress::unknownDurationMakesTheBarBusy_data()
{
    QTest::addColumn<QString>("probeText");
    QTest::newRow("N/A") << "Input #0, mpegts\n  Duration: N/A, start: 1.4, bitrate: N/A\n";
    QTest::newRow("no duration at all") << "clip.avi: Invalid data found when processing input\n";
    QTest::newRow("zero length") << "  Duration: 00:00:00.00, start: 0.000000\n";
}

void TestConsoleProgress::unknownDurationMakesTheBarBusy()
{
    QFETCH(QString, probeText);
    ConsoleProgress progress;
    progress.StartFile();
    progress.ProbeText(probeText);
    QVERIFY(!progress.DurationKnown());
    QCOMPARE(progress.Bar(), 0); // not busy while probing
    progress.StartEncode();
    QCOMPARE(progress.Bar(), ConsoleProgress::Busy);
    progress.EncodeText(ProgressLine);
    QCOMPARE(progress.Time(), 41.72);
    QCOMPARE(progress.Bar(), ConsoleProgress::Busy);
}

void TestConsoleProgress::barNeverBacksAndStaysInRange()
{
    ConsoleProgress progress = afterProbe("Duration: 00:00:10.00, start");
    const auto feed = [&](const QString& clock) {
        progress.EncodeText("frame=1 time=" + clock + " bitrate=1\r");
        return progress.Bar();
    };
    QCOMPARE(feed("-00:00:00.02"), 0);
    QCOMPARE(progress.Time(), -0.02);
    QCOMPARE(feed("-00:00:03.00"), 0);
    QCOMPARE(feed("00:00:00.04"), 0); // 0.4 rounds to 0
    QCOMPARE(feed("00:00:00.05"), 1); // 0.5 rounds up
    QCOMPARE(feed("00:00:06.00"), 60);
    QCOMPARE(feed("00:00:04.00"), 60); // an older position does not move the bar back
    QCOMPARE(progress.Time(), 4.0);
    QCOMPARE(feed("00:00:12.50"), 100); // beyond the probed length
    QCOMPARE(feed("01:00:00.00"), 100);

    // Of two positions in one piece the later one counts: the bar shows the newest.
    ConsoleProgress two = afterProbe("Duration: 00:00:10.00, start");
    two.EncodeText("time=00:00:02.00 x\rframe=2 time=00:00:07.00 x\r");
    QCOMPARE(two.Bar(), 70);
}

void TestConsoleProgress::piecesWithoutACompletePositionChangeNothing()
{
    ConsoleProgress progress = afterProbe("Duration: 00:00:10.00, start");
    QVERIFY(progress.EncodeText("time=00:00:05.00 bitrate\r"));
    const QStringList pieces{"frame=  7 fps=0.0 q=0.0 size=       0kB ",
                             "time=N/A bitrate=N/A speed=N/A\r", "[aac @ 0x55] Qavg: 1.2\n",
                             "time=", "00:00:0"};
    for (const QString& piece : pieces) {
        QVERIFY2(!progress.EncodeText(piece), qPrintable(piece));
        QCOMPARE(progress.Bar(), 50);
        QCOMPARE(progress.Time(), 5.0);
    }
    QVERIFY(progress.EncodeText("8.00 bitrate\r")); // completes the clock of the last pieces
    QCOMPARE(progress.Bar(), 80);

    // Probe pieces during the encode stage and encode pieces during the probe are ignored.
    progress.ProbeText("Duration: 00:00:01.00, start");
    QCOMPARE(progress.Total(), 10.0);
    ConsoleProgress probing;
    probing.StartFile();
    QVERIFY(!probing.EncodeText("time=00:00:05.00 x"));
    QCOMPARE(probing.Time(), 0.0);
}

void TestConsoleProgress::newFileStartsAfresh()
{
    ConsoleProgress progress = afterProbe("Duration: 00:00:10.00, start");
    progress.EncodeText("time=00:00:09.00 x");
    QCOMPARE(progress.Bar(), 90);
    progress.EncodeText("tim"); // a stray tail must not leak into the next file

    progress.StartFile();
    QCOMPARE(progress.Bar(), 0);
    QCOMPARE(progress.Time(), 0.0);
    QVERIFY(!progress.DurationKnown());
    progress.ProbeText("Duration: 00:00:20.00, start");
    progress.StartEncode();
    QCOMPARE(progress.Bar(), 0);
    progress.EncodeText("e=00:00:05.00 x");
    QCOMPARE(progress.Bar(), 0);
    progress.EncodeText("time=00:00:05.00 x");
    QCOMPARE(progress.Bar(), 25);
}

void TestConsoleProgress::streamKinds_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("video");

    QTest::newRow("a clip, in the pieces a run gave") << ProbePieces << true << true;
    QStringList bytes;
    for (const QString& piece : ProbePieces)
        for (const QChar c : piece)
            bytes << QString(c);
    QTest::newRow("a clip, one character at a time") << bytes << true << true;

    const QString wav = "Input #0, wav, from 'a.wav':\n  Metadata:\n"
                        "    title           : Video: the making of\n"
                        "  Duration: 00:00:02.00, bitrate: 1536 kb/s\n"
                        "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, "
                        "stereo, s16, 1536 kb/s\nAt least one output file must be specified\n";
    QTest::newRow("sound only, a title that reads like a stream")
        << QStringList{wav.left(70), wav.mid(70)} << true << false;
    QTest::newRow("a still picture, carriage returns")
        << QStringList{"Input #0, png_pipe, from 'a.png':\r  Duration: N/A, bitrate: N/A\r",
                       "  Stream #0:0: Video: png, rgb24(pc), 320x240, 25 tbr\r"}
        << true << true;
    QTest::newRow("not media at all")
        << QStringList{"a.txt: Invalid data found when processing input\n"} << false << false;
    QTest::newRow("a stream line never ended")
        << QStringList{"  Stream #0:0: Video: h264"} << false << false;
}

void TestConsoleProgress::streamKinds()
{
    QFETCH(QStringList, pieces);
    QFETCH(bool, listed);
    QFETCH(bool, video);
    ConsoleProgress progress;
    progress.StartFile();
    for (const QString& piece : pieces)
        progress.ProbeText(piece);
    QCOMPARE(progress.StreamsListed(), listed);
    QCOMPARE(progress.HasVideo(), video);
    progress.StartFile();
    QVERIFY(!progress.StreamsListed() && !progress.HasVideo());
}

void TestConsoleProgress::shortOutput_data()
{
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QStringList>("positions");
    QTest::addColumn<bool>("isShort");

    QTest::newRow("half of six seconds")
        << "00:00:06.00" << QStringList{"00:00:01.00", "00:00:02.88"} << true;
    QTest::newRow("to the end") << "00:00:06.00" << QStringList{"00:00:06.01"} << false;
    QTest::newRow("0.2 s of 3 s short (a frame or an estimate)")
        << "00:00:03.00" << QStringList{"00:00:02.80"} << false;
    QTest::newRow("1.5 s of an hour short: under 5 %")
        << "01:00:00.00" << QStringList{"00:59:58.50"} << false;
    QTest::newRow("over a second and over 5 % short")
        << "00:00:20.00" << QStringList{"00:00:18.90"} << true;
    QTest::newRow("an earlier position is not the last")
        << "00:00:06.00" << QStringList{"00:00:02.00", "00:00:06.00"} << false;
    QTest::newRow("no position read") << "00:00:06.00" << QStringList{} << false;
    QTest::newRow("unknown length") << "N/A" << QStringList{"00:00:01.00"} << false;
}

void TestConsoleProgress::shortOutput()
{
    QFETCH(QString, duration);
    QFETCH(QStringList, positions);
    QFETCH(bool, isShort);
    ConsoleProgress progress = afterProbe("Duration: " + duration + ", start");
    for (const QString& position : positions)
        progress.EncodeText("size=  1kB time=" + position + " bitrate=1k\r");
    QCOMPARE(progress.ShortOutput(), isShort);
}

QTEST_GUILESS_MAIN(TestConsoleProgress)
#include "TestConsoleProgress.moc"
