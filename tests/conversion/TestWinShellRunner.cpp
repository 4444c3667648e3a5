#include <QtTest>

#include "conversion/CommandBuilder.h"
#include "conversion/ConsoleProgress.h"
#include "conversion/WinShellRunner.h"
#include "EncoderProcesses.h"
#include "FakeEncoder.h"
#include "TestMedia.h"

using namespace tq;
using namespace tq::test;

namespace {

// Reads the runner as the window does: every piece on DataAvailable, the rest on Completed.
struct Reader
{
    explicit Reader(WinShellRunner* shell) : runner(shell)
    {
        QObject::connect(shell, &WinShellRunner::DataAvailable, [this] {
            ++pieces;
            const QString text = this->runner->ReadAll();
            if (!text.isEmpty())
                reads << text;
        });
        QObject::connect(runner, &WinShellRunner::Completed, [this] {
            ++completed;
            const QString rest = this->runner->ReadAll();
            if (!rest.isEmpty())
                reads << rest;
        });
    }
    QString text() const { return reads.join(QString()); }

    WinShellRunner* runner;
    QStringList reads;
    int pieces = 0;
    int completed = 0;
};

// A run that lasts a minute unless stopped: the encoder paced to real time on a lavfi source.
QStringList longEncode(const QString& output, bool ignoreStandardInput)
{
    QStringList arguments{
        "-re",  "-f",    "lavfi", "-i",  "testsrc2=size=160x120:rate=25:duration=60",
        "-c:v", "mpeg4", "-y",    output};
    if (ignoreStandardInput)
        arguments.prepend("-nostdin");
    return arguments;
}

// Starts the long encode into output and waits for the encoder's first "time=" report;
// false when none came within 30 seconds.
bool startLongEncode(WinShellRunner& runner, const Reader& reader, const QString& output,
                     bool ignoreStandardInput = false)
{
    runner.Start(ffmpegProgram(), longEncode(output, ignoreStandardInput));
    return QTest::qWaitFor([&] { return reader.text().contains("time="); }, 30000);
}

} // namespace

class TestWinShellRunner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void probeThenEncodeWithTheRealEncoder();
    void programThatCannotStartCompletesOnce_data();
    void programThatCannotStartCompletesOnce();
    void endOfRunDecidesSuccess_data();
    void endOfRunDecidesSuccess();
    void characterCutBetweenPiecesComesOutWhole();
    void abandonedRunIsNeverReported();
    void stopAndWaitEndsTheEncoder_data();
    void stopAndWaitEndsTheEncoder();
    void noEncoderOutlivesTheRunner();
    void stopEndsTheEncodersOwnChildren_data();
    void stopEndsTheEncodersOwnChildren();
};

void TestWinShellRunner::init()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY2(childProcesses().isEmpty(), "a child process of an earlier test is still alive");
}

void TestWinShellRunner::probeThenEncodeWithTheRealEncoder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = makeClip(dir.path(), "clip.avi", 2, 320, 240, true);
    QVERIFY(!clip.isEmpty());

    WinShellRunner runner;
    Reader reader(&runner);
    ConsoleProgress progress;
    progress.StartFile();
    QObject::connect(&runner, &WinShellRunner::DataAvailable,
                     [&] { progress.ProbeText(reader.reads.value(reader.reads.size() - 1)); });

    runner.Start(ffmpegProgram(), ProbeArguments(clip));
    QVERIFY(runner.IsRunning());
    QTRY_COMPARE_WITH_TIMEOUT(reader.completed, 1, 30000);
    QVERIFY(!runner.IsRunning());
    QVERIFY2(reader.text().contains("Duration: 00:00:02."), qPrintable(reader.text()));
    QVERIFY(reader.text().contains("At least one output file must be specified"));
    QVERIFY2(!runner.Succeeded(), "ffmpeg exits 1 when no output is named");
    QVERIFY(reader.pieces >= 1);
    QVERIFY2(progress.Total() >= 2.0 && progress.Total() < 2.1, // audio priming adds a little
             qPrintable(QString::number(progress.Total())));

    // The encode run, read as the window reads it.
    reader.reads.clear();
    reader.pieces = 0;
    QObject::disconnect(&runner, &WinShellRunner::DataAvailable, nullptr, nullptr);
    QObject::connect(&runner, &WinShellRunner::DataAvailable, [&] {
        const QString text = runner.ReadAll();
        reader.reads << text;
        ++reader.pieces;
        progress.EncodeText(text);
    });
    progress.StartEncode();
    const QString output = OutputPathFor(clip, "mp4");
    runner.Start(ffmpegProgram(), EncodeArguments(clip, output, "mp4", 0));
    QTRY_COMPARE_WITH_TIMEOUT(reader.completed, 2, 60000);
    QVERIFY2(runner.Succeeded(), qPrintable(reader.text()));
    QVERIFY(reader.pieces >= 1);
    QVERIFY(QFileInfo(output).size() > 0);
    QVERIFY2(progress.Time() > 0.0 && progress.Bar() > 0 && progress.Bar() <= 100,
             qPrintable(QString("time %1, bar %2").arg(progress.Time()).arg(progress.Bar())));

    QTest::qWait(300);
    QCOMPARE(reader.completed, 2); // once per run
    QVERIFY(childProcesses().isEmpty());
}

void TestWinShellRunner::programThatCannotStartCompletesOnce_data()
{
    QTest::addColumn<QString>("program"); // relative to a temporary folder
    QTest::newRow("missing file") << "no-such-encoder";
    QTest::newRow("a folder") << ".";         // the temporary folder itself
    QTest::newRow("no program at all") << ""; // QProcess refuses this inside start()
}

void TestWinShellRunner::programThatCannotStartCompletesOnce()
{
    QFETCH(QString, program);
    QTemporaryDir dir;
    WinShellRunner runner;
    Reader reader(&runner);
    runner.Start(program.isEmpty() ? program : dir.filePath(program), ProbeArguments("/x.avi"));
    QCOMPARE(reader.completed, 0); // never from inside Start()
    QTRY_COMPARE(reader.completed, 1);
    QVERIFY(!runner.Succeeded());
    QVERIFY(!runner.IsRunning());
    QTest::qWait(300);
    QCOMPARE(reader.completed, 1);

    // The runner is usable again afterwards.
    runner.Start(ffmpegProgram(), {"-version"});
    QTRY_COMPARE(reader.completed, 2);
    QVERIFY(runner.Succeeded());
    QVERIFY(reader.text().startsWith("ffmpeg version"));
}

void TestWinShellRunner::endOfRunDecidesSuccess_data()
{
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QByteArray>("signalName");
    QTest::addColumn<bool>("succeeded");
    QTest::newRow("status 0") << 0 << QByteArray() << true;
    QTest::newRow("status 1") << 1 << QByteArray() << false;
    QTest::newRow("status 255") << 255 << QByteArray() << false;
    QTest::newRow("crash") << 0 << QByteArray("SEGV") << false;
}

void TestWinShellRunner::endOfRunDecidesSuccess()
{
    QFETCH(int, exitStatus);
    QFETCH(QByteArray, signalName);
    QFETCH(bool, succeeded);
    QTemporaryDir dir;
    FakeRun run;
    run.pieces = {"frame=1 time=00:00:01.00\r", "done\n"};
    run.exitStatus = exitStatus;
    run.signalName = signalName;
    const QString plan = writeFakePlan(dir.filePath("plan"), run);
    QVERIFY(!plan.isEmpty());

    WinShellRunner runner;
    Reader reader(&runner);
    runner.Start(fakeEncoderProgram(), {"--plan", plan});
    QTRY_COMPARE(reader.completed, 1);
    QCOMPARE(runner.Succeeded(), succeeded);
    QCOMPARE(reader.text(), QString("frame=1 time=00:00:01.00\rdone\n"));
    QTest::qWait(200);
    QCOMPARE(reader.completed, 1);
}

void TestWinShellRunner::characterCutBetweenPiecesComesOutWhole()
{
    QTemporaryDir dir;
    FakeRun run;
    // "é" (C3 A9) and "日" (E6 97 A5) cut between pieces.
    run.pieces = {"ab\xC3", "\xA9 \xE6\x97", "\xA5\xE6\x9C\xAC\n"};
    run.pauseMs = 300;
    const QString plan = writeFakePlan(dir.filePath("plan"), run);
    QVERIFY(!plan.isEmpty());

    WinShellRunner runner;
    Reader reader(&runner);
    runner.Start(fakeEncoderProgram(), {"--plan", plan});
    QTRY_COMPARE(reader.completed, 1);
    QCOMPARE(reader.text(), QString::fromUtf8("abé 日本\n"));
    QVERIFY2(reader.reads.size() >= 2, "the pieces arrived together: nothing was cut");
    for (const QString& read : reader.reads)
        QVERIFY2(!read.contains(QChar::ReplacementCharacter), qPrintable(read));
}

void TestWinShellRunner::abandonedRunIsNeverReported()
{
    QTemporaryDir dir;
    WinShellRunner runner;
    Reader reader(&runner);
    QVERIFY(startLongEncode(runner, reader, dir.filePath("long.mkv")));
    QCOMPARE(childProcesses("ffmpeg").size(), 1);

    runner.Abandon();
    QVERIFY(!runner.IsRunning());
    QVERIFY(childProcesses("ffmpeg").isEmpty());
    const int piecesAtAbandon = reader.pieces;
    QTest::qWait(400);
    QCOMPARE(reader.completed, 0);
    QCOMPARE(reader.pieces, piecesAtAbandon);

    // The next run is reported as usual, and only it.
    runner.Start(ffmpegProgram(), {"-version"});
    QTRY_COMPARE(reader.completed, 1);
    QVERIFY(runner.Succeeded());
    QTest::qWait(200);
    QCOMPARE(reader.completed, 1);
}

void TestWinShellRunner::stopAndWaitEndsTheEncoder_data()
{
    QTest::addColumn<bool>("ignoreStandardInput");
    QTest::addColumn<WinShellRunner::StopOutcome>("outcome");
    QTest::newRow("q on standard input") << false << WinShellRunner::StopOutcome::OnRequest;
    QTest::newRow("q ignored, terminated") << true << WinShellRunner::StopOutcome::Terminated;
}

void TestWinShellRunner::stopAndWaitEndsTheEncoder()
{
    QFETCH(bool, ignoreStandardInput);
    QFETCH(WinShellRunner::StopOutcome, outcome);
    QTemporaryDir dir;
    const QString output = dir.filePath("long.mkv");
    WinShellRunner runner;
    Reader reader(&runner);
    QCOMPARE(runner.StopAndWait(), WinShellRunner::StopOutcome::NothingRunning);

    QVERIFY(startLongEncode(runner, reader, output, ignoreStandardInput));
    QCOMPARE(runner.StopAndWait(300, 3000), outcome);
    QVERIFY(childProcesses().isEmpty());
    QVERIFY(!runner.IsRunning());
    QTest::qWait(300);
    QCOMPARE(reader.completed, 0);
    if (outcome == WinShellRunner::StopOutcome::OnRequest) {
        // Stopped on request, ffmpeg closes its output properly.
        const MediaInfo info = probeMedia(output);
        QVERIFY(info.valid);
        QCOMPARE(info.videoCodec, QString("mpeg4"));
    }
}

void TestWinShellRunner::noEncoderOutlivesTheRunner()
{
    QTemporaryDir dir;
    {
        WinShellRunner runner;
        Reader reader(&runner);
        QVERIFY(startLongEncode(runner, reader, dir.filePath("long.mkv")));
        QCOMPARE(childProcesses("ffmpeg").size(), 1);
    }
    QVERIFY(childProcesses().isEmpty());
}

void TestWinShellRunner::stopEndsTheEncodersOwnChildren_data()
{
    QTest::addColumn<bool>("abandon"); // a drop replacing the run, or a stop
    QTest::newRow("stopped") << false;
    QTest::newRow("abandoned") << true;
}

void TestWinShellRunner::stopEndsTheEncodersOwnChildren()
{
    QFETCH(bool, abandon);
    // An encoder behind a wrapper script that starts the real work as a child of its own and
    // ignores "q" (as a shell does).
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("child.pid");
    const QString wrapper = dir.filePath("ffmpeg");
    QFile script(wrapper);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nsleep 120 &\necho $! > '" + QFile::encodeName(pidFile) +
                 "'\nwait\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    WinShellRunner runner;
    runner.Start(wrapper, {});
    QTRY_VERIFY(QFileInfo(pidFile).size() > 0);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 child = file.readAll().trimmed().toLongLong();
    QVERIFY(child > 0 && processAlive(child));

    if (abandon)
        runner.Abandon();
    else
        runner.StopAndWait(300, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), 3000);
    QVERIFY(!runner.IsRunning());
}

QTEST_GUILESS_MAIN(TestWinShellRunner)
#include "TestWinShellRunner.moc"
