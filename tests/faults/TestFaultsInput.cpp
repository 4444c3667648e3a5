// Bad sources through the real window and the real encoder: files that are no video, a source
// that disappears before its turn, and an encoder killed while it writes. Each fails on its
// own, is marked, leaves no output, and the batch goes on; nothing else is touched.

#include <QtTest>

#include "FaultWorld.h"

#include <csignal>

using namespace tq;
using namespace tq::test;

class TestFaultsInput : public QObject, protected FaultFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void filesThatAreNoVideoFail();
    void sourceGoneBeforeItsTurn_data();
    void sourceGoneBeforeItsTurn();
    void killedEncoderFailsItsFile();
};

void TestFaultsInput::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_clips.isValid());
    QVERIFY(!makeTestClip("clip.mp4").isEmpty());
}

void TestFaultsInput::init()
{
    QVERIFY(openWorld());
}

void TestFaultsInput::cleanup()
{
    QVERIFY2(closeWorld(), "a child process outlived the window");
}

void TestFaultsInput::filesThatAreNoVideoFail()
{
    const QByteArray whole = [&] {
        QFile file(m_clip);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!whole.isEmpty());
    const QStringList sources = {
        m_world->write("src/empty.mp4", QByteArray()),
        m_world->write("src/notes.mp4", "These are notes, not a video.\n"),
        m_world->write("src/.mp4", "A text file with no name before its extension.\n"),
        // The first half of a real clip: its index, written at the end, is cut off.
        m_world->write("src/half.mp4", whole.left(whole.size() / 2)),
        m_world->copy(m_clip, "src/good.mp4"),
    };
    QVERIFY(!sources.contains(QString()));
    QMap<QString, QByteArray> hashes;
    for (const QString& source : sources)
        hashes.insert(source, fileHash(source));

    main& window = m_driver->open(false, ffmpegProgram());
    m_world->takeSnapshot();
    QVERIFY(dropFiles(window, sources));
    QVERIFY(waitForBatchEnd(window));
    QVERIFY2(childProcesses().isEmpty(), "an encoder is left after the batch");

    QCOMPARE(runMarks(window), (QStringList{"Failed", "Failed", "Failed", "Failed", "Completed"}));
    QCOMPARE(window.nfo()->text(), batchOutcome(4));
    QCOMPARE(textColour(window.nfo()), failedColour());
    QCOMPARE(window.failedInBatch(), 4);
    for (const QString& source : sources)
        QVERIFY2(fileHash(source) == hashes.value(source), qPrintable(source));
    QCOMPARE(videoCodecOf(m_world->path("src/good_[MP4].mov")), QString("h264"));
    const QString changes = m_world->changes({"src/good_[MP4].mov"});
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

void TestFaultsInput::sourceGoneBeforeItsTurn_data()
{
    QTest::addColumn<int>("atRow");          // the row being worked on when the source goes
    QTest::addColumn<bool>("whileEncoding"); // during that row's encode run, or its probe

    QTest::newRow("while the file before it is encoded") << 0 << true;
    QTest::newRow("while the file before it is probed") << 0 << false;
    // Its own probe runs ahead, beside the encode of the file before it: the first row is
    // that moment too (the probe may already hold it open; the encode run then finds nothing).
}

void TestFaultsInput::sourceGoneBeforeItsTurn()
{
    QFETCH(int, atRow);
    QFETCH(bool, whileEncoding);

    const QStringList sources = {m_world->copy(m_clip, "src/first.mp4"),
                                 m_world->copy(m_clip, "src/gone.mp4"),
                                 m_world->copy(m_clip, "src/last.mp4")};
    QVERIFY(!sources.contains(QString()));
    const QByteArray clipHash = fileHash(m_clip);

    main& window = m_driver->open(false, ffmpegProgram());
    bool removed = false;
    if (whileEncoding) {
        connect(window.WinShell(), &WinShellRunner::DataAvailable, this, [&] {
            if (!removed && window.engine()->current() == atRow && window.engine()->encoding())
                removed = QFile::remove(sources[1]);
        });
    }
    m_world->takeSnapshot();
    QVERIFY(dropFiles(window, sources));
    if (!whileEncoding) {
        // The first files' probe run (the removed one's among them) is under way.
        QVERIFY(window.engine()->processing() && !window.engine()->encoding());
        removed = QFile::remove(sources[1]);
    }
    QVERIFY(waitForBatchEnd(window));
    QVERIFY2(childProcesses().isEmpty(), "an encoder is left after the batch");

    QVERIFY2(removed, "the source was never removed during the batch");
    QCOMPARE(runMarks(window), (QStringList{"Completed", "Failed", "Completed"}));
    QCOMPARE(window.nfo()->text(), batchOutcome(1));
    QCOMPARE(textColour(window.nfo()), failedColour());
    QCOMPARE(fileHash(sources[0]), clipHash);
    QCOMPARE(fileHash(sources[2]), clipHash);
    for (const char* output : {"src/first_[MP4].mov", "src/last_[MP4].mov"})
        QCOMPARE(videoCodecOf(m_world->path(output)), QString("h264"));
    const QString changes =
        m_world->changes({"src/first_[MP4].mov", "src/last_[MP4].mov"}, {"src/gone.mp4"});
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

void TestFaultsInput::killedEncoderFailsItsFile()
{
    // Long enough, at DV's picture size, that the encoder is still writing when it is killed.
    const QString longClip = makeClip(m_world->path("src"), "long.avi", 30, 160, 120, true);
    const QString after = m_world->copy(m_clip, "src/after.mp4");
    QVERIFY(!longClip.isEmpty() && !after.isEmpty());
    const QByteArray longHash = fileHash(longClip), afterHash = fileHash(after);
    const QString output = m_world->path("src/long_[DV].mov");
    QString partial; // the run's work file

    main& window = m_driver->open(false, ffmpegProgram());
    QTest::mouseClick(window.Rad3(), Qt::LeftButton);
    QCOMPARE(window.mode, QString("dv"));

    // Once the encoder has written part of the output, it is killed outright.
    QList<qint64> killed;
    qint64 partialSize = 0;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!killed.isEmpty() || !window.engine()->encoding() || window.engine()->current() != 0)
            return;
        partial = window.currentWorkFile();
        partialSize = QFileInfo(partial).size();
        if (partialSize == 0)
            return;
        // The encode run only (the next file's probe may be running beside it).
        for (const qint64 pid : childProcesses("ffmpeg")) {
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (commandLine.open(QIODevice::ReadOnly) &&
                commandLine.readAll().contains(QFile::encodeName(QFileInfo(partial).fileName())) &&
                ::kill(pid_t(pid), SIGKILL) == 0)
                killed << pid;
        }
    });
    watch.start();
    m_world->takeSnapshot();
    QVERIFY(dropFiles(window, {longClip, after}));
    QVERIFY(waitForBatchEnd(window));
    watch.stop();
    QVERIFY2(childProcesses().isEmpty(), "an encoder is left after the batch");

    QCOMPARE(killed.size(), 1);
    QVERIFY(partialSize > 0);
    QCOMPARE(runMarks(window), (QStringList{"Failed", "Completed"}));
    QCOMPARE(window.nfo()->text(), batchOutcome(1));
    QCOMPARE(textColour(window.nfo()), failedColour());
    QVERIFY2(!QFileInfo::exists(partial), "the killed run's partial output was left");
    QVERIFY2(!QFileInfo::exists(output), "the killed run left a file under the output's name");
    QCOMPARE(fileHash(longClip), longHash);
    QCOMPARE(fileHash(after), afterHash);
    QCOMPARE(videoCodecOf(m_world->path("src/after_[DV].mov")), QString("dvvideo"));
    const QString changes = m_world->changes({"src/after_[DV].mov"});
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

QTEST_MAIN(TestFaultsInput)
#include "TestFaultsInput.moc"
