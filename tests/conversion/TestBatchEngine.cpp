// The batch engine without a window: real ffmpeg runs on lavfi clips (and the scripted encoder
// where exact timing matters), observed only through its signals.

#include <QtTest>

#include "conversion/BatchEngine.h"
#include "conversion/CommandBuilder.h"
#include "conversion/WinShellRunner.h"

#include "FakeEncoder.h"
#include "TestFiles.h"
#include "TestMedia.h"

#include <sys/stat.h>

using namespace tq;
using namespace tq::test;

namespace {

QList<QueuedFile> queued(const QStringList& paths)
{
    QList<QueuedFile> files;
    for (const QString& path : paths)
        files << QueuedFile{path, SourceProblem::None};
    return files;
}

// Everything the engine said, in order, as one line a signal.
class Recorder : public QObject
{
public:
    explicit Recorder(BatchEngine& engine)
    {
        // The console as the window shows it: the text, and the lines it keeps.
        connect(&engine, &BatchEngine::consoleText, this,
                [this](const QString& text) { console += text; });
        connect(&engine, &BatchEngine::keptText, this,
                [this](const QString& text) { console += text; });
        connect(&engine, &BatchEngine::fileStarted, this, [this](int index, int count) {
            events << QStringLiteral("started %1/%2").arg(index).arg(count);
        });
        connect(&engine, &BatchEngine::fileEnded, this,
                [this](int index, BatchEngine::Outcome outcome) {
                    events << QStringLiteral("ended %1 %2")
                                  .arg(index)
                                  .arg(QMetaEnum::fromType<BatchEngine::Outcome>().valueToKey(
                                      int(outcome)));
                });
        connect(&engine, &BatchEngine::batchEnded, this, [this](int completed, int failed) {
            events << QStringLiteral("batch %1 %2").arg(completed).arg(failed);
        });
        connect(&engine, &BatchEngine::batchStopped, this, [this](int completed, int left) {
            events << QStringLiteral("stopped %1 %2").arg(completed).arg(left);
        });
        connect(&engine, &BatchEngine::encoderMissing, this,
                [this] { events << QStringLiteral("no encoder"); });
        connect(&engine, &BatchEngine::bar, this, [this](int value) { bars << value; });
    }
    QStringList events;
    QString console;
    QList<int> bars;
};

} // namespace

class TestBatchEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void convertsEveryFileInOrder();
    void failsWithoutRunAndGoesOn();
    void stopDuringEncode_data();
    void stopDuringEncode();
    void addDuringBatchAppends_data();
    void addDuringBatchAppends();
    void failuresNamedInSummary();
    void encoderGoneSaidOnce();
    void missingEncoderIsSaid();
    void incompleteRunKeepsTheEarlierOutput();
    void nextFilesProbedInOneRun();
    void laterFilesProbedWellBeforeTheirTurn();

private:
    QTemporaryDir m_clips;
    QString m_clip;
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestBatchEngine::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg is not installed");
    QVERIFY(m_clips.isValid());
    m_clip = makeClip(m_clips.path(), "clip.avi", 1.0, 160, 120, true);
    QVERIFY(!m_clip.isEmpty());
}

void TestBatchEngine::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestBatchEngine::cleanup()
{
    clearWindowPlans();
}

void TestBatchEngine::convertsEveryFileInOrder()
{
    QStringList sources;
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        sources << copyInto(m_clip, m_dir->path(), name);

    BatchEngine engine;
    engine.setEncoder(ffmpegProgram());
    Recorder seen(engine);
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    QSignalSpy timeLeft(&engine, &BatchEngine::timeLeft);
    engine.add(queued(sources), {QStringLiteral("mp4"), 0, QString()});
    QVERIFY(engine.running());
    QVERIFY(ended.wait(60000));

    QCOMPARE(seen.events,
             QStringList({"started 0/3", "ended 0 Completed", "started 1/3", "ended 1 Completed",
                          "started 2/3", "ended 2 Completed", "batch 3 0"}));
    QCOMPARE(seen.console.count("[Completed]"), 3);
    QVERIFY(seen.console.contains("Duration: 00:00:01"));
    QVERIFY2(seen.bars.contains(100) || seen.bars.contains(ConsoleProgress::Busy),
             qPrintable(QString::number(seen.bars.size())));
    QVERIFY(!engine.running() && !engine.processing() && !engine.encoding());
    QCOMPARE(engine.completed(), 3);
    QCOMPARE(engine.failed(), 0);
    for (const char* name : {"a", "b", "c"})
        QVERIFY2(isVideo(m_dir->filePath(QString("%1_[MP4].mov").arg(name))), name);
    // The batch's share done only grows, and never passes the whole.
    double before = 0.0;
    for (const QList<QVariant>& report : timeLeft) {
        const double done = report.at(2).toDouble();
        QVERIFY2(done >= before && done <= 1.0, qPrintable(QString::number(done)));
        before = done;
    }
    QVERIFY(QDir(m_dir->path()).entryList({".*part*"}, QDir::Hidden | QDir::Files).isEmpty());
}

void TestBatchEngine::failsWithoutRunAndGoesOn()
{
    const QString pipe = m_dir->filePath("pipe.avi");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString clip = copyInto(m_clip, m_dir->path(), "clip.avi");

    BatchEngine engine;
    engine.setEncoder(ffmpegProgram());
    engine.setLanguage(true);
    Recorder seen(engine);
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    engine.add({{pipe, SourceProblem::None},
                {"/tmp/n\uFFFDme.avi", SourceProblem::NameNotUtf8},
                {clip, SourceProblem::None}},
               {QStringLiteral("dv"), 0, QString()});
    // The failure comes from the event loop, not from inside start().
    QCOMPARE(seen.events, QStringList({"started 0/3"}));
    QVERIFY(ended.wait(60000));

    QCOMPARE(seen.events,
             QStringList({"started 0/3", "ended 0 Failed", "started 1/3", "ended 1 Failed",
                          "started 2/3", "ended 2 Completed", "batch 1 2"}));
    QVERIFY(seen.console.contains("Pas un fichier ordinaire"));
    QVERIFY(seen.console.contains("Nom de fichier hors UTF-8"));
    QVERIFY(isVideo(m_dir->filePath("clip_[DV].mov"), "dvvideo"));
}

void TestBatchEngine::stopDuringEncode_data()
{
    QTest::addColumn<bool>("duringProbe");
    QTest::newRow("during the probe") << true;
    QTest::newRow("during the encode") << false;
}

void TestBatchEngine::stopDuringEncode()
{
    QFETCH(bool, duringProbe);
    // A run that takes its time, probe or encode, writing a work file as the encoder would.
    FakeRun probe, encode;
    probe.pieces = {"Duration: 00:00:10.00, start: 0", "\n"};
    encode.pieces = {"frame=1 time=00:00:01.00 speed=1x\r", "frame=2 time=00:00:02.00 speed=1x\r"};
    encode.writeOutput = true;
    encode.outputBytes = "partial";
    (duringProbe ? probe : encode).pauseMs = 10000;
    QVERIFY(setWindowPlans(m_dir->path(), probe, encode));
    const QString a = copyInto(m_clip, m_dir->path(), "a.avi");
    const QString b = copyInto(m_clip, m_dir->path(), "b.avi");

    BatchEngine engine;
    engine.setEncoder(fakeEncoderProgram());
    Recorder seen(engine);
    engine.add(queued({a, b}), {QStringLiteral("mp4"), 0, QString()});
    if (!duringProbe)
        QTRY_VERIFY_WITH_TIMEOUT(
            engine.encoding() && QFileInfo(engine.currentWorkFile()).size() > 0, 10000);
    const QString work = engine.currentWorkFile();
    engine.stop();

    QCOMPARE(seen.events, QStringList({"started 0/2", "stopped 0 2"}));
    QVERIFY2(seen.console.endsWith("[Stopped]\nNot converted: 2 file(s)\n  [Stopped] a.avi: "
                                   "stopped by the user\n  1 file(s) not started"),
             qPrintable(seen.console.right(200)));
    QVERIFY(!engine.running() && !engine.processing() && !engine.encoding());
    QVERIFY(!engine.runner()->IsRunning());
    if (!duringProbe)
        QVERIFY2(!QFile::exists(work), qPrintable(work));
    QVERIFY(!QFile::exists(m_dir->filePath("a_[MP4].mov")));
    // Nothing more is said after the stop.
    QTest::qWait(300);
    QCOMPARE(seen.events.size(), 2);
}

void TestBatchEngine::addDuringBatchAppends_data()
{
    QTest::addColumn<bool>("duringProbe");
    QTest::newRow("during a probe") << true;
    QTest::newRow("during an encode") << false;
}

void TestBatchEngine::addDuringBatchAppends()
{
    QFETCH(bool, duringProbe);
    const QString first = copyInto(m_clip, m_dir->path(), "first.avi");
    const QString second = copyInto(m_clip, m_dir->path(), "second.avi");
    const QString third = copyInto(m_clip, m_dir->path(), "third.avi");

    BatchEngine engine;
    engine.setEncoder(ffmpegProgram());
    Recorder seen(engine);
    QSignalSpy grew(&engine, &BatchEngine::queueGrew);
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    QCOMPARE(engine.add(queued({first, second}), {QStringLiteral("mp4"), 0, QString()}), 2);
    // The first file's probe (under way as the batch starts, with the second's), or its
    // encode.
    if (duringProbe)
        QVERIFY(engine.processing() && !engine.encoding());
    else
        QTRY_VERIFY_WITH_TIMEOUT(engine.encoding(), 30000);
    // The same file again (by another name: a hard link) and one new file.
    const QString link = m_dir->filePath("again.avi");
    QVERIFY(QFile::link(first, link));
    QCOMPARE(engine.add(queued({third, link}), {QStringLiteral("dv"), 0, QString()}), 1);
    QCOMPARE(grew.size(), 1);
    QCOMPARE(grew.at(0).at(1).toInt(), 3);
    QVERIFY(ended.wait(60000));

    QCOMPARE(seen.events.filter("ended").size(), 3);
    QCOMPARE(seen.events.last(), QString("batch 3 0"));
    QVERIFY(seen.console.contains("Already in the batch, not queued again: " + link));
    // The batch keeps its own target.
    for (const char* name : {"first", "second", "third"})
        QVERIFY2(isVideo(m_dir->filePath(QString("%1_[MP4].mov").arg(name))), name);
}

void TestBatchEngine::failuresNamedInSummary()
{
    const QString broken = m_dir->filePath("broken.avi");
    QVERIFY(writeFileBytes(broken, QByteArray(4096, 'x')));
    const QString clip = copyInto(m_clip, m_dir->path(), "clip.avi");
    const QString folder = m_dir->filePath("folder.avi");
    QVERIFY(QDir().mkpath(folder));

    BatchEngine engine;
    engine.setEncoder(ffmpegProgram());
    Recorder seen(engine);
    QSignalSpy kept(&engine, &BatchEngine::keptText);
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    engine.add(queued({broken, clip, folder}), {QStringLiteral("mp4"), 0, QString()});
    QVERIFY(ended.wait(60000));
    QCOMPARE(seen.events.last(), QString("batch 1 2"));

    // Each mark, then the summary: one line a file not converted, with its reason.
    QStringList keptTexts;
    for (const QList<QVariant>& text : kept)
        keptTexts << text.at(0).toString();
    QCOMPARE(keptTexts.mid(0, 3), QStringList({"[Failed]", "[Completed]", "[Failed]"}));
    QCOMPARE(keptTexts.size(), 4);
    const QStringList summary = keptTexts.last().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(summary.size(), 3);
    QCOMPARE(summary.at(0), QString("Not converted: 2 file(s)"));
    QCOMPARE(summary.at(1),
             QString("  [Failed] broken.avi: ") +
                 QString("%1: Invalid data found when processing input").arg(broken));
    QVERIFY2(summary.at(2).startsWith("  [Failed] folder.avi: Not a regular file"),
             qPrintable(summary.at(2)));
}

void TestBatchEngine::encoderGoneSaidOnce()
{
    const QString a = copyInto(m_clip, m_dir->path(), "a.avi");
    const QString b = copyInto(m_clip, m_dir->path(), "b.avi");
    const QString gone = m_dir->filePath("removed/ffmpeg");

    BatchEngine engine;
    engine.setEncoder(gone);
    engine.setLanguage(true);
    Recorder seen(engine);
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    engine.add(queued({a, b}), {QStringLiteral("mp4"), 0, QString()});
    QVERIFY(ended.wait(10000));
    QCOMPARE(seen.events.last(), QString("batch 0 2"));
    const QString said = "Impossible de lancer l'encodeur : " + gone;
    QCOMPARE(seen.console.count(said), 3); // once in the console, and each file's summary line
    QVERIFY(seen.console.contains("  [Failed] a.avi: " + said));
    QVERIFY(seen.console.contains("  [Failed] b.avi: " + said));
}

void TestBatchEngine::missingEncoderIsSaid()
{
    const QString clip = copyInto(m_clip, m_dir->path(), "clip.avi");
    BatchEngine engine;
    Recorder seen(engine);
    engine.add(queued({clip}), {QStringLiteral("mp4"), 0, QString()});
    QCOMPARE(seen.events, QStringList({"started 0/1", "no encoder"}));
    QVERIFY(!engine.runner()->IsRunning());
}

void TestBatchEngine::incompleteRunKeepsTheEarlierOutput()
{
    // A complete output from before the source was cut, then a run that comes out at half.
    const QString source = copyInto(m_clip, m_dir->path(), "film.avi");
    const QString earlier = m_dir->filePath("film_[MP4].mov");
    QVERIFY(writeFileBytes(earlier, "the complete film"));
    FakeRun probe, encode;
    probe.pieces = {"  Duration: 00:00:10.00, start\n"};
    encode.pieces = {"frame=1 time=00:00:05.00 speed=1x\n"};
    encode.writeOutput = true;
    encode.outputBytes = "half the film";
    QVERIFY(setWindowPlans(m_dir->path(), probe, encode));

    BatchEngine engine;
    engine.setEncoder(fakeEncoderProgram());
    Recorder seen(engine);
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    engine.add(queued({source}), {QStringLiteral("mp4"), 0, QString()});
    QVERIFY(ended.wait(20000));

    const QString incomplete = m_dir->filePath("film_[MP4] (incomplete).mov");
    QCOMPARE(seen.events.last(), QString("batch 0 1"));
    QCOMPARE(fileBytes(earlier), QByteArray("the complete film"));
    QCOMPARE(fileBytes(incomplete), QByteArray("half the film"));
    QVERIFY2(seen.console.contains("Output shorter than its source (5.0 s of 10.0 s), kept as it "
                                   "is: " +
                                   incomplete + "\n[Incomplete]"),
             qPrintable(seen.console));
}

void TestBatchEngine::nextFilesProbedInOneRun()
{
    // The real encoder behind a script that notes the sources of each probe run.
    const QString runs = m_dir->filePath("probes.log");
    const QString encoder = encoderWithProbeHook(m_dir->path(), "printf '%s\\n' \"$*\" >> '" +
                                                                    QFile::encodeName(runs) + "'");
    QVERIFY(!encoder.isEmpty());
    // A file the encoder cannot open among them: its run stops there.
    QStringList sources;
    for (const char* name : {"a.avi", "notes.avi", "b.avi", "c.avi", "d.avi"})
        sources << m_dir->filePath(name);
    for (const QString& source : sources)
        if (!source.endsWith("notes.avi"))
            QVERIFY(QFile::copy(m_clip, source));
    QVERIFY(writeFileBytes(sources[1], "not a video"));

    BatchEngine engine;
    engine.setEncoder(encoder);
    Recorder seen(engine);
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    engine.add(queued(sources), {QStringLiteral("mp4"), 0, QString()});
    QVERIFY(ended.wait(60000));
    QCOMPARE(seen.events.last(), QString("batch 4 1"));

    // All five in one run, which stops at the file it cannot open. The first file's text
    // lacks the run's closing line, which no run of this encoder has shown yet: it is probed
    // again, alone. Beside its encode, the three after the unreadable one in one more run.
    const QString d = m_dir->path() + '/';
    QCOMPARE(QString::fromUtf8(fileBytes(runs)).split('\n', Qt::SkipEmptyParts),
             QStringList({"-y -i " + d + "a.avi -i " + d + "notes.avi -i " + d + "b.avi -i " + d +
                              "c.avi -i " + d + "d.avi",
                          "-y -i " + d + "a.avi",
                          "-y -i " + d + "b.avi -i " + d + "c.avi -i " + d + "d.avi"}));

    // Each file's part of the console begins with exactly what a probe of it alone prints.
    static const QRegularExpression address(QStringLiteral("@ 0x[0-9a-f]+"));
    static const QRegularExpression mark(QStringLiteral("\\[(Completed|Failed)\\]"));
    const QStringList parts = QString(seen.console).replace(address, "@ 0x").split(mark);
    // (The summary after the last file names the failed one with its mark again.)
    QVERIFY2(parts.size() > sources.size(), qPrintable(seen.console));
    for (int file = 0; file < sources.size(); ++file) {
        QProcess alone;
        alone.setProcessChannelMode(QProcess::MergedChannels);
        alone.start(ffmpegProgram(), ProbeArguments(sources[file]));
        QVERIFY(alone.waitForFinished(30000));
        const QString probe = QString::fromUtf8(alone.readAll()).replace(address, "@ 0x");
        QVERIFY2(probe.contains("Input #0") == (file != 1), qPrintable(probe));
        QCOMPARE(parts[file].left(probe.size()).split('\n'), probe.split('\n'));
    }
}

void TestBatchEngine::laterFilesProbedWellBeforeTheirTurn()
{
    // The real encoder behind a script that notes the sources of each probe run, and the file
    // being encoded as it starts (the one whose work file is there).
    const QString runs = m_dir->filePath("probes.log");
    const QByteArray folder = QFile::encodeName(m_dir->path());
    const QString encoder = encoderWithProbeHook(
        m_dir->path(),
        "printf '%s | %s\\n' \"$*\" \"$(ls -A '" + folder +
            "' | sed -n 's/^[.]\\(.*\\)_\\[MP4\\][.].*[.]part[.]mov$/\\1/p')\" >> '" +
            QFile::encodeName(runs) + "'");
    QVERIFY(!encoder.isEmpty());
    // Enough files for three runs: the last one's first file is past the second run's reach.
    const int third = 1 + BatchEngine::ProbeFirst + BatchEngine::ProbeAhead;
    QStringList sources;
    for (int file = 0; file < third + 3; ++file)
        sources << copyInto(m_clip, m_dir->path(), QStringLiteral("f%1.avi").arg(file));

    BatchEngine engine;
    engine.setEncoder(encoder);
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    engine.add(queued(sources), {QStringLiteral("mp4"), 0, QString()});
    QVERIFY(ended.wait(120000));

    // The first file with the next few, before anything is encoded; beside its encode, as
    // many as one run takes; the rest once their first is half a run's files away.
    const QStringList lines = QString::fromUtf8(fileBytes(runs)).split('\n', Qt::SkipEmptyParts);
    const auto inputs = [&](int from, int to) {
        QString text = QStringLiteral("-y");
        for (int file = from; file <= to; ++file)
            text += " -i " + sources[file];
        return text;
    };
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], inputs(0, BatchEngine::ProbeFirst) + " | ");
    QCOMPARE(lines[1], inputs(BatchEngine::ProbeFirst + 1, third - 1) + " | f0");
    QCOMPARE(lines[2], inputs(third, third + 2) +
                           QStringLiteral(" | f%1").arg(third - BatchEngine::ProbeAhead / 2));
}

QTEST_GUILESS_MAIN(TestBatchEngine)
#include "TestBatchEngine.moc"
