#pragma once

// The target formats and what each makes of the tests' standard source, as a data table:
//
//     void formats_data() { addTargetFormatRows(); }
//     void formats() {
//         QFETCH(int, format);
//         const TargetFormat& target = targetFormats().at(format);
//         ... convert m_clip with target.mode / target.button and target.level ...
//         const QString wrong = mediaMismatch(probeMedia(output), target.expected);
//         QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
//     }

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtTest>

#include "TestMedia.h"

namespace tq::test {

// The source every row expects: makeClip(folder, name, 1, 320, 240, true), one second of
// 320x240 at 25 fps with a mono tone at 44100 Hz.
inline QString makeStandardSource(const QString& folder, const QString& fileName)
{
    return makeClip(folder, fileName, 1, 320, 240, true);
}

struct TargetFormat
{
    const char* row;
    QString mode;       // the window's mode text
    int button;         // 1, 2, 3: Rad1, Rad2, Rad3
    int level;          // ProRes level; the other formats ignore it
    QString tag;        // "[tag]" in the output name
    MediaInfo expected; // an empty profile matches any
};

inline MediaInfo expectedMedia(const char* videoCodec, const char* profile, const char* pixFmt,
                               QSize size, const char* audioCodec, int sampleRate, int channels)
{
    MediaInfo info;
    info.valid = true;
    info.videoCodec = QString::fromLatin1(videoCodec);
    info.profile = QString::fromLatin1(profile);
    info.pixFmt = QString::fromLatin1(pixFmt);
    info.frameRate = QStringLiteral("25/1");
    info.width = size.width();
    info.height = size.height();
    info.audioCodec = QString::fromLatin1(audioCodec);
    info.sampleRate = sampleRate;
    info.channels = channels;
    info.duration = 1.0;
    return info;
}

// ProRes leaves the audio to the .mov container's default codec and keeps the source's rate
// and channels; DV is run with a ProRes level set, which it must ignore.
inline const QList<TargetFormat>& targetFormats()
{
    static const QList<TargetFormat> formats{
        {"MP4", "mp4", 1, 0, "MP4",
         expectedMedia("h264", "Constrained Baseline", "yuv420p", {320, 240}, "aac", 44100, 2)},
        {"ProRes level 0", "apple", 2, 0, "VURirUvi",
         expectedMedia("prores", "Proxy", "yuv422p10le", {320, 240}, "aac", 44100, 1)},
        {"ProRes level 2", "apple", 2, 2, "VURirUvi",
         expectedMedia("prores", "Standard", "yuv422p10le", {320, 240}, "aac", 44100, 1)},
        {"ProRes level 3", "apple", 2, 3, "VURirUvi",
         expectedMedia("prores", "HQ", "yuv422p10le", {320, 240}, "aac", 44100, 1)},
        {"DV", "dv", 3, 3, "DV",
         expectedMedia("dvvideo", "", "yuv420p", {720, 576}, "pcm_s16le", 48000, 2)},
    };
    return formats;
}

// One row per target format, with the column "format": the index into targetFormats().
inline void addTargetFormatRows()
{
    QTest::addColumn<int>("format");
    for (int i = 0; i < targetFormats().size(); ++i)
        QTest::newRow(targetFormats().at(i).row) << i;
}

// The words of each format's encode command between the source and the output: the formats'
// base texts, with what every kind of source needs (a 4:2:2 10-bit pixel format for ProRes,
// even sizes for the 4:2:x encoders, PAL DV's 4:2:0 and a length-keeping 25 fps).
inline QStringList mp4ArgumentWords()
{
    return {"-movflags",   "+faststart", "-c:v",
            "libx264",     "-crf",       "16",
            "-pix_fmt",    "yuv420p",    "-preset",
            "ultrafast",   "-profile:v", "baseline",
            "-level",      "3.0",        "-tune",
            "zerolatency", "-vf",        "crop=trunc(iw/2)*2:trunc(ih/2)*2",
            "-c:a",        "aac",        "-strict",
            "-2",          "-b:a",       "360k",
            "-ac",         "2",          "-ar",
            "44100"};
}

inline QStringList proresArgumentWords(const QString& level)
{
    return {"-vcodec",  "prores",      "-profile:v", level,
            "-pix_fmt", "yuv422p10le", "-vf",        "crop=trunc(iw/2)*2:ih"};
}

inline QStringList dvArgumentWords()
{
    return {"-vf",      "scale=720:576,fps=25",
            "-r",       "25",
            "-vcodec",  "dvvideo",
            "-pix_fmt", "yuv420p",
            "-acodec",  "pcm_s16le",
            "-ac",      "2",
            "-ar",      "48000"};
}

// What of got differs from want, one line per field; empty when they agree. The duration
// may differ by 0.2 s.
inline QString mediaMismatch(const MediaInfo& got, const MediaInfo& want)
{
    if (!got.valid)
        return QStringLiteral("not a readable video");
    QStringList wrong;
    const auto check = [&](const char* field, const QString& value, const QString& expected) {
        if (value != expected)
            wrong
                << QStringLiteral("%1: %2, expected %3").arg(QLatin1String(field), value, expected);
    };
    check("video codec", got.videoCodec, want.videoCodec);
    if (!want.profile.isEmpty())
        check("profile", got.profile, want.profile);
    check("pixel format", got.pixFmt, want.pixFmt);
    check("size", QStringLiteral("%1x%2").arg(got.width).arg(got.height),
          QStringLiteral("%1x%2").arg(want.width).arg(want.height));
    check("frame rate", got.frameRate, want.frameRate);
    check("audio codec", got.audioCodec, want.audioCodec);
    check("sample rate", QString::number(got.sampleRate), QString::number(want.sampleRate));
    check("channels", QString::number(got.channels), QString::number(want.channels));
    if (qAbs(got.duration - want.duration) >= 0.2)
        wrong
            << QStringLiteral("duration: %1 s, expected %2 s").arg(got.duration).arg(want.duration);
    return wrong.join(QLatin1Char('\n'));
}

} // namespace tq::test
