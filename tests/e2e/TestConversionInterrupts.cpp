// What interrupts a conversion with the real encoder: a drop while a file is encoded, a drop
// while a file is probed, and quitting while the encoder runs.

#include <QtTest>

#include "EncoderProcesses.h"
#include "TestFiles.h"
#include "TestMedia.h"
#include "WindowDriver.h"

#include <sys/stat.h>

using namespace tq;
using namespace tq::test;

class TestConversionInterrupts : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dropDuringEncodeIsIgnored();
    void dropDuringProbeStartsTheNewBatch();
    void quittingMidEncodeLeavesNothingBehind();

private:
};

void TestConversionInterrupts::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_resources.isValid());
}

void TestConversionInterrupts::init()
{
    QVERIFY(openFixture());
}

void TestConversionInterrupts::cleanup()
{
    closeFixture();
    QVERIFY(childProcesses("ffmpeg").isEmpty());
}

void TestConversionInterrupts::dropDuringEncodeIsIgnored()
{
    const QString first = makeClip(m_dir->path(), "first.avi", 1, 160, 120, true);
    const QString second = makeClip(m_dir->path(), "second.avi", 1, 160, 120, true);
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    main& window = m_driver->open(false, ffmpegProgram());
    bool dropped = false;
    QString consoleBefore, consoleAfter;
    bool timerArmed = true;
    // On the encode run's first text, the user drags and drops another file.
    connect(window.WinShell(), &WinShellRunner::DataAvailable, this, [&] {
        if (!window.engine()->encoding() || dropped)
            return;
        dropped = true;
        window.Timer1()->stop();
        consoleBefore = consoleText(window);
        dropFiles(window, {second});
        consoleAfter = consoleText(window);
        timerArmed = window.Timer1()->isActive();
    });

    QVERIFY(dropFiles(window, {first}));
    QVERIFY(waitForBatchEnd(window));

    QVERIFY(dropped);
    QVERIFY(!consoleBefore.isEmpty());
    QCOMPARE(consoleAfter, consoleBefore);
    QVERIFY(!timerArmed);
    QCOMPARE(queueRows(window), QStringList{first});
    QCOMPARE(consoleText(window).count("[Completed]"), 1);
    QVERIFY(probeMedia(m_dir->filePath("first_[MP4].mov")).valid);
    QVERIFY(!QFileInfo::exists(m_dir->filePath("second_[MP4].mov")));
}

void TestConversionInterrupts::dropDuringProbeStartsTheNewBatch()
{
    // The probe of "stream.avi" is held, as on a slow disk.
    const QString clip = makeClip(m_dir->path(), "clip.avi", 1, 160, 120, true);
    QVERIFY(!clip.isEmpty());
    const QString stalled = m_dir->filePath("stream.avi");
    QVERIFY(QFile::copy(clip, stalled));
    QTemporaryDir scriptDir;
    const QString encoder = encoderWithSlowProbe(scriptDir.path(), "stream.avi");
    QVERIFY(!encoder.isEmpty());

    main& window = m_driver->open(false, encoder);
    const QString instruction = window.txt()->text();
    QList<bool> runEnds; // encoding as each run ended
    connect(window.WinShell(), &WinShellRunner::Completed, this,
            [&] { runEnds << !window.engine()->encoding(); });

    QVERIFY(dropFiles(window, {stalled, clip}));
    QCOMPARE(window.txt()->text(), QString("Enconding => File 1/2"));
    QTRY_COMPARE(childProcesses("sleep").size(), 1); // the held probe
    QTest::qWait(200);
    QVERIFY(window.WinShell()->IsRunning());
    QVERIFY(!window.engine()->encoding());

    QVERIFY(dropFiles(window, {clip}));
    QCOMPARE(window.txt()->text(), QString("Encoding..."));
    QVERIFY(waitForBatchEnd(window));

    // The stalled probe's end was never reported: one probe and one encode of the new batch.
    QCOMPARE(runEnds, (QList<bool>{false, true}));
    QCOMPARE(queueRows(window), QStringList{clip});
    QCOMPARE(consoleText(window).count("[Completed]"), 1);
    QVERIFY(!consoleText(window).contains("[Failed]"));
    QCOMPARE(window.nfo()->text(), QString("Done!"));
    QCOMPARE(window.txt()->text(), instruction);
    QVERIFY(window.Rad1()->isEnabled());
    QVERIFY(probeMedia(m_dir->filePath("clip_[MP4].mov")).valid);
    QVERIFY(!QFileInfo::exists(m_dir->filePath("stream_[MP4].mov")));
}

void TestConversionInterrupts::quittingMidEncodeLeavesNothingBehind()
{
    // Long enough that the encoder is surely still writing when the window closes.
    const QString source = makeClip(m_dir->path(), "long.avi", 30, 320, 240, true);
    QVERIFY(!source.isEmpty());
    const QByteArray sourceHash = fileHash(source);
    const QString output = m_dir->filePath("long_[DV].mov");
    const QString settings = QDir(m_resources.path()).filePath("main.ini");
    QFile::remove(settings);

    main& window = m_driver->open(false, ffmpegProgram());
    QTest::mouseClick(window.Rad3(), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    qint64 sizeAtClose = 0;
    int barAtClose = 0;
    QList<qint64> encodersAtClose;
    QString work; // what the encoder writes until it has succeeded
    connect(window.WinShell(), &WinShellRunner::DataAvailable, this, [&] {
        if (!window.engine()->encoding() || sizeAtClose > 0 || QFileInfo(window.currentWorkFile()).size() == 0)
            return;
        work = window.currentWorkFile();
        sizeAtClose = QFileInfo(work).size();
        barAtClose = window.bar()->value();
        encodersAtClose = childProcesses("ffmpeg");
        window.close();
    });
    QTimer::singleShot(0, &window, [&] { dropFiles(window, {source}); });
    QCOMPARE(execGuarded(60000), 0); // 1: it did not quit

    QVERIFY2(sizeAtClose > 0, "the window closed before the encoder wrote");
    QCOMPARE(encodersAtClose.size(), 1);
    QVERIFY2(barAtClose < 100, qPrintable(QString::number(barAtClose)));
    QVERIFY(childProcesses("ffmpeg").isEmpty());
    QVERIFY(!window.WinShell()->IsRunning());
    QVERIFY2(!QFileInfo::exists(output), "a file was left under the output's name");
    QVERIFY2(!QFileInfo::exists(work), "the partial output was left");
    QCOMPARE(fileHash(source), sourceHash);
    QVERIFY2(QFileInfo::exists(settings), "the settings were not saved as the application quit");
}

QTEST_MAIN(TestConversionInterrupts)
#include "TestConversionInterrupts.moc"
