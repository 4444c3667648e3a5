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
    void pictureFromTheProbe_data();
    void pictureFromTheProbe();
    void lengthOfTheStreamsAnOutputHolds_data();
    void lengthOfTheStreamsAnOutputHolds();
    void speedAfterEndlessText();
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
    // Cover art: a picture beside the sound, not video.
    QTest::newRow("m4a with cover art")
        << QStringList{"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.m4a':\n"
                       "  Duration: 00:00:03.00, start: 0.000000, bitrate: 100 kb/s\n"
                       "  Stream #0:0[0x1](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, "
                       "mono, fltp, 69 kb/s (default)\n",
                       "  Stream #0:1[0x0]: Video: mjpeg (Baseline), yuvj420p(pc, "
                       "bt470bg/unknown/unknown), 600x600 [SAR 1:1 DAR 1:1], 90k tbr, 90k tbn "
                       "(attached pic)\n"}
        << true << false;
    QTest::newRow("mp3 with a picture, its metadata after it")
        << QStringList{"  Stream #0:0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s\n"
                       "  Stream #0:1: Video: png, rgb24(pc), 600x600, 90k tbr, 90k tbn "
                       "(attached pic)\n    Metadata:\n      title           : Video: cover\n"}
        << true << false;
    QTest::newRow("cover art listed before the video")
        << QStringList{"  Stream #0:0: Video: mjpeg, yuvj420p(pc), 600x600, 90k tbr (attached "
                       "pic)\n  Stream #0:1: Video: h264 (High), yuv420p(progressive), 320x240, "
                       "25 fps, 25 tbr, 1k tbn\n"}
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

void TestConsoleProgress::pictureFromTheProbe_data()
{
    using F = SourcePicture::Fields;
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("size"); // "WxH"
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<QString>("colour"); // "range matrix/primaries/transfer"
    QTest::addColumn<int>("fields");

    // Lines as Debian's ffmpeg 5.1 prints them.
    QTest::newRow("1080i MPEG-2 in a transport stream")
        << "Stream #0:0[0x100]: Video: mpeg2video (Main) ([2][0][0][0] / 0x0002), yuv420p(tv, "
           "top first), 1920x1080 [SAR 1:1 DAR 16:9], 29.97 fps, 29.97 tbr, 90k tbn"
        << "1920x1080" << 29.97 << "yuv420p"
        << "tv //" << int(F::TopFirst);
    QTest::newRow("HDR10 HEVC")
        << "Stream #0:0[0x1](und): Video: hevc (Main 10) (hvc1 / 0x31637668), yuv420p10le(tv, "
           "bt2020nc/bt2020/smpte2084, progressive), 3840x2160 [SAR 1:1 DAR 16:9], 122 kb/s, "
           "25 fps, 25 tbr, 12800 tbn (default)"
        << "3840x2160" << 25.0 << "yuv420p10le"
        << "tv bt2020nc/bt2020/smpte2084" << int(F::Progressive);
    QTest::newRow("RGB screen recording, its aspect outside brackets")
        << "Stream #0:0[0x1]: Video: qtrle (rle  / 0x20656C72), rgb24(progressive), 1280x720, "
           "1211 kb/s, SAR 1:1 DAR 16:9, 25 fps, 25 tbr, 12800 tbn (default)"
        << "1280x720" << 25.0 << "rgb24"
        << " //" << int(F::Progressive);
    QTest::newRow("PAL DV, one colour name unknown")
        << "Stream #0:0[0x1]: Video: dvvideo (dvcp / 0x70637664), yuv420p(bt470bg/unknown/bt709, "
           "bottom first), 720x576 [SAR 64:45 DAR 16:9], 28800 kb/s, 25 fps, 25 tbr, 12800 tbn"
        << "720x576" << 25.0 << "yuv420p"
        << " bt470bg//bt709" << int(F::BottomFirst);
    QTest::newRow("one name for all three, field order in doubt")
        << "Stream #0:0: Video: prores (HQ) (apch / 0x68637061), yuv422p10le(tv, bt709, top "
           "coded first (swapped)), 1920x1080, 81827 kb/s, SAR 1:1 DAR 16:9, 29.97 fps, 29.97 "
           "tbr, 30k tbn (default)"
        << "1920x1080" << 29.97 << "yuv422p10le"
        << "tv bt709/bt709/bt709" << int(F::Interlaced);
    QTest::newRow("a timestamp clock for a base rate: the average")
        << "Stream #0:0: Video: h264 (High), yuv420p(pc), 640x360, 23.98 fps, 1k tbr, 1k tbn"
        << "640x360" << 23.98 << "yuv420p"
        << "pc //" << int(F::Unknown);
    QTest::newRow("a pixel format that starts with a digit")
        << "Stream #0:0: Video: rawvideo (BGRA / 0x41524742), 0rgb, 320x240, 25 tbr, 25 tbn"
        << "320x240" << 25.0 << "0rgb"
        << " //" << int(F::Unknown);
}

void TestConsoleProgress::pictureFromTheProbe()
{
    QFETCH(QString, line);
    QFETCH(QString, size);
    QFETCH(double, rate);
    QFETCH(QString, pixelFormat);
    QFETCH(QString, colour);
    QFETCH(int, fields);

    // Cut at every position, the same reading.
    const QString text = "Input #0, x, from 'a':\n  " + line + "\n    Metadata:\n";
    for (qsizetype cut = 0; cut <= text.size(); cut += 7) {
        ConsoleProgress progress;
        progress.StartFile();
        progress.ProbeText(text.left(cut));
        progress.ProbeText(text.mid(cut));
        QVERIFY(progress.HasVideo());
        const SourcePicture got = progress.Picture();
        QCOMPARE(QString("%1x%2").arg(got.width).arg(got.height), size);
        QCOMPARE(got.rate, rate);
        QCOMPARE(got.pixelFormat, pixelFormat);
        QCOMPARE(got.range + ' ' + got.matrix + '/' + got.primaries + '/' + got.transfer, colour);
        QCOMPARE(int(got.fields), fields);
    }
    ConsoleProgress none;
    none.StartFile();
    none.ProbeText("  Stream #0:0: Audio: aac, 48000 Hz, stereo\n");
    QCOMPARE(none.Picture(), SourcePicture());
}

void TestConsoleProgress::lengthOfTheStreamsAnOutputHolds_data()
{
    QTest::addColumn<QString>("probe");
    QTest::addColumn<double>("total");

    const QString head = "Input #0, matroska,webm, from 'a.mkv':\n  Metadata:\n"
                         "    DURATION        : 00:09:00.000000000\n"
                         "  Duration: 00:00:55.02, start: 0.000000, bitrate: 58 kb/s\n";
    const QString video = "  Stream #0:0: Video: h264 (High), yuv420p(progressive), 320x240, 25 "
                          "fps, 25 tbr, 1k tbn\n";
    const QString audio = "  Stream #0:1: Audio: aac (LC), 48000 Hz, mono, fltp\n";
    const auto tags = [](const char* length) {
        return QString("    Metadata:\n      ENCODER         : Lavc59.37.100\n"
                       "      DURATION        : %1\n")
            .arg(length);
    };
    const QString subtitle = "  Stream #0:2: Subtitle: subrip\n" + tags("00:00:55.020000000");
    QTest::newRow("a subtitle cue at 50 s: the longer of picture and sound")
        << head + video + tags("00:00:04.021000000") + audio + tags("00:00:04.031000000") + subtitle
        << 4.031;
    QTest::newRow("tags with a language, cover art beside")
        << head + video + "    Metadata:\n      DURATION-eng    : 00:00:04.500000000\n" +
               "  Stream #0:1: Video: mjpeg, yuvj420p(pc), 600x600, 90k tbr (attached pic)\n" +
               tags("00:00:50.000000000") + audio +
               "    Metadata:\n      DURATION-eng    : 00:00:03.000000000\n" + subtitle
        << 4.5;
    QTest::newRow("the sound's length not given: the container's")
        << head + video + tags("00:00:04.021000000") + audio + subtitle << 55.02;
    QTest::newRow("no stream lengths") << head + video + audio << 55.02;
    QTest::newRow("sound alone") << head + audio + tags("00:00:04.031000000") + subtitle << 4.031;
    QTest::newRow("a second sound's length does not count")
        << head + video + tags("00:00:04.000000000") + audio + tags("00:00:04.000000000") +
               "  Stream #0:2: Audio: aac (LC), 48000 Hz, mono, fltp\n" + tags("00:00:30.000000000")
        << 4.0;
}

void TestConsoleProgress::lengthOfTheStreamsAnOutputHolds()
{
    QFETCH(QString, probe);
    QFETCH(double, total);
    ConsoleProgress progress;
    progress.StartFile();
    for (const QChar c : probe)
        progress.ProbeText(QString(c));
    progress.StartEncode();
    QCOMPARE(progress.Total(), total);
    // An output that holds the picture and sound to their end is complete, the bar full.
    progress.EncodeText("size=  1kB time=" +
                        QString("00:00:%1").arg(total, 5, 'f', 2, QLatin1Char('0')) + " bit\r");
    QVERIFY(!progress.ShortOutput());
    QCOMPARE(progress.Bar(), 100);
}

void TestConsoleProgress::speedAfterEndlessText()
{
    ConsoleProgress progress = afterProbe("Duration: 00:00:10.00, start");
    progress.EncodeText("time=00:00:01.00 speed=1.5x\r");
    QCOMPARE(progress.Speed(), 1.5);
    // Digits and blanks that never end after the marker are no speed, however they come.
    progress.EncodeText("frame=2 speed=");
    progress.EncodeText("   ");
    for (int i = 0; i < 10000; ++i)
        progress.EncodeText("1");
    QCOMPARE(progress.Speed(), 0.0);
    progress.EncodeText("x\rframe=3 time=00:00:02.00 speed=2.5x\r");
    QCOMPARE(progress.Speed(), 2.5);
    QCOMPARE(progress.Bar(), 20);
    // Short enough, still a speed when its end comes in the next piece.
    progress.EncodeText("speed=   12.");
    progress.EncodeText("25x ");
    QCOMPARE(progress.Speed(), 12.25);
}

QTEST_GUILESS_MAIN(TestConsoleProgress)
#include "TestConsoleProgress.moc"
