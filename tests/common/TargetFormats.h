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

// ProRes takes 24-bit PCM at 48 kHz and keeps the source's channels; DV is run with a ProRes
// level set, which it must ignore.
inline const QList<TargetFormat>& targetFormats()
{
    static const QList<TargetFormat> formats{
        {"MP4", "mp4", 1, 0, "MP4",
         expectedMedia("h264", "Constrained Baseline", "yuv420p", {320, 240}, "aac", 44100, 2)},
        {"ProRes level 0", "apple", 2, 0, "VURirUvi",
         expectedMedia("prores", "Proxy", "yuv422p10le", {320, 240}, "pcm_s24le", 48000, 1)},
        {"ProRes level 2", "apple", 2, 2, "VURirUvi",
         expectedMedia("prores", "Standard", "yuv422p10le", {320, 240}, "pcm_s24le", 48000, 1)},
        {"ProRes level 3", "apple", 2, 3, "VURirUvi",
         expectedMedia("prores", "HQ", "yuv422p10le", {320, 240}, "pcm_s24le", 48000, 1)},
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

// The words of each format's encode command between the source and the output when the probe
// said nothing of the picture: the first video (not cover art) and sound streams, the formats'
// base texts, with what every kind of source needs (a 4:2:2 10-bit pixel format for ProRes,
// even sizes for the 4:2:x encoders, interlaced frames deinterlaced, PAL DV's 4:2:0 in a true
// 4:3 or 16:9 picture, BT.601 and a length-keeping 25 fps). MP4 leaves the level to the
// encoder, ProRes takes 24-bit PCM.
inline QStringList mp4ArgumentWords()
{
    return {"-map",
            "0:V:0?",
            "-map",
            "0:a:0?",
            "-movflags",
            "+faststart",
            "-c:v",
            "libx264",
            "-crf",
            "16",
            "-pix_fmt",
            "yuv420p",
            "-preset",
            "ultrafast",
            "-profile:v",
            "baseline",
            "-tune",
            "zerolatency",
            "-vf",
            "bwdif=mode=send_frame:parity=auto:deint=interlaced,crop=trunc(iw/2)*2:trunc(ih/2)*2",
            "-c:a",
            "aac",
            "-strict",
            "-2",
            "-b:a",
            "360k",
            "-ac",
            "2",
            "-ar",
            "44100"};
}

inline QStringList proresArgumentWords(const QString& level)
{
    return {
        "-map",       "0:V:0?",
        "-map",       "0:a:0?",
        "-vcodec",    "prores",
        "-profile:v", level,
        "-pix_fmt",   "yuv422p10le",
        "-vf",        "bwdif=mode=send_frame:parity=auto:deint=interlaced,crop=trunc(iw/2)*2:ih",
        "-acodec",    "pcm_s24le",
        "-ar",        "48000"};
}

inline QStringList dvArgumentWords()
{
    return {"-map",
            "0:V:0?",
            "-map",
            "0:a:0?",
            "-vf",
            "bwdif=mode=send_frame:parity=auto:deint=interlaced,"
            "scale=w='max(4,if(gte(dar,16/9),720,if(gte(dar,1.5396),4*floor(405*dar/4+0.5),"
            "if(gte(dar,4/3),720,4*floor(540*dar/4+0.5)))))'"
            ":h='max(4,if(gte(dar,16/9),4*floor(256/dar+0.5),if(gte(dar,1.5396),576,"
            "if(gte(dar,4/3),4*floor(192/dar+0.5),576))))'"
            ":out_color_matrix=bt601:out_range=tv,format=yuv420p,"
            "pad=720:576:(ow-iw)/2:(oh-ih)/2,setsar=r='if(gte(dar,1.5396),64/45,16/15)',fps=25,"
            "setparams=field_mode=prog:range=tv:color_primaries=bt470bg:color_trc=bt709:"
            "colorspace=bt470bg",
            "-r",
            "25",
            "-vcodec",
            "dvvideo",
            "-pix_fmt",
            "yuv420p",
            "-field_order",
            "progressive",
            "-acodec",
            "pcm_s16le",
            "-ac",
            "2",
            "-ar",
            "48000"};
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
