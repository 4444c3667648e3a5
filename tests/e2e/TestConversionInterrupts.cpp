// What interrupts a conversion with the real encoder: a drop while a file is encoded, a drop
// while a file is probed, and quitting while the encoder runs.

#include <QtTest>

#include <algorithm>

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
    void dropDuringBatchJoinsIt_data();
    void dropDuringBatchJoinsIt();
    void quittingMidEncodeLeavesNothingBehind();
    void folderDropLeavesOutOutputsAndTwins();
    void stopDuringALargeWalk_data();
    void stopDuringALargeWalk();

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

void TestConversionInterrupts::dropDuringBatchJoinsIt_data()
{
    QTest::addColumn<QString>("phase");
    QTest::newRow("during a probe") << "probe";
    QTest::newRow("during an encode") << "encode";
    QTest::newRow("between two files") << "between";
    QTest::newRow("a file failing without a run") << "failing";
}

void TestConversionInterrupts::dropDuringBatchJoinsIt()
{
    QFETCH(QString, phase);
    QStringList sources;
    for (const char* name : {"first.avi", "second.avi"})
        sources << makeClip(m_dir->path(), name, 1, 160, 120, true);
    const QString late = makeClip(m_dir->path(), "late.avi", 1, 160, 120, true);
    QVERIFY(!sources.contains(QString()) && !late.isEmpty());
    if (phase == "failing") {
        const QString pipe = m_dir->filePath("pipe.avi");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        sources.prepend(pipe);
    }
    const int before = int(sources.size());

    main& window = m_driver->open(false, ffmpegProgram());
    bool dropped = false, taken = false;
    QString position;
    const auto dropLate = [&] {
        dropped = true;
        taken = dropFiles(window, {late});
        position = window.txt()->text();
    };
    // The first file's encode text, or the end of its encode (the second file's encode has
    // just started).
    connect(window.WinShell(), &WinShellRunner::DataAvailable, this, [&] {
        if (!dropped && window.engine()->current() == 0 && window.engine()->encoding() &&
            phase == "encode")
            dropLate();
    });
    connect(window.WinShell(), &WinShellRunner::Completed, this, [&] {
        if (!dropped && phase == "between" && window.engine()->current() == 1)
            dropLate();
    });

    QVERIFY(dropFiles(window, sources));
    if (phase == "probe") {
        // The first files' probe run is under way; nothing is encoded yet.
        QVERIFY(window.engine()->processing() && !window.engine()->encoding());
        dropLate();
    }
    if (phase == "failing") {
        QVERIFY(window.engine()->processing() && !window.WinShell()->IsRunning());
        dropLate(); // the pipe's failure is on its way from the event loop
    }
    QVERIFY(waitForBatchEnd(window));

    QVERIFY(dropped && taken);
    const int current = phase == "between" ? 2 : 1;
    QCOMPARE(position, QString("Enconding => File %1/%2").arg(current).arg(before + 1));
    QCOMPARE(queueRows(window), sources + QStringList{late});
    QCOMPARE(consoleText(window).count("[Completed]"), 3);
    // In order: the late file's text comes last.
    QVERIFY(consoleText(window).lastIndexOf("late.avi") >
            consoleText(window).lastIndexOf("second.avi"));
    for (const char* name : {"first", "second", "late"})
        QVERIFY2(probeMedia(m_dir->filePath(QString("%1_[MP4].mov").arg(name))).valid, name);
    QCOMPARE(window.nfo()->text(),
             phase == "failing" ? QString("Done: 1 failed.") : QString("Done!"));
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
        if (!window.engine()->encoding() || sizeAtClose > 0 ||
            QFileInfo(window.currentWorkFile()).size() == 0)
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
void TestConversionInterrupts::folderDropLeavesOutOutputsAndTwins()
{
    // A folder dropped again after a batch wrote its outputs beside the sources, with one of
    // its files dropped loose beside it in the same drop.
    const QString clip = makeClip(m_dir->path(), "clip.avi", 1, 160, 120, true);
    QVERIFY(!clip.isEmpty());
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkpath("holiday/day2"));
    const QString a = copyInto(clip, dir.filePath("holiday"), "a.avi");
    const QString b = copyInto(clip, dir.filePath("holiday/day2"), "b.avi");
    for (const char* earlier : {"holiday/a_[MP4].mov", "holiday/day2/b_[MP4] (2).mov"})
        QVERIFY(writeFileBytes(dir.filePath(earlier), "an earlier output"));
    // A loose output of this program is the user's choice: it is converted.
    const QString looseOutput = copyInto(clip, dir.path(), "loose_[DV].mov");

    tq::main& window = m_driver->open(false, ffmpegProgram());
    QVERIFY(chooseTarget(window, 1)); // an earlier test here may have left another format saved
    QVERIFY(dropUrls(window, fileUrls({dir.filePath("holiday"), a, looseOutput})));
    QVERIFY(waitForBatchEnd(window));

    QCOMPARE(queueRows(window), (QStringList{a, b, looseOutput}));
    const QString console = consoleText(window);
    QCOMPARE(console.count("[Completed]"), 3);
    QVERIFY2(console.contains("Left out, outputs of this program: 2 file(s)"), qPrintable(console));
    QCOMPARE(window.nfo()->text(), QString("Done!"));
    // a.avi converted once, under its own output name (the earlier file of that name is
    // replaced), never as an output of an output.
    const QStringList aOutputs =
        QDir(dir.filePath("holiday")).entryList(QDir::Files).filter(QRegularExpression("^a_"));
    QVERIFY2(aOutputs == QStringList{"a_[MP4].mov"}, qPrintable(aOutputs.join(", ")));
    QVERIFY(probeMedia(dir.filePath("holiday/a_[MP4].mov")).valid);
    QVERIFY(probeMedia(dir.filePath("holiday/day2/b_[MP4].mov")).valid);
    QVERIFY(probeMedia(dir.filePath("loose_[DV]_[MP4].mov")).valid);
    QCOMPARE(fileBytes(dir.filePath("holiday/day2/b_[MP4] (2).mov")),
             QByteArray("an earlier output"));
    for (const char* never : {"holiday/a_[MP4]_[MP4].mov", "holiday/day2/b_[MP4] (2)_[MP4].mov"})
        QVERIFY2(!QFile::exists(dir.filePath(never)), never);
}

void TestConversionInterrupts::stopDuringALargeWalk_data()
{
    QTest::addColumn<bool>("close"); // the window closed, or Esc
    QTest::newRow("Esc") << false;
    QTest::newRow("window closed") << true;
}

void TestConversionInterrupts::stopDuringALargeWalk()
{
    QFETCH(bool, close);
    // 40 folders of 500 files (not videos: each that comes to its turn fails quickly).
    const QDir dir(m_dir->path());
    for (int folder = 0; folder < 40; ++folder) {
        const QString sub = QString("big/f%1").arg(folder, 2, 10, QChar('0'));
        QVERIFY(dir.mkpath(sub));
        for (int file = 0; file < 500; ++file) {
            QFile empty(dir.filePath(QString("%1/%2.avi").arg(sub).arg(file, 3, 10, QChar('0'))));
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
    }

    tq::main& window = m_driver->open(false, ffmpegProgram());
    // The drop returns at once; the walk goes on while the first files are converted.
    QVERIFY(dragOnConsole(window, fileUrls({dir.filePath("big")}), true));
    QVERIFY(window.intakeBusy());
    QTRY_VERIFY(window.batchRunning());
    QVERIFY(window.intakeBusy());

    if (close) {
        QCOMPARE(closeInEventLoop(window), 0);
    } else {
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.batchRunning());
        QVERIFY(!window.intakeBusy());
        const int queued = int(window.engine()->queue().size());
        QVERIFY2(queued < 20000, qPrintable(QString::number(queued)));
        QTest::qWait(300); // nothing more joins after the stop
        QCOMPARE(int(window.engine()->queue().size()), queued);
        QVERIFY(window.nfo()->text().startsWith("Stopped: "));
    }
    QTRY_VERIFY(childProcesses("ffmpeg").isEmpty());
}

#include "TestConversionInterrupts.moc"
