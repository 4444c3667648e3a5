// Each target format through the real window and the real encoder, checked with ffprobe.

#include <QtTest>

#include "TestFiles.h"
#include "TestMedia.h"
#include "WindowDriver.h"

using namespace tq;
using namespace tq::test;

class TestConversionFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void formatComesOutAsChosen_data();
    void formatComesOutAsChosen();

private:
    QTemporaryDir m_resources;
    QTemporaryDir m_dir;
    QString m_clip;
    QScopedPointer<WindowDriver> m_driver;
};

void TestConversionFormats::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_resources.isValid() && m_dir.isValid());
    m_clip = makeClip(m_dir.path(), "source.avi", 1, 320, 240, true);
    QVERIFY(!m_clip.isEmpty());
}

void TestConversionFormats::cleanup()
{
    m_driver.reset();
}

void TestConversionFormats::formatComesOutAsChosen_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("pixFmt");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("frameRate");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");

    // The source is 320x240 at 25 fps with a mono tone at 44100 Hz. ProRes leaves the audio to
    // the .mov container's default and keeps the source's rate and channels.
    QTest::newRow("MP4") << 1 << 0 << "source_[MP4].mov"
                         << "h264"
                         << "Constrained Baseline"
                         << "yuv420p" << QSize(320, 240) << "25/1"
                         << "aac" << 44100 << 2;
    QTest::newRow("ProRes level 0") << 2 << 0 << "source_[VURirUvi].mov"
                                    << "prores"
                                    << "Proxy"
                                    << "yuv422p10le" << QSize(320, 240) << "25/1"
                                    << "aac" << 44100 << 1;
    QTest::newRow("ProRes level 2") << 2 << 2 << "source_[VURirUvi].mov"
                                    << "prores"
                                    << "Standard"
                                    << "yuv422p10le" << QSize(320, 240) << "25/1"
                                    << "aac" << 44100 << 1;
    QTest::newRow("ProRes level 3") << 2 << 3 << "source_[VURirUvi].mov"
                                    << "prores"
                                    << "HQ"
                                    << "yuv422p10le" << QSize(320, 240) << "25/1"
                                    << "aac" << 44100 << 1;
    QTest::newRow("DV") << 3 << 0 << "source_[DV].mov"
                        << "dvvideo"
                        << ""
                        << "yuv420p" << QSize(720, 576) << "25/1"
                        << "pcm_s16le" << 48000 << 2;
}

void TestConversionFormats::formatComesOutAsChosen()
{
    QFETCH(int, button);
    QFETCH(int, level);
    QFETCH(QString, output);
    QFETCH(QString, videoCodec);
    QFETCH(QString, profile);
    QFETCH(QString, pixFmt);
    QFETCH(QSize, size);
    QFETCH(QString, frameRate);
    QFETCH(QString, audioCodec);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);

    const QString outputPath = m_dir.filePath(output);
    QFile::remove(outputPath);
    const QByteArray sourceHash = fileHash(m_clip);

    m_driver.reset(new WindowDriver(m_resources.path()));
    main& window = m_driver->open(false, ffmpegProgram());
    QRadioButton* buttons[] = {window.Rad1(), window.Rad2(), window.Rad3()};
    QTest::mouseClick(buttons[button - 1], Qt::LeftButton);
    window.level = level;

    QVERIFY(dropFiles(window, {m_clip}));
    QVERIFY(waitForBatchEnd(window));
    QVERIFY2(consoleText(window).endsWith("[Completed]"), qPrintable(consoleText(window)));
    QCOMPARE(window.nfo()->text(), QString("Done!"));

    const MediaInfo info = probeMedia(outputPath);
    QVERIFY2(info.valid, qPrintable(outputPath + " is not a readable video"));
    QCOMPARE(info.videoCodec, videoCodec);
    if (!profile.isEmpty())
        QCOMPARE(info.profile, profile);
    QCOMPARE(info.pixFmt, pixFmt);
    QCOMPARE(QSize(info.width, info.height), size);
    QCOMPARE(info.frameRate, frameRate);
    QCOMPARE(info.audioCodec, audioCodec);
    QCOMPARE(info.sampleRate, sampleRate);
    QCOMPARE(info.channels, channels);
    QVERIFY2(qAbs(info.duration - 1.0) < 0.2, qPrintable(QString::number(info.duration)));
    QCOMPARE(fileHash(m_clip), sourceHash);
}

QTEST_MAIN(TestConversionFormats)
#include "TestConversionFormats.moc"
