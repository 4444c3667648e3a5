#pragma once

// Clips made with the real ffmpeg from its lavfi sources, and what ffprobe says of a file.
//
//     const QString clip = makeClip(dir.path(), "clip.avi", 1, 320, 240, true);
//     const MediaInfo info = probeMedia(output);
//     QCOMPARE(info.videoCodec, QString("h264"));
//
// The encoder and probe are those CMake found (TQ_FFMPEG, TQ_FFPROBE in the tests'
// environment); a test skips itself when they are missing (see haveEncoder()).

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tq::test {

inline QString ffmpegProgram()
{
    const QString path = qEnvironmentVariable("TQ_FFMPEG");
    return path.isEmpty() ? QStringLiteral("ffmpeg") : path;
}

inline QString ffprobeProgram()
{
    const QString path = qEnvironmentVariable("TQ_FFPROBE");
    return path.isEmpty() ? QStringLiteral("ffprobe") : path;
}

inline bool haveEncoder()
{
    return !qEnvironmentVariable("TQ_FFMPEG").isEmpty() &&
           !qEnvironmentVariable("TQ_FFPROBE").isEmpty();
}

// The real encoder behind a script, written into folder as "ffmpeg", that first runs the shell
// lines onProbe for a probe run ("-y" followed by "-i source" pairs only; one run may probe
// several files), with the run's arguments as "$@". The script then becomes the encoder
// (exec), so stopping it leaves nothing behind. Empty when the script cannot be written.
inline QString encoderWithProbeHook(const QString& folder, const QByteArray& onProbe)
{
    const QString script = QDir(folder).filePath(QStringLiteral("ffmpeg"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write("#!/bin/sh\n"
               "probe() {\n"
               "    [ \"$1\" = -y ] || return 1\n"
               "    shift\n"
               "    while [ $# -ge 2 ] && [ \"$1\" = -i ]; do shift 2; done\n"
               "    [ $# -eq 0 ]\n"
               "}\n"
               "if probe \"$@\"; then\n" +
               onProbe + "\nfi\nexec '" + QFile::encodeName(ffmpegProgram()) + "' \"$@\"\n");
    file.close();
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return script;
}

// The real encoder behind a script that holds any probe run of a source named slowName (alone,
// or with other files) for a minute (a probe waiting on a slow disk or network share).
inline QString encoderWithSlowProbe(const QString& folder, const QString& slowName)
{
    return encoderWithProbeHook(folder, "for a; do [ \"${a##*/}\" = '" + slowName.toUtf8() +
                                            "' ] && exec sleep 60; done");
}

// Runs program with arguments to its end; returns the merged output, or a null array when
// the run did not end normally with status 0 within timeoutMs.
inline QByteArray runToEnd(const QString& program, const QStringList& arguments,
                           int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QByteArray();
    }
    const QByteArray output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return output.isNull() ? QByteArray("") : output;
}

// Makes dir/fileName: a test picture (testsrc2) of the given size at 25 fps and, with
// withAudio, a 440 Hz tone at 44100 Hz; the container follows the file name's extension
// (extension-less names get "-f matroska"). Returns the path, or an empty string on failure.
inline QString makeClip(const QString& dir, const QString& fileName, double seconds, int width,
                        int height, bool withAudio)
{
    const QString path = QDir(dir).filePath(fileName);
    QStringList arguments{QStringLiteral("-nostdin"),
                          QStringLiteral("-y"),
                          QStringLiteral("-loglevel"),
                          QStringLiteral("error"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3")
                              .arg(width)
                              .arg(height)
                              .arg(seconds)};
    if (withAudio)
        arguments +=
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
    arguments += {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                  QStringLiteral("5")};
    if (withAudio)
        arguments += {QStringLiteral("-c:a"), QStringLiteral("aac")};
    if (!fileName.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')) ||
        fileName.endsWith(QLatin1Char('.')))
        arguments += {QStringLiteral("-f"), QStringLiteral("matroska")};
    // "file:" keeps a name starting with "-" or holding ":" from being read otherwise.
    arguments += QStringLiteral("file:") + path;
    return runToEnd(ffmpegProgram(), arguments).isNull() ? QString() : path;
}

struct MediaInfo
{
    bool valid = false;
    QString videoCodec, profile, pixFmt, frameRate; // frameRate as ffprobe's r_frame_rate, "25/1"
    int width = 0, height = 0;
    QString audioCodec;
    int sampleRate = 0, channels = 0;
    double duration = 0.0;
};

// The first video and first audio stream of path, as ffprobe reports them.
inline MediaInfo probeMedia(const QString& path)
{
    MediaInfo info;
    const QByteArray json =
        runToEnd(ffprobeProgram(),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                  QStringLiteral("json"), QStringLiteral("-show_streams"),
                  QStringLiteral("-show_format"), QStringLiteral("file:") + path});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    if (root.isEmpty())
        return info;
    info.valid = true;
    info.duration = root.value(QLatin1String("format"))
                        .toObject()
                        .value(QLatin1String("duration"))
                        .toString()
                        .toDouble();
    bool haveVideo = false, haveAudio = false;
    for (const QJsonValue& value : root.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QLatin1String("codec_type")).toString();
        if (type == QLatin1String("video") && !haveVideo) {
            haveVideo = true;
            info.videoCodec = stream.value(QLatin1String("codec_name")).toString();
            info.profile = stream.value(QLatin1String("profile")).toString();
            info.pixFmt = stream.value(QLatin1String("pix_fmt")).toString();
            info.frameRate = stream.value(QLatin1String("r_frame_rate")).toString();
            info.width = stream.value(QLatin1String("width")).toInt();
            info.height = stream.value(QLatin1String("height")).toInt();
        } else if (type == QLatin1String("audio") && !haveAudio) {
            haveAudio = true;
            info.audioCodec = stream.value(QLatin1String("codec_name")).toString();
            info.sampleRate = stream.value(QLatin1String("sample_rate")).toString().toInt();
            info.channels = stream.value(QLatin1String("channels")).toInt();
        }
    }
    return info;
}

// The video codec of path as ffprobe reads it; empty when it is no media file.
inline QString videoCodecOf(const QString& path)
{
    const MediaInfo info = probeMedia(path);
    return info.valid ? info.videoCodec : QString();
}

// Whether path is a media file whose video is in codec.
inline bool isVideo(const QString& path, const QString& codec = QStringLiteral("h264"))
{
    return videoCodecOf(path) == codec;
}

// ffprobe's JSON for path: its streams and format, and with frames the first video frame too
// (as the decoder reads it from the stream, "frames").
inline QJsonObject probeJson(const QString& path, bool frames = false)
{
    const QStringList head{QStringLiteral("-v"), QStringLiteral("error"),
                           QStringLiteral("-print_format"), QStringLiteral("json")};
    QJsonObject root =
        QJsonDocument::fromJson(
            runToEnd(ffprobeProgram(), head + QStringList{QStringLiteral("-show_streams"),
                                                          QStringLiteral("-show_format"),
                                                          QStringLiteral("file:") + path}))
            .object();
    if (frames && !root.isEmpty())
        root.insert(
            QStringLiteral("frames"),
            QJsonDocument::fromJson(
                runToEnd(ffprobeProgram(), head + QStringList{QStringLiteral("-show_frames"),
                                                              QStringLiteral("-select_streams"),
                                                              QStringLiteral("v:0"),
                                                              QStringLiteral("-read_intervals"),
                                                              QStringLiteral("%+#1"),
                                                              QStringLiteral("file:") + path}))
                .object()
                .value(QStringLiteral("frames")));
    return root;
}

// What a full decode of path reports at the error level; empty when it decodes cleanly.
inline QString decodeErrors(const QString& path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ffmpegProgram(),
                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                   QStringLiteral("-i"), QStringLiteral("file:") + path, QStringLiteral("-f"),
                   QStringLiteral("null"), QStringLiteral("-")});
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("the decode did not end");
    }
    const QString text = QString::fromUtf8(process.readAll()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("status %1: %2").arg(process.exitCode()).arg(text);
    return text;
}

// What the encoder's field detection (idet, over several frames) finds in path's picture.
struct FieldCounts
{
    int topFirst = -1, bottomFirst = 0, progressive = 0, undetermined = 0; // -1: not read

    // "TFF", "BFF" or "progressive": the most frames; empty when none stands out.
    QString verdict() const
    {
        if (topFirst > bottomFirst && topFirst > progressive)
            return QStringLiteral("TFF");
        if (bottomFirst > topFirst && bottomFirst > progressive)
            return QStringLiteral("BFF");
        if (progressive > topFirst && progressive > bottomFirst)
            return QStringLiteral("progressive");
        return QString();
    }
};

inline FieldCounts detectFields(const QString& path)
{
    FieldCounts counts;
    const QString text = QString::fromUtf8(
        runToEnd(ffmpegProgram(),
                 {QStringLiteral("-nostdin"), QStringLiteral("-i"), QStringLiteral("file:") + path,
                  QStringLiteral("-vf"), QStringLiteral("idet"), QStringLiteral("-an"),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}));
    static const QRegularExpression multi(
        QStringLiteral("Multi frame detection: TFF: *(\\d+) BFF: *(\\d+) Progressive: *(\\d+) "
                       "Undetermined: *(\\d+)"));
    const QRegularExpressionMatch match = multi.match(text);
    if (match.hasMatch()) {
        counts.topFirst = match.captured(1).toInt();
        counts.bottomFirst = match.captured(2).toInt();
        counts.progressive = match.captured(3).toInt();
        counts.undetermined = match.captured(4).toInt();
    }
    return counts;
}

// The part of path's picture that is not black bars, as the encoder's crop detection finds
// it over the whole clip; an empty rectangle when it found nothing.
inline QRect activePicture(const QString& path)
{
    const QString text = QString::fromUtf8(
        runToEnd(ffmpegProgram(), {QStringLiteral("-nostdin"), QStringLiteral("-i"),
                                   QStringLiteral("file:") + path, QStringLiteral("-vf"),
                                   QStringLiteral("cropdetect=limit=24:round=2:reset=0:skip=0"),
                                   QStringLiteral("-an"), QStringLiteral("-f"),
                                   QStringLiteral("null"), QStringLiteral("-")}));
    static const QRegularExpression crop(QStringLiteral("crop=(\\d+):(\\d+):(\\d+):(\\d+)"));
    QRect found;
    for (auto it = crop.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        found = QRect(match.captured(3).toInt(), match.captured(4).toInt(),
                      match.captured(1).toInt(), match.captured(2).toInt());
    }
    return found;
}

// path's first frame decoded to RGB with the YCbCr matrix ("bt709", "bt601", "bt2020") and
// range ("tv", "pc") the caller names, as a player that trusts those tags shows it; a null
// image when the decode fails.
inline QImage firstFrame(const QString& path, const QString& matrix,
                         const QString& range = QStringLiteral("tv"))
{
    const QByteArray ppm = runToEnd(
        ffmpegProgram(), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                          QStringLiteral("-i"), QStringLiteral("file:") + path,
                          QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                          QStringLiteral("scale=in_color_matrix=%1:in_range=%2:out_range=pc:"
                                         "flags=accurate_rnd+full_chroma_int,format=rgb24")
                              .arg(matrix, range),
                          QStringLiteral("-f"), QStringLiteral("image2pipe"),
                          QStringLiteral("-c:v"), QStringLiteral("ppm"), QStringLiteral("-")});
    return QImage::fromData(ppm, "PPM");
}

} // namespace tq::test
