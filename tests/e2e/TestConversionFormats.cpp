// Each target format through the real window and the real encoder, checked with ffprobe.

#include <QtTest>

#include "TargetFormats.h"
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
    m_clip = makeStandardSource(m_dir.path(), "source.avi");
    QVERIFY(!m_clip.isEmpty());
}

void TestConversionFormats::cleanup()
{
    m_driver.reset();
}

void TestConversionFormats::formatComesOutAsChosen_data()
{
    addTargetFormatRows();
}

void TestConversionFormats::formatComesOutAsChosen()
{
    QFETCH(int, format);
    const TargetFormat& target = targetFormats().at(format);

    const QString outputPath = m_dir.filePath("source_[" + target.tag + "].mov");
    QFile::remove(outputPath);
    const QByteArray sourceHash = fileHash(m_clip);

    m_driver.reset(new WindowDriver(m_resources.path()));
    main& window = m_driver->open(false, ffmpegProgram());
    QVERIFY(chooseTarget(window, target.button, target.level));
    QCOMPARE(window.mode, target.mode);

    QVERIFY(dropFiles(window, {m_clip}));
    QVERIFY(waitForBatchEnd(window));
    QVERIFY2(consoleText(window).endsWith("[Completed]"), qPrintable(consoleText(window)));
    QCOMPARE(window.nfo()->text(), QString("Done!"));

    const QString wrong = mediaMismatch(probeMedia(outputPath), target.expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(outputPath + ": " + wrong));
    QCOMPARE(fileHash(m_clip), sourceHash);
}

QTEST_MAIN(TestConversionFormats)
#include "TestConversionFormats.moc"
