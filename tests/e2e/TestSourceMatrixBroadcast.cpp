// Broadcast, camera, phone, screen, music and HDR sources through the real encoder, each file
// converted by the batch engine: its probe run, the encode run's arguments made from what the
// probe said of the picture, a hidden work file published as the output, or, when it came out
// shorter than its source, under a name of its own.
//
// Every output is checked with ffprobe (codec, profile, level, field order, aspect in the
// container and in the stream, colour tags), decoded in full, its fields detected (idet) where
// they matter, and its colour patches read back in the matrix its tags declare. Each target
// converts all sources one after another; the lines printed ("source -> ...") are the matrix as
// it came out.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>

#include "conversion/BatchEngine.h"
#include "conversion/CommandBuilder.h"
#include "conversion/ConsoleTexts.h"
#include "conversion/OutputFiles.h"
#include "TestFiles.h"
#include "TestMedia.h"

using namespace tq;
using namespace tq::test;

namespace {

// A colour patch: where it lies in the picture as shown (fractions of width and height) and
// its colour.
struct Patch
{
    QPointF at;
    QColor colour;
};

struct Source
{
    const char* name;        // file name, its container from the extension
    QStringList make;        // ffmpeg's arguments before the output
    double length;           // seconds of picture and sound
    QSize shown;             // the picture as a player shows it; empty: no video (sound, cover art)
    bool interlaced = false; // top field first
    int mp4Level = 30;       // the H.264 level (level_idc) its frame size and rate need
    QList<Patch> patches = {};
    bool hdr = false;       // BT.2020 PQ
    int channels = 1;       // of the sound
    bool framed = false;    // a white border marks the picture's edges for the crop detection
    QStringList setUp = {}; // set on a copy of the encoded streams (a container's turn)
    QStringList targets = {"mp4", "apple", "dv"}; // the formats it is converted to
};

QStringList lavfi(const QString& graph)
{
    return {"-f", "lavfi", "-i", graph};
}

QString tone(double seconds, int rate = 48000)
{
    return QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds);
}

// Four colour quadrants in RGB, a picture whose colours are known.
QString quadrants(int width, int height, double rate, double seconds, const QList<QColor>& four)
{
    QString graph;
    for (int i = 0; i < 4; ++i)
        graph += QString("color=c=0x%1:s=%2x%3:r=%4:d=%5[q%6];")
                     .arg(four[i].name().mid(1))
                     .arg(width / 2)
                     .arg(height / 2)
                     .arg(rate)
                     .arg(seconds)
                     .arg(i);
    return graph + "[q0][q1]hstack[top];[q2][q3]hstack[bottom];[top][bottom]vstack,format=rgb24";
}

const QList<QColor> Primaries{QColor(0, 255, 0), QColor(255, 0, 0), QColor(0, 0, 255),
                              QColor(200, 150, 50)};
const QList<QColor> HdrColours{QColor(0, 255, 0), QColor(255, 0, 0), QColor(255, 255, 255),
                               QColor(0, 0, 255)};

QList<Patch> patchesOf(const QList<QColor>& four)
{
    return {{{0.25, 0.25}, four[0]},
            {{0.75, 0.25}, four[1]},
            {{0.25, 0.75}, four[2]},
            {{0.75, 0.75}, four[3]}};
}

// A moving test picture with a white border, so that its edges stand out from black bars.
QString framedPicture(int width, int height, double rate, double seconds)
{
    return QString("testsrc2=size=%1x%2:rate=%3:duration=%4,"
                   "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=6")
        .arg(width)
        .arg(height)
        .arg(rate)
        .arg(seconds);
}

QList<Source> sources()
{
    const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    const QStringList aac{"-c:a", "aac", "-shortest"};
    const QString hdrParameters =
        "log-level=error:hdr10=1:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:"
        "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):"
        "max-cll=1000,400";
    return {
        {.name = "cover_art.m4a",
         .make = lavfi(tone(2, 44100)) + lavfi("testsrc2=size=300x300:rate=1:duration=1") +
                 QStringList{"-map", "0:a", "-map", "1:v", "-c:a", "aac", "-c:v", "mjpeg",
                             "-frames:v", "1", "-disposition:v:0", "attached_pic"},
         .length = 2.0,
         .shown = {}},
        {.name = "cover_art.mp3",
         .make = lavfi(tone(2, 44100)) + lavfi("testsrc2=size=300x300:rate=1:duration=1") +
                 QStringList{"-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "mjpeg",
                             "-frames:v", "1", "-disposition:v:0", "attached_pic", "-id3v2_version",
                             "3"},
         .length = 2.0,
         .shown = {}},
        // Broadcast 1080i: 59.94 pictures a second woven into top-first fields.
        {.name = "broadcast_1080i.ts",
         .make = lavfi("testsrc2=size=1920x1080:rate=60000/1001:duration=0.5,"
                       "tinterlace=mode=interleave_top,setfield=tff") +
                 lavfi(tone(0.5)) +
                 QStringList{"-c:v", "mpeg2video", "-b:v", "20M", "-flags", "+ildct+ilme", "-top",
                             "1", "-c:a", "mp2", "-shortest", "-f", "mpegts"},
         .length = 0.5,
         .shown = {1920, 1080},
         .interlaced = true,
         .mp4Level = 40},
        {.name = "level_720p.mp4",
         .make = lavfi("testsrc2=size=1280x720:rate=25:duration=0.12") + x264,
         .length = 0.12,
         .shown = {1280, 720},
         .mp4Level = 31,
         .channels = 0},
        // HD tagged BT.709: the 1080p level, and colours that must reach DV in BT.601.
        {.name = "hd_bt709_1080p.mp4",
         .make = lavfi(quadrants(1920, 1080, 25, 0.2, Primaries)) +
                 QStringList{"-vf",
                             "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p,"
                             "setparams=range=tv:color_primaries=bt709:color_trc=bt709:"
                             "colorspace=bt709",
                             "-c:v", "libx264", "-preset", "ultrafast", "-crf", "1"},
         .length = 0.2,
         .shown = {1920, 1080},
         .mp4Level = 40,
         .patches = patchesOf(Primaries),
         .channels = 0},
        {.name = "level_4k.mp4",
         .make = lavfi("testsrc2=size=3840x2160:rate=25:duration=0.12") + x264,
         .length = 0.12,
         .shown = {3840, 2160},
         .mp4Level = 51,
         .channels = 0},
        {.name = "level_8k.mp4",
         .make = lavfi("testsrc2=size=7680x4320:rate=25:duration=0.08") + x264,
         .length = 0.08,
         .shown = {7680, 4320},
         .mp4Level = 60,
         .channels = 0,
         .targets = {"mp4", "dv"}}, // 8K ProRes HQ alone takes as long as the rest
        // As a phone stores it: a landscape picture turned a quarter by the container.
        {.name = "phone_portrait.mp4",
         .make = lavfi(framedPicture(640, 360, 30, 0.6)) + lavfi(tone(0.6)) + x264 + aac,
         .length = 0.6,
         .shown = {360, 640},
         .framed = true,
         .setUp = {"-metadata:s:v:0", "rotate=90"}},
        {.name = "film_2.39.mp4",
         .make = lavfi(framedPicture(956, 400, 24, 0.5)) + lavfi(tone(0.5)) + x264 + aac,
         .length = 0.5,
         .shown = {956, 400},
         .framed = true},
        {.name = "screen_rgb_1280x720.mov",
         .make = lavfi(quadrants(1280, 720, 25, 0.2, Primaries)) + QStringList{"-c:v", "qtrle"},
         .length = 0.2,
         .shown = {1280, 720},
         .mp4Level = 31,
         .patches = patchesOf(Primaries),
         .channels = 0},
        // PAL SD tagged BT.601 (625 lines), 4:3 with non-square pixels.
        {.name = "sd_bt601_pal.mpg",
         .make = lavfi(quadrants(720, 576, 25, 0.2, Primaries)) + lavfi(tone(0.2)) +
                 QStringList{"-vf",
                             "scale=out_color_matrix=bt601:out_range=tv,format=yuv422p,"
                             "setparams=range=tv:color_primaries=bt470bg:color_trc=bt709:"
                             "colorspace=bt470bg,setsar=16/15",
                             "-c:v", "mpeg2video", "-b:v", "20M", "-c:a", "mp2", "-shortest"},
         .length = 0.2,
         .shown = {768, 576},
         .patches = patchesOf(Primaries)},
        // HDR10: BT.2020 primaries, PQ, 10 bits, mastering display metadata; the colours at
        // 203 cd/m2, HDR's reference white.
        {.name = "hdr10_hevc.mp4",
         .make = lavfi(quadrants(1280, 720, 25, 0.2, HdrColours)) +
                 QStringList{"-vf",
                             "zscale=rin=full:tin=bt709:pin=bt709:min=gbr:t=smpte2084:p=bt2020:"
                             "m=bt2020nc:r=limited:npl=203,format=yuv420p10le",
                             "-c:v", "libx265", "-x265-params", hdrParameters, "-tag:v", "hvc1"},
         .length = 0.2,
         .shown = {1280, 720},
         .mp4Level = 31,
         .patches = patchesOf(HdrColours),
         .hdr = true,
         .channels = 0},
        // A camera's uncompressed 7.1 sound at 44.1 kHz.
        {.name = "camera_pcm_7.1.mov",
         .make = lavfi("testsrc2=size=320x240:rate=25:duration=0.4") + lavfi(tone(0.4, 44100)) +
                 QStringList{"-filter_complex",
                             "[1:a]pan=7.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0|c6=c0|c7=c0[a]",
                             "-map", "0:v", "-map", "[a]"} +
                 x264 + QStringList{"-c:a", "pcm_s16le", "-shortest"},
         .length = 0.4,
         .shown = {320, 240},
         .channels = 8},
        // Four seconds of picture and sound, a subtitle cue at 50-55 s: the container says
        // 55 s.
        {.name = "late_subtitle.mkv",
         .make = lavfi("testsrc2=size=160x120:rate=25:duration=4") + lavfi(tone(4)) +
                 QStringList{"-i", "{subtitles}", "-map", "0:v", "-map", "1:a", "-map", "2"} +
                 x264 + QStringList{"-c:a", "aac", "-c:s", "srt"},
         .length = 4.0,
         .shown = {160, 120}},
    };
}

bool makeSource(const QString& folder, const Source& source)
{
    const QString path = QDir(folder).filePath(source.name);
    const QStringList head{"-nostdin", "-y", "-loglevel", "error"};
    QStringList make = source.make;
    const int subtitles = make.indexOf("{subtitles}");
    if (subtitles >= 0) {
        const QString srt = QDir(folder).filePath("late.srt");
        if (!writeFileBytes(srt, "1\n00:00:50,000 --> 00:00:55,020\nA late cue\n"))
            return false;
        make[subtitles] = srt;
    }
    if (source.setUp.isEmpty())
        return !runToEnd(ffmpegProgram(), head + make + QStringList{path}, 120000).isNull();
    // Set on a copy of the encoded streams (a container's turn, say).
    const QString flat = path + ".flat" + path.mid(path.lastIndexOf('.'));
    const bool made =
        !runToEnd(ffmpegProgram(), head + make + QStringList{flat}, 120000).isNull() &&
        !runToEnd(ffmpegProgram(), head + QStringList{"-i", flat, "-map", "0", "-c", "copy"} +
                                       source.setUp + QStringList{path})
             .isNull();
    QFile::remove(flat);
    return made;
}

// One file converted as a batch converts it.
struct Conversion
{
    bool noVideo = false;    // a video format found no video stream: nothing was run
    bool succeeded = false;  // the encoder ended with status 0 and the output took a name
    bool incomplete = false; // shorter than its source
    QString output;          // the name the output took
    QString text;            // the encoder's console text, or why it failed
    double total = 0.0;      // the source's length as the console reading took it
};

// One file converted by the batch engine itself, as a drop of that file alone would be: its
// probe run, its encode run with the arguments the probe gave, its work file published.
Conversion convert(const QString& source, const QString& mode, int level)
{
    Conversion done;
    BatchEngine engine;
    engine.setEncoder(ffmpegProgram());
    QString console;
    std::optional<BatchEngine::Outcome> outcome;
    QObject::connect(&engine, &BatchEngine::consoleText,
                     [&](const QString& text) { console += text; });
    QObject::connect(&engine, &BatchEngine::keptText,
                     [&](const QString& text) { console += text; });
    QObject::connect(&engine, &BatchEngine::fileEnded, [&](int, BatchEngine::Outcome ended) {
        outcome = ended;
        done.total = engine.progress().Total();
        done.output = engine.currentOutput();
    });
    if (engine.add({{source, SourceProblem::None}}, {mode, level, QString()}) != 1) {
        done.text = "not queued";
        return done;
    }
    if (!QTest::qWaitFor([&] { return !engine.running(); }, 300000)) {
        done.text = "still running after 300 s:\n" + console.right(3000);
        return done;
    }
    done.text = console;
    if (!outcome)
        return done;
    done.noVideo = *outcome == BatchEngine::Outcome::Failed &&
                   console.contains(NoVideoText(false, mode == "dv" ? "DV" : "ProRes"));
    done.succeeded =
        *outcome == BatchEngine::Outcome::Completed || *outcome == BatchEngine::Outcome::Incomplete;
    done.incomplete = *outcome == BatchEngine::Outcome::Incomplete;
    if (!done.succeeded)
        done.output.clear();
    return done;
}

QJsonObject streamOf(const QJsonObject& probe, const QString& type)
{
    for (const QJsonValue& value : probe.value("streams").toArray())
        if (value.toObject().value("codec_type").toString() == type)
            return value.toObject();
    return QJsonObject();
}

double ratio(const QString& text)
{
    const QStringList parts = text.split(':');
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble()
                                                        : 0.0;
}

// The scaler's matrix for a colour tag; empty for none it can decode with.
QString decodingMatrix(const QString& tag)
{
    if (tag == "bt709")
        return "bt709";
    if (tag == "bt470bg" || tag == "smpte170m")
        return "bt601";
    if (tag == "bt2020nc")
        return "bt2020";
    return QString();
}

QString hex(const QColor& colour)
{
    return colour.isValid() ? colour.name().mid(1).toUpper() : QString("none");
}

bool near(const QColor& got, const QColor& want, int tolerance)
{
    return got.isValid() && qAbs(got.red() - want.red()) <= tolerance &&
           qAbs(got.green() - want.green()) <= tolerance &&
           qAbs(got.blue() - want.blue()) <= tolerance;
}

// An SDR rendering of a BT.709 colour at HDR's reference white: its hue kept (the full
// channels well above the empty ones), white neutral and bright, nothing washed out.
bool toneMapped(const QColor& got, const QColor& want)
{
    if (!got.isValid())
        return false;
    const int channels[3][2] = {
        {got.red(), want.red()}, {got.green(), want.green()}, {got.blue(), want.blue()}};
    int highest = 0, lowest = 255;
    for (const auto& channel : channels) {
        if (channel[1] == 255 && channel[0] < 170)
            return false;
        if (channel[1] == 0 && channel[0] > 80)
            return false;
        highest = qMax(highest, channel[0]);
        lowest = qMin(lowest, channel[0]);
    }
    return want != QColor(255, 255, 255) || highest - lowest <= 12;
}

struct Target
{
    QString mode;
    int level;
    QString tag;
};

} // namespace

Q_DECLARE_METATYPE(Target)

class TestSourceMatrixBroadcast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySourceToEveryTarget_data();
    void everySourceToEveryTarget();
    void incompleteRerunKeepsTheCompleteOutput();

private:
    QTemporaryDir m_dir;
    QList<Source> m_sources;
};

void TestSourceMatrixBroadcast::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_dir.isValid());
    m_sources = sources();
    for (const Source& source : std::as_const(m_sources))
        QVERIFY2(makeSource(m_dir.path(), source), source.name);

    // The sources are what their names say.
    const QJsonObject interlaced =
        streamOf(probeJson(m_dir.filePath("broadcast_1080i.ts")), "video");
    QCOMPARE(interlaced.value("field_order").toString(), QString("tt"));
    QCOMPARE(detectFields(m_dir.filePath("broadcast_1080i.ts")).verdict(), QString("TFF"));
    const QJsonObject hdr = streamOf(probeJson(m_dir.filePath("hdr10_hevc.mp4")), "video");
    QCOMPARE(hdr.value("color_transfer").toString(), QString("smpte2084"));
    QCOMPARE(hdr.value("pix_fmt").toString(), QString("yuv420p10le"));
    QCOMPARE(streamOf(probeJson(m_dir.filePath("cover_art.m4a")), "video")
                 .value("disposition")
                 .toObject()
                 .value("attached_pic")
                 .toInt(),
             1);
    // The container's length reaches the late cue.
    QVERIFY(probeJson(m_dir.filePath("late_subtitle.mkv"))
                .value("format")
                .toObject()
                .value("duration")
                .toString()
                .toDouble() > 55.0);
    QCOMPARE(streamOf(probeJson(m_dir.filePath("camera_pcm_7.1.mov")), "audio")
                 .value("channels")
                 .toInt(),
             8);
}

void TestSourceMatrixBroadcast::everySourceToEveryTarget_data()
{
    QTest::addColumn<Target>("target");
    QTest::newRow("MP4") << Target{"mp4", 0, "MP4"};
    QTest::newRow("ProRes HQ") << Target{"apple", 3, "VURirUvi"};
    QTest::newRow("DV") << Target{"dv", 0, "DV"};
}

void TestSourceMatrixBroadcast::everySourceToEveryTarget()
{
    QFETCH(Target, target);
    const bool mp4 = target.mode == "mp4", dv = target.mode == "dv", prores = !mp4 && !dv;

    QStringList wrong;
    for (const Source& source : std::as_const(m_sources)) {
        if (!source.targets.contains(target.mode))
            continue;
        const QString path = m_dir.filePath(source.name);
        const Conversion done = convert(path, target.mode, target.level);
        const qsizetype before = wrong.size();
        const auto fail = [&](const QString& what) { wrong << QString(source.name) + ": " + what; };
        const auto check = [&](const QString& what, const QString& got, const QString& want) {
            if (got != want)
                fail(QString("%1 %2, expected %3").arg(what, got, want));
        };

        if (source.shown.isEmpty() && !mp4) {
            // Cover art is no video: nothing for a video format, and no file left.
            if (!done.noVideo)
                fail("taken as video");
            if (QFileInfo::exists(OutputPathFor(path, target.mode)))
                fail("an output was left");
            qInfo("%-24s -> no video stream: [Failed]", source.name);
            continue;
        }
        if (!done.succeeded) {
            fail("conversion failed: " + done.text);
            continue;
        }
        if (done.incomplete)
            fail(QString("called incomplete (%1 s of %2 s)").arg(done.total).arg(source.length));
        check("output", done.output, OutputPathFor(path, target.mode));

        const QJsonObject probe = probeJson(done.output, true);
        const QJsonObject video = streamOf(probe, "video");
        const QJsonObject audio = streamOf(probe, "audio");
        const QJsonArray frames = probe.value("frames").toArray();
        const QJsonObject frame = frames.isEmpty() ? QJsonObject() : frames[0].toObject();
        const QString errors = decodeErrors(done.output);
        if (!errors.isEmpty())
            fail("decode: " + errors.left(300));
        QString row;

        if (source.shown.isEmpty()) {
            // MP4 of a music file: the sound alone, the cover left out.
            if (!video.isEmpty())
                fail("a video stream from the cover");
        } else {
            const int width = video.value("width").toInt(), height = video.value("height").toInt();
            const QString sar = video.value("sample_aspect_ratio").toString();
            const QString dar = video.value("display_aspect_ratio").toString();
            const QString fieldOrder = video.value("field_order").toString();
            const QString colour = QString("%1/%2/%3")
                                       .arg(video.value("color_space").toString(),
                                            video.value("color_primaries").toString(),
                                            video.value("color_transfer").toString());
            row = QString("%1%2%3 %4x%5 SAR %6 DAR %7, %8, %9")
                      .arg(video.value("codec_name").toString(),
                           mp4 || prores ? "/" + video.value("profile").toString() : QString(),
                           mp4 ? QString(" L%1").arg(video.value("level").toInt() / 10.0, 0, 'f', 1)
                               : QString())
                      .arg(width)
                      .arg(height)
                      .arg(sar, dar, fieldOrder, colour);

            // Codec, profile, level.
            const double shownAspect = double(source.shown.width()) / source.shown.height();
            if (mp4) {
                check("codec", video.value("codec_name").toString(), "h264");
                check("profile", video.value("profile").toString(), "Constrained Baseline");
                check("level", QString::number(video.value("level").toInt()),
                      QString::number(source.mp4Level));
            } else if (prores) {
                check("codec", video.value("codec_name").toString(), "prores");
                check("profile", video.value("profile").toString(), "HQ");
                check("pixel format", video.value("pix_fmt").toString(), "yuv422p10le");
            } else {
                check("codec", video.value("codec_name").toString(), "dvvideo");
                check("size", QString("%1x%2").arg(width).arg(height), "720x576");
                check("rate", video.value("r_frame_rate").toString(), "25/1");
            }

            // Aspect: the container's, and for DV the stream's own flag (what the decoder
            // reads from each frame) and the source's shape inside the picture.
            const QRect active = dv ? activePicture(done.output) : QRect();
            const double outputAspect = width * ratio(sar) / qMax(1, height);
            if (dv) {
                const bool wide = shownAspect >= 1.5396;
                check("container pixel aspect", sar, wide ? "64:45" : "16:15");
                check("container aspect", dar, wide ? "16:9" : "4:3");
                check("stream pixel aspect", frame.value("sample_aspect_ratio").toString(), sar);
                row += QString(", stream SAR %1, picture %2x%3")
                           .arg(frame.value("sample_aspect_ratio").toString())
                           .arg(active.width())
                           .arg(active.height());
                if (source.framed || !source.patches.isEmpty()) {
                    const double activeAspect =
                        active.width() * ratio(sar) / qMax(1, active.height());
                    if (qAbs(activeAspect / shownAspect - 1.0) > 0.025)
                        fail(QString("the picture's shape %1 in a frame, %2 in the source")
                                 .arg(activeAspect)
                                 .arg(shownAspect));
                }
            } else if (qAbs(outputAspect / shownAspect - 1.0) > 0.01) {
                fail(QString("aspect %1, the source's %2").arg(outputAspect).arg(shownAspect));
            }

            // Fields: in the container, in the stream, and as the picture shows them.
            const bool keptFields = source.interlaced && !mp4;
            if (!keptFields) {
                check("field order", fieldOrder, "progressive");
                if (prores)
                    check("stream interlaced",
                          QString::number(frame.value("interlaced_frame").toInt()), "0");
            } else {
                check("field order", fieldOrder, dv ? "bb" : "tt");
                check("stream fields",
                      QString("%1 %2")
                          .arg(frame.value("interlaced_frame").toInt())
                          .arg(frame.value("top_field_first").toInt()),
                      dv ? "1 0" : "1 1");
            }
            if (source.interlaced || (dv && source.framed)) {
                const FieldCounts fields = detectFields(done.output);
                const QString want = !keptFields ? "progressive" : dv ? "BFF" : "TFF";
                row += QString(" (idet %1: T%2 B%3 P%4 U%5)")
                           .arg(fields.verdict())
                           .arg(fields.topFirst)
                           .arg(fields.bottomFirst)
                           .arg(fields.progressive)
                           .arg(fields.undetermined);
                check("fields seen", fields.verdict(), want);
            }

            // Colour: tagged, DV in BT.601, HDR in SDR but for ProRes, which keeps it; ProRes's
            // frame header says what its container says.
            const QString matrix = video.value("color_space").toString();
            if (decodingMatrix(matrix).isEmpty())
                fail("colour matrix tag " + matrix);
            if (dv)
                check("colour", colour, "bt470bg/bt470bg/bt709");
            else if (source.hdr)
                check("colour", colour, prores ? "bt2020nc/bt2020/smpte2084" : "bt709/bt709/bt709");
            if (prores)
                check("frame header colour",
                      QString("%1/%2/%3")
                          .arg(frame.value("color_space").toString(),
                               frame.value("color_primaries").toString(),
                               frame.value("color_transfer").toString()),
                      colour);

            // The patches read back as the tags say to read them.
            const QImage shown = source.patches.isEmpty()
                                     ? QImage()
                                     : firstFrame(done.output, decodingMatrix(matrix));
            const QImage original = source.hdr && prores ? firstFrame(path, "bt2020") : QImage();
            const QRect picture = dv ? active : QRect(0, 0, width, height);
            QStringList seen;
            for (const Patch& patch : source.patches) {
                const QPoint at(picture.x() + int(patch.at.x() * picture.width()),
                                picture.y() + int(patch.at.y() * picture.height()));
                const QColor got = shown.valid(at) ? shown.pixelColor(at) : QColor();
                seen << hex(got);
                bool right = false;
                if (source.hdr && prores) {
                    // The same PQ values as the source's own.
                    const QPoint there(int(patch.at.x() * original.width()),
                                       int(patch.at.y() * original.height()));
                    right = original.valid(there) && near(got, original.pixelColor(there), 6);
                } else {
                    right =
                        source.hdr ? toneMapped(got, patch.colour) : near(got, patch.colour, 10);
                }
                if (!right)
                    fail(QString("patch %1 read %2").arg(hex(patch.colour), hex(got)));
            }
            if (!seen.isEmpty())
                row += ", patches " + seen.join(' ');
        }

        // Sound.
        if (source.channels > 0) {
            const QString sound = QString("%1 %2 Hz %3 ch")
                                      .arg(audio.value("codec_name").toString(),
                                           audio.value("sample_rate").toString())
                                      .arg(audio.value("channels").toInt());
            check("sound", sound,
                  mp4      ? QString("aac 44100 Hz 2 ch")
                  : prores ? QString("pcm_s24le 48000 Hz %1 ch").arg(source.channels)
                           : QString("pcm_s16le 48000 Hz 2 ch"));
            row += (row.isEmpty() ? "" : ", ") + sound;
        }

        // Length: all of the picture and sound.
        const double length =
            probe.value("format").toObject().value("duration").toString().toDouble();
        if (qAbs(length - source.length) > (dv ? 0.09 : 0.07))
            fail(QString("%1 s of %2 s").arg(length).arg(source.length));
        row += QString(", %1 s").arg(length, 0, 'f', 3);

        qInfo("%-24s -> %s%s", source.name, qPrintable(row),
              wrong.size() == before ? "" : "   WRONG");
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void TestSourceMatrixBroadcast::incompleteRerunKeepsTheCompleteOutput()
{
    // X.mp4 converted whole; then X.mp4 replaced by a copy cut at half and converted again.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("X.mp4");
    QVERIFY(!runToEnd(ffmpegProgram(),
                      QStringList{"-nostdin", "-y", "-loglevel", "error"} +
                          lavfi("testsrc2=size=320x240:rate=25:duration=6") + lavfi(tone(6)) +
                          QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                      "yuv420p", "-c:a", "aac", "-movflags", "+faststart", source})
                 .isNull());
    const Conversion whole = convert(source, "mp4", 0);
    QVERIFY2(whole.succeeded && !whole.incomplete, qPrintable(whole.text));
    QCOMPARE(whole.output, dir.filePath("X_[MP4].mov"));
    const QByteArray complete = fileHash(whole.output);

    const QByteArray bytes = fileBytes(source);
    QVERIFY(writeFileBytes(source, bytes.left(bytes.size() / 2)));
    for (const char* name : {"X_[MP4] (incomplete).mov", "X_[MP4] (incomplete 2).mov"}) {
        const Conversion cut = convert(source, "mp4", 0);
        QVERIFY2(cut.succeeded, qPrintable(cut.text));
        QVERIFY(cut.incomplete);
        QCOMPARE(cut.output, dir.filePath(name));
        const double kept = probeMedia(cut.output).duration;
        QVERIFY2(kept > 1.0 && kept < 5.0, qPrintable(QString::number(kept)));
        // The earlier complete output keeps its name and bytes.
        QCOMPARE(fileHash(whole.output), complete);
        qInfo("X.mp4 cut at half -> %s, %.3f s; X_[MP4].mov still the whole %.3f s",
              qPrintable(QFileInfo(cut.output).fileName()), kept,
              probeMedia(whole.output).duration);
    }
    // No work file left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".part.").size(), 0);
}

QTEST_GUILESS_MAIN(TestSourceMatrixBroadcast)
#include "TestSourceMatrixBroadcast.moc"
