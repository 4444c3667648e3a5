// Quitting the real application while it converts with the real encoder: while a file is
// probed, while a file is encoded, and just as one file has ended and the next begins. The
// window is closed for real while QApplication::exec runs. No encoder is left, no partial
// output is left (finished outputs stay), the sources keep their bytes, and the settings are
// saved on the way out.

#include <QtTest>

#include "cipher/Blowfish.h"
#include "EncoderProcesses.h"
#include "LoadChecks.h"
#include "SettingsRecord.h"
#include "TestFiles.h"
#include "TestMedia.h"
#include "WindowDriver.h"

#include <sys/stat.h>

using namespace tq;
using namespace tq::test;

class TestQuitting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quitting_data();
    void quitting();

private:
    QTemporaryDir m_resources;
    QTemporaryDir m_clips;
    QString m_short, m_long;
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<WindowDriver> m_driver;
};

void TestQuitting::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_resources.isValid() && m_clips.isValid());
    m_short = makeClip(m_clips.path(), "short.avi", 1, 160, 120, true);
    // Long enough that the encoder is surely still writing when the window closes.
    m_long = makeClip(m_clips.path(), "long.avi", 20, 640, 480, true);
    QVERIFY(!m_short.isEmpty() && !m_long.isEmpty());
}

void TestQuitting::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_driver.reset(new WindowDriver(m_resources.path()));
}

void TestQuitting::cleanup()
{
    m_driver.reset();
    QVERIFY(childProcesses().isEmpty());
}

void TestQuitting::quitting_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("during a probe") << "probe";
    QTest::newRow("during an encode") << "encode";
    QTest::newRow("between two files") << "between";
}

void TestQuitting::quitting()
{
    QFETCH(QString, moment);
    const QDir dir(m_dir->path());

    // The batch. For the probe, the encoder is the real one behind a script that holds the
    // probe of its second file, "slow.avi", for a minute (a probe waiting on a slow disk).
    QStringList sources;
    QStringList finishedOutputs; // outputs that are complete when the window closes
    QString encoder = ffmpegProgram();
    QTemporaryDir scriptDir;
    if (moment == "probe") {
        QVERIFY(scriptDir.isValid());
        encoder = encoderWithSlowProbe(scriptDir.path(), "slow.avi");
        QVERIFY(!encoder.isEmpty());
        for (const char* name : {"a.avi", "slow.avi", "c.avi"})
            QVERIFY(QFile::copy(m_short, dir.filePath(name)));
        sources = {dir.filePath("a.avi"), dir.filePath("slow.avi"), dir.filePath("c.avi")};
        finishedOutputs = {"a_[MP4].mov"};
    } else if (moment == "encode") {
        QVERIFY(QFile::copy(m_long, dir.filePath("long.avi")));
        QVERIFY(QFile::copy(m_short, dir.filePath("b.avi")));
        sources = {dir.filePath("long.avi"), dir.filePath("b.avi")};
    } else {
        for (const char* name : {"a.avi", "b.avi", "c.avi"})
            QVERIFY(QFile::copy(m_short, dir.filePath(name)));
        sources = {dir.filePath("a.avi"), dir.filePath("b.avi"), dir.filePath("c.avi")};
        finishedOutputs = {"a_[MP4].mov"};
    }
    QMap<QString, QByteArray> hashes;
    for (const QString& source : sources)
        if (source.startsWith(m_dir->path()))
            hashes.insert(source, fileHash(source));
    const TreeGuard folder(m_dir->path());
    const QString settings = QDir(m_resources.path()).filePath("main.ini");
    QFile::remove(settings);
    QFile::remove(QDir(m_resources.path()).filePath("opt.ini"));

    main& window = m_driver->open(false, encoder);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setGeometry(QRect(QPoint(301, 202), window.size()));

    // What the window was doing when it closed.
    bool closed = false;
    bool encodingAtClose = false, runningAtClose = false;
    int rowAtClose = -1;
    qint64 outputSizeAtClose = -1;
    QList<qint64> encodersAtClose;
    auto closeNow = [&] {
        if (closed)
            return;
        closed = true;
        encodingAtClose = window.encoding;
        runningAtClose = window.WinShell()->IsRunning();
        rowAtClose = window.currentItem;
        outputSizeAtClose = QFileInfo(window.currentWorkFile()).size();
        encodersAtClose = childProcesses(); // a run just started may not be ffmpeg yet
        window.close();
    };
    if (moment == "encode") {
        connect(window.WinShell(), &WinShellRunner::DataAvailable, this, [&] {
            if (window.encoding && QFileInfo(window.currentWorkFile()).size() > 0)
                closeNow();
        });
    } else {
        connect(window.WinShell(), &WinShellRunner::Completed, this, [&] {
            // Connected after the window's handler: at the end of the first file's encode
            // run, the second file's probe has just been started.
            if (window.encoding || window.currentItem != 1)
                return;
            if (moment == "between")
                closeNow(); // in the same turn of the event loop as the first file's end
            else
                QTimer::singleShot(700, &window, closeNow); // the probe waits on the pipe
        });
    }
    QTimer::singleShot(0, &window, [&] { dropFiles(window, sources); });
    QCOMPARE(execGuarded(90000), 0); // 1: it did not quit

    QVERIFY(closed);
    QCOMPARE(runningAtClose, true);
    QCOMPARE(encodersAtClose.size(), 1);
    if (moment == "encode") {
        QVERIFY(encodingAtClose);
        QCOMPARE(rowAtClose, 0);
        QVERIFY(outputSizeAtClose > 0);
    } else {
        QVERIFY(!encodingAtClose);
        QCOMPARE(rowAtClose, 1);
    }

    // No encoder left, no run under way, nothing but the finished outputs.
    QVERIFY(childProcesses().isEmpty());
    QVERIFY(!window.WinShell()->IsRunning());
    QString why;
    QVERIFY2(folder.onlyAdded(finishedOutputs, &why), qPrintable(why));
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it)
        QVERIFY2(fileHash(it.key()) == it.value(), qPrintable(it.key()));
    for (const QString& output : finishedOutputs) {
        const MediaInfo info = probeMedia(dir.filePath(output));
        QVERIFY2(info.valid && info.videoCodec == "h264" && info.duration > 0.9,
                 qPrintable(output));
    }

    // The settings were saved on the way out, and the next start finds them.
    const QByteArray record = decryptedRecord(fileBytes(settings));
    QVERIFY2(record.startsWith("main-->Rad1:1#") &&
                 record.contains("|top:int;;202#left:int;;301#") && record.endsWith("#\n"),
             record.left(120).constData());
    main& again = m_driver->open(false, ffmpegProgram());
    QCOMPARE(again.geometry().topLeft(), QPoint(301, 202));
}

QTEST_MAIN(TestQuitting)
#include "TestQuitting.moc"
