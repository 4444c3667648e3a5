// The destination going wrong under a batch, through the real window and the real encoder:
// the chosen folder deleted half way, and a destination that fills up. The files that cannot
// be written fail on their own, their partial outputs go, and nothing is written elsewhere.
// And the encoder itself gone between two batches: the files fail with its reason.

#include <QtTest>

#include "FaultWorld.h"

#include <unistd.h>

using namespace tq;
using namespace tq::test;

class TestFaultsEnvironment : public QObject, protected FaultFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void destinationDeletedMidBatch();
    void fullDestinationFailsTheFileThatRunsOut();
    void encoderRemovedBetweenBatches();

private:
    QString m_mounted; // a tmpfs this test mounted, unmounted at cleanup
};

void TestFaultsEnvironment::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_clips.isValid());
    QVERIFY(!makeTestClip("clip.avi").isEmpty());
}

void TestFaultsEnvironment::init()
{
    QVERIFY(openWorld());
}

void TestFaultsEnvironment::cleanup()
{
    const bool noChildLeft = closeWorld([this] {
        if (!m_mounted.isEmpty()) {
            QProcess::execute(QStringLiteral("umount"), {m_mounted});
            m_mounted.clear();
        }
    });
    QVERIFY2(noChildLeft, "a child process outlived the window");
}

void TestFaultsEnvironment::destinationDeletedMidBatch()
{
    const QStringList sources = {m_world->copy(m_clip, "src/one.avi"),
                                 m_world->copy(m_clip, "src/two.avi"),
                                 m_world->copy(m_clip, "src/three.avi")};
    QVERIFY(!sources.contains(QString()));
    const QByteArray clipHash = fileHash(m_clip);
    const QString out = m_world->path("out");
    QVERIFY(QDir().mkpath(out));

    main& window = m_driver->open(false, ffmpegProgram());
    QVERIFY(chooseDestination(window, out));
    // As the first file's encode run ends (the second's probe has started), the user deletes
    // the folder with what it holds.
    bool deleted = false;
    QString firstOutput;
    connect(window.WinShell(), &WinShellRunner::Completed, this, [&] {
        if (deleted || window.engine()->current() != 1)
            return;
        firstOutput = videoCodecOf(QDir(out).filePath("one_[MP4].mov"));
        deleted = QDir(out).removeRecursively();
    });
    m_world->takeSnapshot();
    QVERIFY(dropFiles(window, sources));
    QVERIFY(waitForBatchEnd(window));
    QVERIFY2(childProcesses().isEmpty(), "an encoder is left after the batch");

    QVERIFY2(deleted, "the destination was never deleted during the batch");
    QCOMPARE(firstOutput, QString("h264"));
    QCOMPARE(runMarks(window), (QStringList{"Completed", "Failed", "Failed"}));
    QCOMPARE(window.nfo()->text(), batchOutcome(2));
    QCOMPARE(textColour(window.nfo()), failedColour());
    QVERIFY2(!QFileInfo::exists(out), "the deleted destination came back");
    for (const QString& source : sources)
        QCOMPARE(fileHash(source), clipHash);
    // The remaining files were written neither beside their sources nor anywhere else.
    const QString changes = m_world->changes({}, {"out"});
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

void TestFaultsEnvironment::fullDestinationFailsTheFileThatRunsOut()
{
    // DV takes 144,000 bytes a frame: a second of it (3.6 MB) cannot fit in 2 MB, ten frames
    // (1.5 MB) fit only once the failed file's partial output is gone.
    if (::geteuid() != 0)
        QSKIP("mounting a tmpfs as the full destination needs root");
    const QString out = m_world->path("out");
    QVERIFY(QDir().mkpath(out));
    QProcess mount;
    mount.setProcessChannelMode(QProcess::MergedChannels);
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=2m"), QStringLiteral("tmpfs"), out});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0)
        QSKIP(qPrintable("mounting a 2 MB tmpfs as the destination was refused: " +
                         QString::fromLocal8Bit(mount.readAll()).trimmed()));
    m_mounted = out;

    const QStringList sources = {m_world->copy(m_clip, "src/big.avi"),
                                 makeClip(m_world->path("src"), "small.avi", 0.4, 160, 120, true)};
    QVERIFY(!sources.contains(QString()));
    QMap<QString, QByteArray> hashes;
    for (const QString& source : sources)
        hashes.insert(source, fileHash(source));

    main& window = m_driver->open(false, ffmpegProgram());
    QTest::mouseClick(window.Rad3(), Qt::LeftButton);
    QVERIFY(chooseDestination(window, out));
    m_world->takeSnapshot();
    QVERIFY(dropFiles(window, sources));
    QVERIFY(waitForBatchEnd(window));
    QVERIFY2(childProcesses().isEmpty(), "an encoder is left after the batch");

    QCOMPARE(runMarks(window), (QStringList{"Failed", "Completed"}));
    QVERIFY2(consoleText(window).contains("No space left on device"),
             "the encoder's reason is shown");
    QCOMPARE(window.nfo()->text(), batchOutcome(1));
    QCOMPARE(textColour(window.nfo()), failedColour());
    QVERIFY2(!QFileInfo::exists(QDir(out).filePath("big_[DV].mov")),
             "the partial output of the file that ran out was left");
    const MediaInfo small = probeMedia(QDir(out).filePath("small_[DV].mov"));
    QCOMPARE(small.videoCodec, QString("dvvideo"));
    QCOMPARE(small.width, 720);
    // The encoder filled the disk with the first output; the second, larger than what a full
    // disk less its partial could hold, fits only because that partial was removed.
    QVERIFY(QFileInfo(QDir(out).filePath("small_[DV].mov")).size() > 1024 * 1024);
    for (const QString& source : sources)
        QCOMPARE(fileHash(source), hashes.value(source));
    const QString changes = m_world->changes({"out/small_[DV].mov"});
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

void TestFaultsEnvironment::encoderRemovedBetweenBatches()
{
    // The encoder the program found at start-up (here a link to the real one), removed once a
    // batch has gone well.
    const QString encoder = m_world->path("bin/ffmpeg");
    QVERIFY(QDir().mkpath(m_world->path("bin")));
    QVERIFY(QFile::link(ffmpegProgram(), encoder));
    const QStringList sources = {m_world->copy(m_clip, "src/one.avi"),
                                 m_world->copy(m_clip, "src/two.avi")};
    QVERIFY(!sources.contains(QString()));

    main& window = m_driver->open(false, encoder);
    QVERIFY(dropFiles(window, {sources.first()}));
    QVERIFY(waitForBatchEnd(window));
    QCOMPARE(runMarks(window), QStringList{"Completed"});

    QVERIFY(QFile::remove(encoder));
    m_world->takeSnapshot();
    QVERIFY(dropFiles(window, sources));
    QVERIFY(waitForBatchEnd(window));
    // Why, once for the batch, with the encoder's path; each file named with it.
    const QString why = "The encoder could not be started: " + encoder;
    const QString console = consoleText(window);
    QCOMPARE(console.count(why), 3);
    QVERIFY2(console.startsWith(why + "\n[Failed][Failed]\nNot converted: 2 file(s)\n"),
             qPrintable(console));
    QVERIFY(console.contains("  [Failed] one.avi: " + why));
    QVERIFY(console.contains("  [Failed] two.avi: " + why));
    QCOMPARE(window.nfo()->text(), batchOutcome(2));
    const QString changes = m_world->changes({}, {});
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

QTEST_MAIN(TestFaultsEnvironment)
#include "TestFaultsEnvironment.moc"
