#include <QtTest>

#include "conversion/CommandBuilder.h"
#include "TestFiles.h"
#include "TestMedia.h"

using namespace tq;
using namespace tq::test;

namespace {

// Runs the real encoder with arguments in folder; returns its exit code (-1: did not end).
int encode(const QStringList& arguments, const QString& folder, QByteArray* console)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(ffmpegProgram(), arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    *console = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestEncoderArguments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatsComeOutAsChosen_data();
    void formatsComeOutAsChosen();
    void oddNamesConvertAndRunNothing_data();
    void oddNamesConvertAndRunNothing();

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

void TestEncoderArguments::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_dir.isValid());
    m_clip = makeClip(m_dir.path(), "source.avi", 1, 320, 240, true);
    QVERIFY(!m_clip.isEmpty());
}

void TestEncoderArguments::formatsComeOutAsChosen_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("pixFmt");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("frameRate");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    // The source's audio is a mono tone at 44100 Hz; ProRes leaves the audio to the .mov
    // container's default codec and keeps the source's rate and channels.
    QTest::newRow("MP4") << "mp4" << 0 << "h264"
                         << "Constrained Baseline"
                         << "yuv420p" << QSize(320, 240) << "25/1"
                         << "aac" << 44100 << 2;
    QTest::newRow("ProRes level 0") << "apple" << 0 << "prores"
                                    << "Proxy"
                                    << "yuv422p10le" << QSize(320, 240) << "25/1"
                                    << "aac" << 44100 << 1;
    QTest::newRow("ProRes level 2") << "apple" << 2 << "prores"
                                    << "Standard"
                                    << "yuv422p10le" << QSize(320, 240) << "25/1"
                                    << "aac" << 44100 << 1;
    QTest::newRow("ProRes level 3") << "apple" << 3 << "prores"
                                    << "HQ"
                                    << "yuv422p10le" << QSize(320, 240) << "25/1"
                                    << "aac" << 44100 << 1;
    QTest::newRow("DV") << "dv" << 3 << "dvvideo"
                        << ""
                        << "yuv420p" << QSize(720, 576) << "25/1"
                        << "pcm_s16le" << 48000 << 2;
}

void TestEncoderArguments::formatsComeOutAsChosen()
{
    QFETCH(QString, mode);
    QFETCH(int, level);
    QFETCH(QString, videoCodec);
    QFETCH(QString, profile);
    QFETCH(QString, pixFmt);
    QFETCH(QSize, size);
    QFETCH(QString, frameRate);
    QFETCH(QString, audioCodec);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);

    const QString output = OutputPathFor(m_clip, mode);
    QByteArray console;
    QCOMPARE(encode(EncodeArguments(m_clip, output, mode, level), m_dir.path(), &console), 0);

    const MediaInfo info = probeMedia(output);
    QVERIFY2(info.valid, console.constData());
    QCOMPARE(info.videoCodec, videoCodec);
    if (!profile.isEmpty())
        QCOMPARE(info.profile, profile);
    QCOMPARE(info.pixFmt, pixFmt);
    QCOMPARE(QSize(info.width, info.height), size);
    QCOMPARE(info.frameRate, frameRate);
    QCOMPARE(info.audioCodec, audioCodec);
    QCOMPARE(info.sampleRate, sampleRate);
    QCOMPARE(info.channels, channels);
    QVERIFY2(info.duration > 0.9 && info.duration < 1.2,
             qPrintable(QString::number(info.duration)));
}

void TestEncoderArguments::oddNamesConvertAndRunNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quotes and semicolons") << "a\";touch x;\".avi";
    QTest::newRow("apostrophe and blanks") << "it's a clip.avi";
    QTest::newRow("command substitution") << "$(touch y).avi";
    QTest::newRow("backticks") << "`touch z`.avi";
    QTest::newRow("accents and Japanese") << "été 日本.avi";
    QTest::newRow("leading dash") << "-y.avi";
}

void TestEncoderArguments::oddNamesConvertAndRunNothing()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString source = makeClip(dir.path(), name, 1, 160, 120, true);
    QVERIFY(!source.isEmpty());
    const auto before = snapshotTree(dir.path());

    const QString output = OutputPathFor(source, "mp4");
    QByteArray console;
    QCOMPARE(encode(EncodeArguments(source, output, "mp4", 0), dir.path(), &console), 0);

    // Exactly one new file, the output; the source is unchanged; nothing else ran.
    auto after = snapshotTree(dir.path());
    QVERIFY2(after.contains(QFileInfo(output).fileName()), console.constData());
    after.remove(QFileInfo(output).fileName());
    QCOMPARE(after, before);
    QCOMPARE(probeMedia(output).videoCodec, QString("h264"));
}

QTEST_GUILESS_MAIN(TestEncoderArguments)
#include "TestEncoderArguments.moc"
