// The intake of a large drop: a folder tree of 150,000 empty files, made in a temporary folder,
// walked three ways side by side in each round (their order turned round by round):
//
//   DropWalk        the walk on its own thread, its pieces received by the event loop of this
//                   (the interface) thread and gathered into one queue, as the window does;
//   find            `find <tree> -type f` run as a process, its output read by the event loop:
//                   the reference (it neither sorts nor looks at each file, and its output
//                   comes in 4 KiB blocks, so its first line arrives with the first ~60);
//   QueueFromDrop   the same walk made while the interface thread waits, as drops were taken
//                   before DropWalk;
//   into the engine DropWalk's pieces given to the batch engine as the window gives them, with
//                   the real ffmpeg (from the PATH): "first" is then the first encoder run
//                   started, and the end, stall and CPU hold the engine's work meanwhile (each
//                   empty file of the tree fails its encoder run in turn).
//
// For each: the time to the first file received and to the end, the process's CPU time
// (find's own for find), the longest stall of the interface thread (a timer ticking every
// 10 ms meanwhile: its longest gap; 10 ms is no stall at all; on a loaded machine it also
// holds the turns other processes took), the interface thread's own CPU time over the walk
// (receiving the pieces; for QueueFromDrop, the whole walk) and the memory peak (VmHWM reset
// before each side, minus the resident size before it: what the walk and its queue add; for
// find, the find process's own VmHWM, read every 2 ms or so while it runs). Medians over the
// rounds, the ratios of DropWalk to find, and the time a cancel (Esc, closing the window) takes
// from the first piece received to the walk's thread gone. Two trees: "nested" (folders of 1,000
// files, ten to a parent folder) and "flat" (every file in one folder: no file is known before the
// whole folder has been read and sorted). The file system's cache is warm: the trees were just
// made.
//
//     bench_intake [rounds] [files]      (defaults 5 and 150000)

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/BatchEngine.h"
#include "conversion/DropIntake.h"
#include "conversion/DropWalk.h"
#include "conversion/WinShellRunner.h"
#include "IntakeMeasures.h"

namespace {

using namespace bench;
using tq::DropWalk;
using tq::QueuedFile;

// Walks tree with walk (its found() connected by the caller) until it has finished, the clock
// and the stall watch started with it; the end's time and the stall into sample.
void walkToEnd(DropWalk& walk, const QString& tree, QElapsedTimer& clock, StallWatch& watch,
               Sample* sample)
{
    QEventLoop loop;
    QObject::connect(&walk, &DropWalk::finished, [&] {
        sample->endMs = double(clock.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    watch.start();
    clock.start();
    walk.start({QUrl::fromLocalFile(tree)});
    loop.exec();
    watch.stop(sample);
}

Sample walkOnThread(const QString& tree)
{
    Sample sample;
    QList<QueuedFile> queue;
    StallWatch watch;
    const long residentBefore = startMemoryPeak();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    {
        DropWalk walk;
        QObject::connect(&walk, &DropWalk::found, [&](const QList<QueuedFile>& files) {
            if (queue.isEmpty())
                sample.firstMs = double(clock.nsecsElapsed()) / 1e6;
            queue += files;
        });
        walkToEnd(walk, tree, clock, watch, &sample);
    }
    sample.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    sample.memoryMb = double(statusKilobytes("VmHWM") - residentBefore) / 1024;
    sample.files = queue.size();
    return sample;
}

// The window's road: the walk's pieces given to the batch engine as they come (the first
// starts the batch, the next join it, the intake held open meanwhile), with the real encoder,
// so that the first file's run starts at once; the tree's empty files then fail one after
// another, each with its encoder run, while the walk goes on. "first" is the first encoder
// run started (its process running); the batch is stopped when the walk has ended.
QString g_encoder;

Sample walkIntoEngine(const QString& tree)
{
    Sample sample;
    StallWatch watch;
    const long residentBefore = startMemoryPeak();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    {
        tq::BatchEngine engine;
        engine.setEncoder(g_encoder);
        engine.setIntakeOpen(true);
        DropWalk walk;
        QObject::connect(&walk, &DropWalk::found, [&](const QList<QueuedFile>& files) {
            const bool first = !engine.running();
            engine.add(files, {});
            if (!first)
                return;
            const QList<QProcess*> runs = engine.runner()->findChildren<QProcess*>();
            if (!runs.isEmpty())
                QObject::connect(runs.last(), &QProcess::started, [&] {
                    if (sample.firstMs == 0)
                        sample.firstMs = double(clock.nsecsElapsed()) / 1e6;
                });
        });
        walkToEnd(walk, tree, clock, watch, &sample);
        sample.files = engine.queue().size();
        engine.abort();
    }
    sample.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    sample.memoryMb = double(statusKilobytes("VmHWM") - residentBefore) / 1024;
    return sample;
}

Sample walkInline(const QString& tree)
{
    Sample sample;
    StallWatch watch;
    const long residentBefore = startMemoryPeak();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    watch.start();
    clock.start();
    const QList<QueuedFile> queue = tq::QueueFromDrop({QUrl::fromLocalFile(tree)});
    sample.endMs = sample.firstMs = double(clock.nsecsElapsed()) / 1e6;
    watch.stop(&sample);
    sample.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    sample.memoryMb = double(statusKilobytes("VmHWM") - residentBefore) / 1024;
    sample.files = queue.size();
    return sample;
}

// From the first piece received to the walk's thread gone, cancelled as Esc or a close does.
double cancelMs(const QString& tree)
{
    auto walk = std::make_unique<DropWalk>();
    QEventLoop loop;
    QObject::connect(walk.get(), &DropWalk::found, &loop, &QEventLoop::quit);
    QObject::connect(walk.get(), &DropWalk::finished, &loop, &QEventLoop::quit);
    walk->start({QUrl::fromLocalFile(tree)});
    loop.exec();
    QElapsedTimer clock;
    clock.start();
    walk->cancel();
    walk.reset(); // waits for the thread
    return double(clock.nsecsElapsed()) / 1e6;
}

bool benchTree(const char* shape, const QString& tree, int rounds, int files)
{
    enum Way
    {
        Thread,
        Find,
        Inline,
        Engine,
        Ways
    };
    const std::function<Sample(const QString&)> walks[Ways] = {walkOnThread, walkWithFind,
                                                               walkInline, walkIntoEngine};
    const int ways = g_encoder.isEmpty() ? Engine : Ways;
    Figures figures[Ways];
    std::vector<double> cancels;
    walkInline(tree); // a first read of the folders, outside the figures
    for (int round = 0; round < rounds; ++round) {
        for (int n = 0; n < ways; ++n) {
            const int way = (round + n) % ways;
            const Sample sample = walks[way](tree);
            if (sample.files != files) {
                std::fprintf(stderr, "%s: way %d found %lld files, not %d\n", shape, way,
                             static_cast<long long>(sample.files), files);
                return false;
            }
            figures[way].add(sample);
        }
        cancels.push_back(cancelMs(tree));
    }
    const Figures& thread = figures[Thread];
    const Figures& find = figures[Find];
    std::printf("\n%s tree, %d files, medians of %d rounds\n", shape, files, rounds);
    std::printf("  %-15s %10s %10s %8s %11s %12s %9s\n", "", "first (ms)", "end (ms)", "CPU (s)",
                "stall (ms)", "UI CPU (ms)", "peak (MB)");
    printRow("DropWalk", thread, "added by the walk and its queue");
    printRow("find", find, "find's own peak");
    printRow("QueueFromDrop", figures[Inline], "added by the walk and its queue");
    if (ways == Ways) {
        const Figures& engine = figures[Engine];
        printRow("into the engine", engine, "added by the walk, queue and runs");
        std::printf("  into the engine / find: first encoder run / first file %.2f, end %.2f; "
                    "longest stall %.1f ms\n",
                    median(engine.firstMs) / median(find.firstMs),
                    median(engine.endMs) / median(find.endMs), median(engine.stallMs));
    }
    std::printf("  DropWalk / find: first file %.2f, end %.2f, CPU %.2f\n",
                median(thread.firstMs) / median(find.firstMs),
                median(thread.endMs) / median(find.endMs),
                median(thread.cpuSeconds) / median(find.cpuSeconds));
    std::printf("  DropWalk / QueueFromDrop: longest stall %.4f, interface thread's CPU %.4f\n",
                median(thread.stallMs) / median(figures[Inline].stallMs),
                median(thread.interfaceCpuMs) / median(figures[Inline].interfaceCpuMs));
    std::printf("  cancel after the first piece, to the thread gone: median %.2f ms, longest "
                "%.2f ms\n",
                median(cancels), *std::max_element(cancels.begin(), cancels.end()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int files = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 150000;
    g_encoder = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (g_encoder.isEmpty())
        std::printf("(no ffmpeg on the PATH: the walk into the batch engine is left out)\n");

    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    bool ok = true;
    for (const auto& [shape, perFolder] : {std::pair{"nested", 1000}, std::pair{"flat", files}}) {
        const QString tree = temporary.filePath(QString::fromLatin1(shape));
        QElapsedTimer making;
        making.start();
        if (!makeTree(tree, files, perFolder)) {
            std::fprintf(stderr, "could not make the %s tree in %s\n", shape,
                         qPrintable(temporary.path()));
            return 1;
        }
        std::printf("%s tree made in %.1f s\n", shape, double(making.elapsed()) / 1000);
        std::fflush(stdout);
        ok = benchTree(shape, tree, rounds, files) && ok;
        std::fflush(stdout);
        QDir(tree).removeRecursively();
    }
    if (!g_peakResets)
        std::printf("\n(the memory peak could not be reset: the figures are peaks since start)\n");
    return ok ? 0 : 1;
}
