// What the conversion window adds to the encoder's own work.
//
// (a) A batch of five clips (10 s, 1280x720, with audio) converted to MP4 by dropping them on
//     the real window (offscreen), against the same five encode runs started directly one
//     after another. The two are timed side by side in one run, alternating which goes first,
//     and the ratio of wall times is printed (target <= 1.03), with the CPU time of each side
//     (the process and its encoder runs). The window's side includes its probe runs, which the
//     direct runs do not make; a third side runs the same probe and encode runs directly, which
//     separates the window's own cost from that of the probe runs.
// (b) The console under a long encode run: this program, started by the window as its
//     encoder, prints 100,000 progress lines in ffmpeg-sized pieces (1 to 256 bytes each,
//     paced so that they arrive as pieces); every call of the batch engine's WinShell_DataAvailable
//     is timed. Prints the time per 1,000 lines at the start, half-way and at the end, the longest
//     single call (target under 16 ms, one frame) and the peak memory (VmHWM). Wall times on a busy
//     machine hold other processes' turns; the thread's CPU time beside them does not.
//
//     bench_overhead [rounds] [lines] [sets] [formats]
//         rounds and lines default to 2 and 100000 (0 rounds leaves out (a)); sets are the
//         batches of (a) as COUNTxSECONDS, comma-separated (default 5x10); formats are mp4,
//         prores0..prores3 and dv, comma-separated (default mp4). (a) runs each set to each
//         format.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextDocument>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "bench/ProgressText.h"
#include "conversion/BatchEngine.h"
#include "conversion/CommandBuilder.h"
#include "conversion/ConsoleProgress.h"
#include "conversion/main.h"
#include "settings/ResourcesFolder.h"
#include "TestMedia.h"

namespace {

using Clock = std::chrono::steady_clock;
using tq::bench::clockTime;
using tq::bench::progressLine;

const char* const EncoderLinesVariable = "TQ_BENCH_ENCODER_LINES";

// CPU seconds (user and system) used so far by this process, or by its ended children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds used so far by this process and its ended encoder runs together.
double cpuNow()
{
    return cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
}

// The calling thread's CPU time: what a call cost, whatever else ran on the machine.
Clock::duration threadCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct Cost
{
    double wall = 0, cpu = 0; // cpu: this process and its encoder runs together
    double own = 0;           // ... of which this process alone (the window, or the loop)

    Cost& operator+=(const Cost& other)
    {
        wall += other.wall;
        cpu += other.cpu;
        own += other.own;
        return *this;
    }
};

void writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += n;
    }
}

// The stand-in encoder of part (b): a probe run prints the duration; an encode run prints
// the progress lines in pieces.
int actAsEncoder(int argc, long long lines)
{
    if (argc <= 4) {
        writeAll("Input #0, avi, from 'long.avi':\n  Duration: " + clockTime(lines) +
                 ", start: 0.000000, bitrate: 2412 kb/s\n");
        return 1; // as ffmpeg ends a run without an output
    }
    QByteArray text;
    for (long long n = 1; n <= lines; ++n)
        text += progressLine(n);
    text += "\nvideo:1kB audio:1kB muxing overhead: 0.1%\n";
    tq::bench::forEachPiece(text, [](const QByteArray& piece) {
        writeAll(piece);
        std::this_thread::sleep_for(std::chrono::microseconds(150));
    });
    return 0;
}

void dropOn(tq::main& window, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    QMimeData data;
    data.setUrls(urls);
    QWidget* target = window.OutputField()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Runs the event loop until the window's batch has ended and the window has shown its end.
// Told by the engine, not found by polling: a poll's wake-ups would be counted as the window's.
void waitForBatchEnd(tq::main& window)
{
    QEventLoop loop;
    const auto ended = [&] {
        return !window.WinShell()->IsRunning() && !window.engine()->processing() &&
               window.nfo()->isVisible();
    };
    // Queued: the window's own handlers of the batch's end have run when it comes.
    QObject::connect(window.engine(), &tq::BatchEngine::batchEnded, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QObject::connect(window.engine(), &tq::BatchEngine::batchStopped, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    // And a slow look, should the window show its end after the engine's word.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(250);
    while (!ended())
        loop.exec();
}

tq::main& freshWindow(const QString& encoder)
{
    tq::main::destroyInstance();
    tq::main& window = tq::main::instance({false, encoder});
    window.show();
    return window;
}

// A batch's target: the format and, for ProRes, its level.
struct Target
{
    QString mode = QStringLiteral("mp4");
    int level = 0;
    QString name() const
    {
        return mode == QLatin1String("apple") ? QStringLiteral("ProRes %1").arg(level)
               : mode == QLatin1String("dv")  ? QStringLiteral("DV")
                                              : QStringLiteral("MP4");
    }
};

Cost throughWindow(const QStringList& clips, const Target& target)
{
    tq::main& window = freshWindow(tq::test::ffmpegProgram());
    // The format as the user chooses it; the ProRes level as the options dialog leaves it.
    if (target.mode == QLatin1String("apple"))
        window.Rad2()->click();
    else if (target.mode == QLatin1String("dv"))
        window.Rad3()->click();
    window.level = target.level;
    const double cpu = cpuNow(), own = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    dropOn(window, clips);
    waitForBatchEnd(window);
    const Cost cost{timer.nsecsElapsed() / 1e9, cpuNow() - cpu, cpuSeconds(RUSAGE_SELF) - own};
    if (window.failedInBatch() != 0)
        std::printf("  (the window's batch had %d failures)\n", window.failedInBatch());
    tq::main::destroyInstance();
    return cost;
}

QString runOf(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tq::test::ffmpegProgram(), arguments);
    process.waitForFinished(-1);
    const QString text = QString::fromUtf8(process.readAll());
    if (arguments.size() > 3 &&
        (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
        std::printf("  (a direct run failed)\n");
    return text;
}

// Each clip's encode arguments, made as the batch makes them from its probe run's text.
QList<QStringList> encodeArgumentsFor(const QStringList& clips, const Target& target)
{
    QList<QStringList> all;
    for (const QString& clip : clips) {
        tq::ConsoleProgress progress;
        progress.StartFile();
        progress.ProbeText(runOf(tq::ProbeArguments(clip)));
        progress.StartEncode();
        all << tq::EncodeArguments(clip, tq::OutputPathFor(clip, target.mode), target.mode,
                                   target.level, progress.Picture());
    }
    return all;
}

// The encode runs started directly one after another; with probes, each preceded by the same
// probe run the window makes, so that the two runs per file are compared like for like.
Cost direct(const QStringList& clips, const QList<QStringList>& encodes, bool withProbes)
{
    const double cpu = cpuNow(), own = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (withProbes)
            runOf(tq::ProbeArguments(clips.at(i)));
        runOf(encodes.at(i));
    }
    return {timer.nsecsElapsed() / 1e9, cpuNow() - cpu, cpuSeconds(RUSAGE_SELF) - own};
}

long vmHwmKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void overheadOfTheWindow(const QString& folder, int rounds, int count, int seconds,
                         const Target& target)
{
    std::printf("(a) %d clips, %d s 1280x720 with audio, to %s\n", count, seconds,
                qPrintable(target.name()));
    const QString set = QDir(folder).filePath(QStringLiteral("%1x%2").arg(count).arg(seconds));
    QDir().mkpath(set);
    QStringList clips;
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("clip%1.avi").arg(i);
        const QString clip = QFileInfo::exists(QDir(set).filePath(name))
                                 ? QDir(set).filePath(name)
                                 : tq::test::makeClip(set, name, seconds, 1280, 720, true);
        if (clip.isEmpty()) {
            std::printf("  could not make the clips\n");
            return;
        }
        clips << clip;
    }
    const QList<QStringList> encodes = encodeArgumentsFor(clips, target);
    Cost window, plain, probed;
    std::vector<double> ratios, probedRatios;
    for (int round = 0; round < rounds; ++round) {
        // The window and the encodes by hand always run next to each other, so that the
        // machine's pace, which drifts from minute to minute, weighs the same on both; which of
        // them goes first alternates from round to round, with the probe and encode runs by
        // hand on the other side of the encodes by hand: window, hand, hand with probes; then
        // hand with probes, hand, window.
        Cost w, d, p;
        for (int side = 0; side < 3; ++side) {
            switch (round % 2 == 0 ? side : 2 - side) {
            case 0:
                w = throughWindow(clips, target);
                break;
            case 1:
                d = direct(clips, encodes, false);
                break;
            default:
                p = direct(clips, encodes, true);
                break;
            }
        }
        std::printf("  round %d: window %.2f s, direct %.2f s, ratio %.3f (CPU %.2f s / %.2f s, "
                    "ratio %.3f); direct with probe runs %.2f s, window against it %.3f\n",
                    round + 1, w.wall, d.wall, w.wall / d.wall, w.cpu, d.cpu, w.cpu / d.cpu, p.wall,
                    w.wall / p.wall);
        ratios.push_back(w.wall / d.wall);
        probedRatios.push_back(p.wall / d.wall);
        window += w;
        plain += d;
        probed += p;
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(probedRatios.begin(), probedRatios.end());
    std::printf("  all rounds: window %.2f s, direct %.2f s, ratio %.3f (target <= 1.03); median "
                "round %.3f\n",
                window.wall, plain.wall, window.wall / plain.wall, ratios[ratios.size() / 2]);
    std::printf("  CPU time, window with its encoder runs against the direct runs: %.2f s / "
                "%.2f s, ratio %.3f; the window's process alone %.1f ms a file (the loop that "
                "runs the encodes by hand %.1f ms)\n",
                window.cpu, plain.cpu, window.cpu / plain.cpu, window.own * 1000 / count / rounds,
                plain.own * 1000 / count / rounds);
    std::printf("  the same probe and encode runs started directly: %.2f s (CPU %.2f s); the "
                "window against them %.3f (CPU %.3f), the probe runs alone add %.3f\n",
                probed.wall, probed.cpu, window.wall / probed.wall, window.cpu / probed.cpu,
                probed.wall / plain.wall);
    std::printf("  median rounds, %d clips %d s to %s: window / encodes by hand %.3f, probe and "
                "encode runs by hand / encodes by hand %.3f\n",
                count, seconds, qPrintable(target.name()), ratios[ratios.size() / 2],
                probedRatios[probedRatios.size() / 2]);
}

void consoleUnderALongRun(const QString& folder, int lines)
{
    std::printf("(b) the console under %d progress lines\n", lines);
    const QString source = QDir(folder).filePath(QStringLiteral("long.avi"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.close();
    qputenv(EncoderLinesVariable, QByteArray::number(lines));
    tq::main& window = freshWindow(QCoreApplication::applicationFilePath());
    const long hwmBefore = vmHwmKb();

    // Every call of the handler is timed: the window's own connection is replaced by one
    // that calls the same handler between two clock readings.
    QObject::disconnect(window.WinShell(), &tq::WinShellRunner::DataAvailable, window.engine(),
                        nullptr);
    struct Call
    {
        Clock::duration took; // wall time
        Clock::duration cpu;  // this thread's CPU time
        long long lineAfter;
    };
    std::vector<Call> calls;
    calls.reserve(std::size_t(lines) * 2);
    QObject::connect(window.WinShell(), &tq::WinShellRunner::DataAvailable, &window, [&] {
        const Clock::duration cpuStart = threadCpuTime();
        const Clock::time_point start = Clock::now();
        window.engine()->WinShell_DataAvailable();
        const Clock::duration took = Clock::now() - start;
        calls.push_back({took, threadCpuTime() - cpuStart,
                         std::llround(window.engine()->progress().Time() / 0.04)});
    });

    QElapsedTimer timer;
    timer.start();
    dropOn(window, {source});
    waitForBatchEnd(window);
    const double seconds = timer.nsecsElapsed() / 1e9;

    struct Span
    {
        Clock::duration wall{}, cpu{};
        long long lines = 0;
    };
    // The console keeps its newest 2,000 lines: from then on every line added drops the oldest.
    // The middle span is taken once that has gone on for a while.
    Span first, middle, last;
    const long long middleStart = lines / 2 - 1000;
    Clock::duration longest{}, longestCpu{};
    long long previous = 0;
    for (const Call& call : calls) {
        longest = std::max(longest, call.took);
        longestCpu = std::max(longestCpu, call.cpu);
        Span* span = call.lineAfter <= 1000                                            ? &first
                     : previous >= middleStart && call.lineAfter <= middleStart + 1000 ? &middle
                     : previous >= lines - 1000                                        ? &last
                                                                                       : nullptr;
        if (span) {
            span->wall += call.took;
            span->cpu += call.cpu;
            span->lines += call.lineAfter - previous;
        }
        previous = call.lineAfter;
    }
    const auto us = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };
    const auto per1000 = [&](Clock::duration d, const Span& span) {
        return span.lines ? us(d) * 1000.0 / double(span.lines) : 0.0;
    };
    std::vector<Clock::duration> each;
    for (const Call& call : calls)
        each.push_back(call.took);
    std::sort(each.begin(), each.end());
    std::printf("  %zu calls in %.1f s, status \"%s\", %d blocks kept, %d failed\n", calls.size(),
                seconds, window.nfo()->text().toUtf8().constData(),
                window.OutputField()->document()->blockCount(), window.failedInBatch());
    std::printf("  first 1,000 lines: %.0f us per 1,000 lines (CPU %.0f us)\n",
                per1000(first.wall, first), per1000(first.cpu, first));
    std::printf("  lines %lld-%lld: %.0f us per 1,000 lines (CPU %.0f us), the console full\n",
                middleStart + 1, middleStart + 1000, per1000(middle.wall, middle),
                per1000(middle.cpu, middle));
    std::printf("  last 1,000 lines:  %.0f us per 1,000 lines (CPU %.0f us); against the first "
                "%.2f (CPU %.2f), against lines %lld-%lld %.2f (CPU %.2f)\n",
                per1000(last.wall, last), per1000(last.cpu, last),
                per1000(last.wall, last) / per1000(first.wall, first),
                per1000(last.cpu, last) / per1000(first.cpu, first), middleStart + 1,
                middleStart + 1000, per1000(last.wall, last) / per1000(middle.wall, middle),
                per1000(last.cpu, last) / per1000(middle.cpu, middle));
    std::printf("  longest call:      %.0f us (one frame is 16,000 us), CPU %.0f us; median %.0f "
                "us, 99.9th percentile %.0f us\n",
                us(longest), us(longestCpu), us(each[each.size() / 2]),
                us(each[std::size_t(0.999 * double(each.size() - 1))]));
    std::printf("  peak memory:       VmHWM %ld kB (%ld kB before the run)\n", vmHwmKb(),
                hwmBefore);
    tq::main::destroyInstance();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(EncoderLinesVariable))
        return actAsEncoder(argc, qEnvironmentVariableIntValue(EncoderLinesVariable));

    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("TQ_FFMPEG"))
        qputenv("TQ_FFMPEG", TQ_FFMPEG_AT_CONFIGURE);
    if (!qEnvironmentVariableIsSet("TQ_FFPROBE"))
        qputenv("TQ_FFPROBE", TQ_FFPROBE_AT_CONFIGURE);
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(0, std::atoi(argv[1])) : 2;
    // 0 lines leaves out (b).
    const int lines =
        argc > 2 ? (std::atoi(argv[2]) <= 0 ? 0 : std::max(2000, std::atoi(argv[2]))) : 100000;

    QTemporaryDir folder;
    QTemporaryDir resources;
    if (!folder.isValid() || !resources.isValid())
        return 1;
    tq::SetResourcesFolderOverride(resources.path());

    const QStringList sets =
        QString::fromLocal8Bit(argc > 3 ? argv[3] : "5x10").split(',', Qt::SkipEmptyParts);
    const QStringList formats =
        QString::fromLocal8Bit(argc > 4 ? argv[4] : "mp4").split(',', Qt::SkipEmptyParts);
    if (rounds > 0 && !qEnvironmentVariable("TQ_FFMPEG").isEmpty()) {
        for (const QString& set : sets) {
            const QStringList shape = set.split('x');
            const int count = shape.value(0).toInt(), seconds = shape.value(1).toInt();
            if (count <= 0 || seconds <= 0) {
                std::fprintf(stderr, "bench_overhead: a set is COUNTxSECONDS, not %s\n",
                             qPrintable(set));
                return 2;
            }
            for (const QString& format : formats) {
                Target target;
                if (format.startsWith(QLatin1String("prores"))) {
                    target.mode = QStringLiteral("apple");
                    target.level = format.mid(6).toInt();
                } else if (format == QLatin1String("dv")) {
                    target.mode = QStringLiteral("dv");
                } else if (format != QLatin1String("mp4")) {
                    std::fprintf(stderr, "bench_overhead: no format %s\n", qPrintable(format));
                    return 2;
                }
                overheadOfTheWindow(folder.path(), rounds, count, seconds, target);
            }
        }
    } else {
        std::printf("(a) left out\n");
    }
    if (lines <= 0)
        return 0;
    consoleUnderALongRun(folder.path(), lines);
    return 0;
}
