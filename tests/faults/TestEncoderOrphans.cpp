// The encoder never outlives the program, however the program ends. The program here is this
// test's own executable started again in a program mode: a runner encodes with the real
// ffmpeg, as the window's does, and the program then ends without any close step: killed
// outright, or through exit() from inside its event loop as the toolkit ends it when the X
// server goes away. The encoder must go with it, in a process group of its own meanwhile;
// after exit() the run's unfinished file must be gone too, but a run that had ended keeps
// its file.

#include "conversion/WinShellRunner.h"
#include "EncoderProcesses.h"
#include "TestMedia.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace tq;
using namespace tq::test;

namespace {

// The program's side. Modes:
//   hold   -- the long encode; waits to be killed
//   exit   -- the long encode; exit(1) from the event loop when "exit" comes on its input
//   ended  -- a one-second encode; exit(1) from the event loop once it has ended
// Prints "encoder <pid>" once the encoder is writing, and "ended <0|1>" at the end of a run.
int runProgram(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    QTextStream out(stdout);
    const QString source = mode == "ended" ? "testsrc2=size=160x120:rate=25:duration=1"
                                           : "testsrc2=size=160x120:rate=25:duration=60";
    QStringList arguments{"-f", "lavfi", "-i", source, "-c:v", "mpeg4", "-y", output};
    if (mode != "ended")
        arguments.prepend("-re"); // paced to real time: a minute unless ended

    WinShellRunner runner;
    QString text;
    bool told = false;
    QObject::connect(&runner, &WinShellRunner::DataAvailable, [&] {
        text += runner.ReadAll();
        if (told || !text.contains("time=") || mode == "ended")
            return;
        told = true;
        out << "encoder " << childProcesses("ffmpeg").value(0) << Qt::endl;
    });
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[16] = {};
        if (::read(0, line, sizeof line - 1) > 0 && qstrncmp(line, "exit", 4) == 0)
            std::exit(1);
    });
    QObject::connect(&runner, &WinShellRunner::Completed, [&] {
        out << "ended " << int(runner.Succeeded()) << Qt::endl;
        QTimer::singleShot(0, [] { std::exit(1); });
    });
    runner.Start(ffmpegProgram(), arguments);
    runner.RemoveOnExit(output);
    return QCoreApplication::exec();
}

// What the run's file must be once the program has ended.
enum class FileAfter
{
    AsLeft,  // a program killed outright cannot remove anything: not looked at
    Removed, // unfinished, and removed on the way out
    Complete // the run had ended: the file is the user's
};

// /proc/<pid>/stat's fields after the command name: state, parent, process group, ...
QList<QByteArray> processStat(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// pid names a process that has not ended (a zombie has ended).
bool running(qint64 pid)
{
    const QList<QByteArray> stat = processStat(pid);
    return stat.size() > 2 && stat[0] != "Z";
}

} // namespace

Q_DECLARE_METATYPE(FileAfter)

class TestEncoderOrphans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void programEnds_data();
    void programEnds();

private:
    qint64 m_encoder = 0;
};

void TestEncoderOrphans::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
}

void TestEncoderOrphans::cleanup()
{
    // An encoder that a failing case left behind must not run on.
    if (m_encoder > 0 && running(m_encoder))
        ::kill(pid_t(m_encoder), SIGKILL);
    m_encoder = 0;
}

void TestEncoderOrphans::programEnds_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<FileAfter>("file");
    QTest::newRow("killed outright during a run") << "hold" << FileAfter::AsLeft;
    QTest::newRow("exit() during a run") << "exit" << FileAfter::Removed;
    QTest::newRow("exit() after the run ended") << "ended" << FileAfter::Complete;
}

void TestEncoderOrphans::programEnds()
{
    QFETCH(QString, mode);
    QFETCH(FileAfter, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath("out.mkv");

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {"--program", mode, output});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    auto lineStartingWith = [&](const QByteArray& start) -> QByteArray {
        QByteArray seen;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            while (program.canReadLine()) {
                const QByteArray line = program.readLine().trimmed();
                if (line.startsWith(start))
                    return line.mid(start.size());
                seen += line + ' ';
            }
            if (!program.waitForReadyRead(1000) && program.state() == QProcess::NotRunning)
                break;
        }
        qWarning("expected a line starting with \"%s\", the program wrote: %s", start.constData(),
                 seen.constData());
        return QByteArray();
    };

    if (mode == "ended") {
        QCOMPARE(lineStartingWith("ended "), QByteArray("1"));
    } else {
        m_encoder = lineStartingWith("encoder ").toLongLong();
        QVERIFY(m_encoder > 0);
        QVERIFY(running(m_encoder));
        // A group of its own, not the program's: a signal to the program's group misses it.
        QCOMPARE(processStat(m_encoder).value(2).toLongLong(), m_encoder);
        QVERIFY(processStat(program.processId()).value(2).toLongLong() != m_encoder);
        if (mode == "hold") {
#ifndef Q_OS_LINUX
            QSKIP("only Linux kills a child when its parent dies");
#endif
            program.kill();
        } else {
            program.write("exit\n");
        }
    }
    QVERIFY(program.waitForFinished(30000));
    if (mode == "hold")
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    else
        QCOMPARE(program.exitCode(), 1);

    if (m_encoder > 0)
        QTRY_VERIFY2_WITH_TIMEOUT(!running(m_encoder), "the encoder outlived the program", 5000);
    if (file == FileAfter::Removed)
        QVERIFY2(!QFileInfo::exists(output), "the unfinished file was left");
    if (file == FileAfter::Complete)
        QCOMPARE(probeMedia(output).videoCodec, QString("mpeg4"));
}

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--program") == 0)
        return runProgram(argc, argv);
    QCoreApplication application(argc, argv);
    TestEncoderOrphans test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestEncoderOrphans.moc"
