// Quitting the real application while it converts with the real encoder: while a file is
// probed, while a file is encoded, and just as one file has ended and the next begins. The
// window is closed for real while QApplication::exec runs. No encoder is left, no partial
// output is left (finished outputs stay), the sources keep their bytes, and the settings are
// saved on the way out.

#include <QtTest>

#include "conversion/BatchEngine.h"

#include "cipher/Blowfish.h"
#include "EncoderProcesses.h"
#include "FaultWorld.h"
#include "LoadChecks.h"
#include "SettingsRecord.h"
#include "TestFiles.h"
#include "TestMedia.h"

#include <functional>

using namespace tq;
using namespace tq::test;

class TestQuitting : public QObject, protected FaultFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quittingDuringAProbe();
    void quittingDuringAnEncode();
    void quittingBetweenTwoFiles();

private:
    // What the window was doing when the test closed it.
    struct AtClose
    {
        bool closed = false;
        bool encoding = false;
        bool running = false;
        int row = -1;
        qint64 workSize = -1; // of the encode run's work file
        QList<qint64> encoders;
    };
    // Copies of clip under names in the test's folder; empty when one cannot be made.
    QStringList copies(const QStringList& names, const QString& clip) const;
    // Drops sources on the window running encoder; arm connects what closes the window (with
    // closeNow, which notes what the window was doing in at) at the moment under test. Runs
    // the application until it quits, then checks what every quit must leave: no encoder,
    // the sources' bytes, only the finished outputs, and the settings saved.
    void quitDuring(const QString& encoder, const QStringList& sources,
                    const QStringList& finishedOutputs, AtClose* at,
                    const std::function<void(main&, std::function<void()>)>& arm);

    QString m_short, m_long;
};

void TestQuitting::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_clips.isValid());
    m_short = makeTestClip("short.avi");
    // Long enough that the encoder is surely still writing when the window closes.
    m_long = makeClip(m_clips.path(), "long.avi", 20, 640, 480, true);
    QVERIFY(!m_short.isEmpty() && !m_long.isEmpty());
}

void TestQuitting::init()
{
    QVERIFY(openWorld());
}

void TestQuitting::cleanup()
{
    QVERIFY2(closeWorld(), "a child process outlived the window");
}

void TestQuitting::quittingDuringAProbe()
{
    // The encoder is the real one behind a script that holds the probe of the second file,
    // "slow.avi", for a minute (a probe waiting on a slow disk).
    QTemporaryDir scriptDir;
    QVERIFY(scriptDir.isValid());
    const QString encoder = encoderWithSlowProbe(scriptDir.path(), "slow.avi");
    QVERIFY(!encoder.isEmpty());
    const QStringList sources = copies({"a.avi", "slow.avi", "c.avi"}, m_short);
    AtClose at;
    quitDuring(encoder, sources, {"a_[MP4].mov"}, &at, [this](main& window, auto closeNow) {
        connect(window.engine(), &BatchEngine::fileStarted, this, [&window, closeNow](int index) {
            // The second file's turn: its probe (run ahead, beside the first file's encode)
            // is held.
            if (index == 1)
                QTimer::singleShot(700, &window, closeNow);
        });
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!at.encoding);
    QCOMPARE(at.row, 1);
}

void TestQuitting::quittingDuringAnEncode()
{
    const QStringList sources = copies({"long.avi"}, m_long) + copies({"b.avi"}, m_short);
    AtClose at;
    quitDuring(ffmpegProgram(), sources, {}, &at, [this](main& window, auto closeNow) {
        connect(window.WinShell(), &WinShellRunner::DataAvailable, this, [&window, closeNow] {
            if (window.engine()->encoding() && QFileInfo(window.currentWorkFile()).size() > 0)
                closeNow();
        });
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(at.encoding);
    QCOMPARE(at.row, 0);
    QVERIFY(at.workSize > 0);
}

void TestQuitting::quittingBetweenTwoFiles()
{
    const QStringList sources = copies({"a.avi", "b.avi", "c.avi"}, m_short);
    AtClose at;
    quitDuring(ffmpegProgram(), sources, {"a_[MP4].mov"}, &at, [this](main& window, auto closeNow) {
        connect(window.WinShell(), &WinShellRunner::Completed, this, [&window, closeNow] {
            // In the same turn of the event loop as the first file's end: the second file's
            // probe (run ahead) is under way or over, and its encode may have begun.
            if (window.engine()->current() == 1)
                closeNow();
        });
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(at.row, 1);
}

QStringList TestQuitting::copies(const QStringList& names, const QString& clip) const
{
    QStringList paths;
    for (const QString& name : names) {
        const QString path = m_world->path("src/" + name);
        if (!QFile::copy(clip, path))
            return {};
        paths << path;
    }
    return paths;
}

void TestQuitting::quitDuring(const QString& encoder, const QStringList& sources,
                              const QStringList& finishedOutputs, AtClose* at,
                              const std::function<void(main&, std::function<void()>)>& arm)
{
    QVERIFY(!sources.isEmpty());
    const QDir dir(m_world->path("src"));
    QMap<QString, QByteArray> hashes;
    for (const QString& source : sources)
        hashes.insert(source, fileHash(source));
    const TreeGuard folder(m_world->path("src"));
    const QString settings = m_world->path("Resources/main.ini");
    QFile::remove(settings);
    QFile::remove(m_world->path("Resources/opt.ini"));

    main& window = m_driver->open(false, encoder);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setGeometry(QRect(QPoint(301, 202), window.size()));

    // What the window was doing when it closed.
    const std::function<void()> closeNow = [&window, at] {
        if (at->closed)
            return;
        at->closed = true;
        at->encoding = window.engine()->encoding();
        at->running = window.engine()->processing();
        at->row = window.engine()->current();
        at->workSize = QFileInfo(window.currentWorkFile()).size();
        at->encoders = childProcesses(); // a run just started may not be ffmpeg yet
        window.close();
    };
    arm(window, closeNow);
    QTimer::singleShot(0, &window, [&] { dropFiles(window, sources); });
    QCOMPARE(execGuarded(90000), 0); // 1: it did not quit

    QVERIFY(at->closed);
    QCOMPARE(at->running, true);
    // The current file's run, and at most a probe run ahead beside it.
    QVERIFY2(at->encoders.size() >= 1 && at->encoders.size() <= 2,
             qPrintable(QString::number(at->encoders.size())));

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
