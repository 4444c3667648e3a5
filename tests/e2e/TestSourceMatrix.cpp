// Every kind of source users drop, through the real window and the real encoder, to every
// target format; each output checked with ffprobe against what its format promises.
//
// The sources are made once by the real ffmpeg from its lavfi sources. Each target converts
// all of them in one batch, as a user dropping a folder would; the table each row prints
// ("source -> codec/profile, size, rate, duration") is the matrix as it came out.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>

#include "TargetFormats.h"
#include "TestFiles.h"
#include "TestMedia.h"
#include "WindowDriver.h"

using namespace tq;
using namespace tq::test;

namespace {

// Most sources are two seconds of a 320x240 picture at 25 fps with sound; a row says only how
// it differs.
struct Source
{
    const char* name; // file name, its container from the extension
    QStringList make; // ffmpeg's arguments before the output
    bool video = true;
    bool audio = true;
    QSize display{320, 240}; // the picture as shown (rotation applied), before any even crop
    QString rate = QStringLiteral("25/1"); // kept by MP4 and ProRes; empty: not checked (VFR)
    double frame = 0.04; // the longest frame, seconds: how far a length may be off
    bool still = false;
};

QStringList lavfi(const QString& video, const QString& audio = QString())
{
    QStringList arguments{"-f", "lavfi", "-i", video};
    if (!audio.isEmpty())
        arguments << "-f"
                  << "lavfi"
                  << "-i" << audio;
    return arguments;
}

const QString Picture = QStringLiteral("testsrc2=size=320x240:rate=25:duration=2");
const QString Tone = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2");

QList<Source> sources()
{
    const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast"};
    const QStringList h264 = x264 + QStringList{"-pix_fmt", "yuv420p"};
    const QStringList aac{"-c:a", "aac", "-shortest"};
    const QString toneOf1s = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1");
    return {
        {.name = "rgb_qtrle.mov",
         .make =
             lavfi(Picture, Tone) + QStringList{"-c:v", "qtrle", "-c:a", "pcm_s16le", "-shortest"}},
        {.name = "rgb_png.mov", .make = lavfi(Picture, Tone) + QStringList{"-c:v", "png"} + aac},
        {.name = "h264_444.mp4",
         .make = lavfi(Picture, Tone) + x264 + QStringList{"-pix_fmt", "yuv444p"} + aac},
        {.name = "h264_422_10bit.mov",
         .make = lavfi(Picture, Tone) + x264 + QStringList{"-pix_fmt", "yuv422p10le"} + aac},
        {.name = "h264_420_10bit.mkv",
         .make = lavfi(Picture, Tone) + x264 + QStringList{"-pix_fmt", "yuv420p10le"} + aac},
        {.name = "odd_321x241.mkv",
         .make =
             lavfi(Picture, Tone) + QStringList{"-vf", "scale=321:241,format=yuv444p"} + x264 + aac,
         .display = {321, 241}},
        {.name = "uhd_3840x2160.mp4",
         .make = lavfi("testsrc2=size=3840x2160:rate=25:duration=1", toneOf1s) + h264 + aac,
         .display = {3840, 2160}},
        // As a phone stores it: a landscape picture turned a quarter by the container.
        {.name = "portrait_phone.mp4",
         .make = lavfi("testsrc2=size=568x320:rate=30:duration=2", Tone) + h264 + aac,
         .display = {320, 568},
         .rate = "30/1",
         .frame = 1.0 / 30},
        {.name = "interlaced_pal.mp4",
         .make = lavfi("testsrc2=size=720x576:rate=25:duration=2", Tone) +
                 QStringList{"-vf", "setfield=tff", "-flags", "+ildct+ilme"} + h264 + aac,
         .display = {720, 576}},
        // 20 frames at 30 fps, then 25 at 10 fps.
        {.name = "variable_rate.mkv",
         .make = lavfi("testsrc2=size=320x240:rate=30:duration=1.5,"
                       "setpts='if(lt(N,20),N/30,(N-20)/10+20/30)/TB'",
                       "sine=frequency=440:sample_rate=48000:duration=3") +
                 h264 + QStringList{"-vsync", "vfr", "-c:a", "aac"},
         .rate = QString(),
         .frame = 0.1},
        {.name = "no_audio.mp4", .make = lavfi(Picture) + h264, .audio = false},
        {.name = "mono.mp4", .make = lavfi(Picture, Tone) + h264 + QStringList{"-ac", "1"} + aac},
        {.name = "surround_5.1.mp4",
         .make =
             lavfi(Picture, Tone) +
             QStringList{"-filter_complex", "[1:a]pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0[a]",
                         "-map", "0:v", "-map", "[a]"} +
             h264 + aac},
        {.name = "audio_96k.mov",
         .make = lavfi(Picture, "sine=frequency=440:sample_rate=96000:duration=2") + h264 +
                 QStringList{"-c:a", "pcm_s24le", "-shortest"}},
        {.name = "two_audio.mkv",
         .make = lavfi(Picture, Tone) +
                 QStringList{"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=2",
                             "-map", "0", "-map", "1", "-map", "2"} +
                 h264 + aac},
        {.name = "still.png",
         .make = lavfi("testsrc2=size=320x240") + QStringList{"-frames:v", "1"},
         .audio = false,
         .rate = QString(),
         .still = true},
        {.name = "sound.wav",
         .make = lavfi(Tone),
         .video = false,
         .display = {},
         .rate = QString()},
        {.name = "short_0.2s.mp4",
         .make = lavfi("testsrc2=size=320x240:rate=25:duration=0.2",
                       "sine=frequency=440:sample_rate=48000:duration=0.2") +
                 h264 + aac},
    };
}

bool makeSource(const QString& folder, const Source& source)
{
    const QString path = QDir(folder).filePath(source.name);
    const QStringList head{"-nostdin", "-y", "-loglevel", "error"};
    if (QByteArray(source.name) != "portrait_phone.mp4")
        return !runToEnd(ffmpegProgram(), head + source.make + QStringList{path}).isNull();
    // The turn is the container's: set on a copy of the encoded stream.
    const QString flat = path + ".flat.mp4";
    const bool made =
        !runToEnd(ffmpegProgram(), head + source.make + QStringList{flat}).isNull() &&
        !runToEnd(ffmpegProgram(), head + QStringList{"-i", flat, "-c", "copy", "-metadata:s:v:0",
                                                      "rotate=90", path})
             .isNull();
    QFile::remove(flat);
    return made;
}

// What ffprobe says beyond probeMedia(): how many audio streams, and the video's turn.
struct Extra
{
    int audioStreams = 0;
    int rotation = 0;
};

Extra probeExtra(const QString& path)
{
    Extra extra;
    const QByteArray json = runToEnd(ffprobeProgram(), {"-v", "error", "-print_format", "json",
                                                        "-show_streams", "file:" + path});
    for (const QJsonValue& value :
         QJsonDocument::fromJson(json).object().value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() == "audio")
            ++extra.audioStreams;
        if (stream.value("codec_type").toString() != "video")
            continue;
        for (const QJsonValue& side : stream.value("side_data_list").toArray())
            if (side.toObject().contains("rotation"))
                extra.rotation = side.toObject().value("rotation").toInt();
    }
    return extra;
}

QString describe(const MediaInfo& info, const Extra& extra)
{
    if (!info.valid)
        return "unreadable";
    QString text =
        info.videoCodec.isEmpty()
            ? QString("no video")
            : QString("%1%2 %3 %4x%5 %6")
                  .arg(info.videoCodec,
                       info.profile.isEmpty() || info.profile == "unknown" ? QString()
                                                                           : "/" + info.profile,
                       info.pixFmt)
                  .arg(info.width)
                  .arg(info.height)
                  .arg(info.frameRate);
    text += info.audioCodec.isEmpty() ? QString(", no audio")
                                      : QString(", %1 %2 Hz %3 ch")
                                            .arg(info.audioCodec)
                                            .arg(info.sampleRate)
                                            .arg(info.channels);
    if (extra.rotation != 0)
        text += QString(", turned %1").arg(extra.rotation);
    return text + QString(", %1 s").arg(info.duration, 0, 'f', 3);
}

int even(int n)
{
    return n & ~1;
}

} // namespace

class TestSourceMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everySourceToEveryTarget_data();
    void everySourceToEveryTarget();
    void sourceCutShortIsIncomplete_data();
    void sourceCutShortIsIncomplete();

private:
    QTemporaryDir m_resources;
    QTemporaryDir m_dir;
    QList<Source> m_sources;
    QStringList m_paths;
    QHash<QString, double> m_lengths; // ffprobe's length of each source
    QHash<QString, QByteArray> m_hashes;
    QScopedPointer<WindowDriver> m_driver;
};

void TestSourceMatrix::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_resources.isValid() && m_dir.isValid());
    m_sources = sources();
    for (const Source& source : std::as_const(m_sources)) {
        QVERIFY2(makeSource(m_dir.path(), source), source.name);
        const QString path = m_dir.filePath(source.name);
        m_paths << path;
        m_lengths.insert(path, probeMedia(path).duration);
        m_hashes.insert(path, fileHash(path));
    }
    // The sources are what their names say.
    QCOMPARE(probeMedia(m_dir.filePath("odd_321x241.mkv")).width, 321);
    QCOMPARE(probeExtra(m_dir.filePath("portrait_phone.mp4")).rotation, 90);
    QCOMPARE(probeExtra(m_dir.filePath("two_audio.mkv")).audioStreams, 2);
    QCOMPARE(probeMedia(m_dir.filePath("surround_5.1.mp4")).channels, 6);
    QCOMPARE(probeMedia(m_dir.filePath("h264_422_10bit.mov")).pixFmt, QString("yuv422p10le"));
}

void TestSourceMatrix::cleanup()
{
    m_driver.reset();
}

void TestSourceMatrix::everySourceToEveryTarget_data()
{
    addTargetFormatRows();
}

void TestSourceMatrix::everySourceToEveryTarget()
{
    QFETCH(int, format);
    const TargetFormat& target = targetFormats().at(format);
    const bool mp4 = target.mode == "mp4";
    const bool dv = target.mode == "dv";

    m_driver.reset(new WindowDriver(m_resources.path()));
    main& window = m_driver->open(false, ffmpegProgram());
    QVERIFY(chooseTarget(window, target.button, target.level));

    // The bar of each file: the highest value it showed, and whether it was ever busy.
    QHash<int, int> highest;
    QSet<int> busy;
    connect(window.bar(), &QProgressBar::valueChanged, &window, [&](int value) {
        if (window.engine()->encoding())
            highest[window.engine()->current()] = qMax(highest.value(window.engine()->current()), value);
    });
    QTimer look; // the bar has no signal for its range
    connect(&look, &QTimer::timeout, &window, [&] {
        if (window.engine()->encoding() && window.bar()->maximum() == 0)
            busy.insert(window.engine()->current());
    });
    look.start(10);

    QVERIFY(dropFiles(window, m_paths));
    QVERIFY(waitForBatchEnd(window, 240000));
    const QString console = consoleText(window);

    QStringList wrong;
    int expectedFailures = 0;
    for (int i = 0; i < m_sources.size(); ++i) {
        const Source& source = m_sources.at(i);
        const QString path = m_paths.at(i);
        const QString output = QFileInfo(path).path() + "/" + QFileInfo(path).completeBaseName() +
                               "_[" + target.tag + "].mov";
        const MediaInfo got = probeMedia(output);
        const Extra extra = probeExtra(output);
        const QStringList before = wrong;
        const auto check = [&](const QString& what, const QString& value, const QString& want) {
            if (value != want)
                wrong << QString("%1: %2: %3, expected %4").arg(source.name, what, value, want);
        };

        if (!source.video && !mp4) {
            // Nothing for a video format to take: failed, said why, and no file left.
            ++expectedFailures;
            if (QFileInfo::exists(output))
                wrong
                    << QString("%1: an output was left: %2").arg(source.name, describe(got, extra));
            if (!console.contains("No video stream, nothing to convert to " +
                                  QString(dv ? "DV" : "ProRes") + ": " + path + "\n[Failed]"))
                wrong << QString("%1: no reason and [Failed] in the console").arg(source.name);
            qInfo("%-22s -> [Failed]: no video stream", source.name);
            continue;
        }

        if (!got.valid) {
            wrong << QString("%1: no readable output").arg(source.name);
            continue;
        }
        if (source.video) {
            check("video codec", got.videoCodec, target.expected.videoCodec);
            if (!target.expected.profile.isEmpty())
                check("profile", got.profile, target.expected.profile);
            check("pixel format", got.pixFmt, target.expected.pixFmt);
            const QSize size =
                dv ? QSize(720, 576)
                   : QSize(even(source.display.width()),
                           mp4 ? even(source.display.height()) : source.display.height());
            check("size", QString("%1x%2").arg(got.width).arg(got.height),
                  QString("%1x%2").arg(size.width()).arg(size.height()));
            if (dv)
                check("frame rate", got.frameRate, "25/1");
            else if (!source.rate.isEmpty())
                check("frame rate", got.frameRate, source.rate);
            check("turn", QString::number(extra.rotation), "0");
        } else {
            check("video", got.videoCodec, QString());
        }
        if (!source.audio)
            check("audio", got.audioCodec, QString());
        else if (mp4 || dv)
            check("audio",
                  QString("%1 %2 %3").arg(got.audioCodec).arg(got.sampleRate).arg(got.channels),
                  QString("%1 %2 %3")
                      .arg(target.expected.audioCodec)
                      .arg(target.expected.sampleRate)
                      .arg(target.expected.channels));
        else if (got.audioCodec.isEmpty())
            wrong << QString("%1: the sound was lost").arg(source.name);
        if (extra.audioStreams > 1)
            wrong << QString("%1: %2 audio streams").arg(source.name).arg(extra.audioStreams);

        const double length = m_lengths.value(path);
        if (source.still) {
            if (got.duration <= 0.0 || got.duration > 1.0)
                wrong << QString("%1: a still made %2 s").arg(source.name).arg(got.duration);
        } else if (qAbs(got.duration - length) > qMax(source.frame, dv ? 0.04 : 0.0) + 0.001) {
            wrong << QString("%1: %2 s of a %3 s source")
                         .arg(source.name)
                         .arg(got.duration)
                         .arg(length);
        }

        // The bar moved to its end, or was busy for a length it did not know.
        if (!busy.contains(i) && highest.value(i) < 95)
            wrong << QString("%1: the bar went no further than %2")
                         .arg(source.name)
                         .arg(highest.value(i));
        qInfo("%-22s -> %s%s", source.name, qPrintable(describe(got, extra)),
              wrong.size() == before.size() ? "" : "   WRONG");
    }

    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    // Each file's mark once, and each failed file once more in the batch's summary.
    QCOMPARE(console.count("[Completed]"), m_sources.size() - expectedFailures);
    QCOMPARE(console.count("[Failed]"), 2 * expectedFailures);
    QCOMPARE(console.count("\n  [Failed] "), expectedFailures);
    QCOMPARE(window.nfo()->text(), expectedFailures == 0
                                       ? QString("Done!")
                                       : QString("Done: %1 failed.").arg(expectedFailures));
    QCOMPARE(window.bar()->maximum(), 100);
    QCOMPARE(window.bar()->value(), 0);
    for (const QString& path : std::as_const(m_paths))
        QVERIFY2(fileHash(path) == m_hashes.value(path), qPrintable(path + " changed"));
}

void TestSourceMatrix::sourceCutShortIsIncomplete_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("English") << false << "Output shorter than its source ("
                             << "Done: 1 failed.";
    QTest::newRow("French") << true << "Sortie plus courte que la source ("
                            << "Opération terminée : 1 échec(s).";
}

void TestSourceMatrix::sourceCutShortIsIncomplete()
{
    QFETCH(bool, french);
    QFETCH(QString, line);
    QFETCH(QString, outcome);

    // Six seconds, its index first, cut in half as an interrupted copy leaves it: the probe
    // still announces six seconds, the encoder decodes up to the cut and ends with status 0.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString whole = dir.filePath("whole.mp4");
    QVERIFY(!runToEnd(ffmpegProgram(),
                      QStringList{"-nostdin", "-y", "-loglevel", "error"} +
                          lavfi("testsrc2=size=320x240:rate=25:duration=6",
                                "sine=frequency=440:sample_rate=48000:duration=6") +
                          QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                      "yuv420p", "-c:a", "aac", "-movflags", "+faststart", whole})
                 .isNull());
    QFile in(whole);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QString cut = dir.filePath("cut.mp4");
    QFile out(cut);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(in.read(in.size() / 2));
    out.close();
    // A whole clip in the same batch stays complete.
    const QString intact = dir.filePath("intact.mp4");
    QVERIFY(QFile::copy(whole, intact));

    m_driver.reset(new WindowDriver(m_resources.path()));
    main& window = m_driver->open(french, ffmpegProgram());
    QVERIFY(dropFiles(window, {cut, intact}));
    QVERIFY(waitForBatchEnd(window));
    const QString console = consoleText(window);

    const QString output = dir.filePath("cut_[MP4].mov");
    QVERIFY2(console.contains(line), qPrintable(console.right(2000)));
    QVERIFY2(console.contains(output + "\n[Incomplete]"), qPrintable(console.right(2000)));
    // Its mark, and its line in the batch's summary.
    QCOMPARE(console.count("[Incomplete]"), 2);
    QVERIFY2(console.contains("\n  [Incomplete] cut.mp4: "), qPrintable(console.right(600)));
    QCOMPARE(console.count("[Completed]"), 1);
    QCOMPARE(window.nfo()->text(), outcome);
    // The file is kept, with what the source had.
    const double kept = probeMedia(output).duration;
    QVERIFY2(kept > 1.0 && kept < 5.0, qPrintable(QString::number(kept)));
    QVERIFY(isVideo(dir.filePath("intact_[MP4].mov")));
}

QTEST_MAIN(TestSourceMatrix)
#include "TestSourceMatrix.moc"
