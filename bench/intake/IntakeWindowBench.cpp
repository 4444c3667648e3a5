// The intake of a large drop into the conversion window itself: a folder tree of 150,000 empty
// files (folders of 1,000, ten to a parent) opened in the real window (the road of a drop and
// of Ctrl+O), with the real ffmpeg from the PATH, beside `find <tree> -type f` read by the
// event loop, in turns, round by round.
//
// For the window: the time to its batch's first file started (its encoder run is started in
// the same call), to the walk's end with every file in the window's queue, the longest stall
// of the interface thread meanwhile (a 10 ms timer's longest gap), the interface thread's CPU
// time and the memory the drop adds (VmHWM reset before it). The tree's empty files each fail
// their encoder run in turn meanwhile, as a folder of files that are no video would; the
// batch is stopped (Esc) once the walk has ended. Medians over the rounds, and the ratios to
// find (first file, end).
//
//     bench_intake_window [rounds] [files]      (defaults 5 and 150000)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "IntakeMeasures.h"

#include "conversion/BatchEngine.h"
#include "conversion/main.h"
#include "settings/ResourcesFolder.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace bench;

namespace {

Sample dropIntoWindow(tq::main& window, const QString& tree, int files)
{
    Sample sample;
    StallWatch watch;
    const long residentBefore = startMemoryPeak();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    QEventLoop loop;
    const QMetaObject::Connection started =
        QObject::connect(window.engine(), &tq::BatchEngine::fileStarted, [&](int index, int) {
            if (index == 0)
                sample.firstMs = double(clock.nsecsElapsed()) / 1e6;
        });
    QTimer poll; // the walk's end: the intake idle and every file in the window's queue
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.intakeBusy() && window.droplst()->count() >= files) {
            sample.endMs = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    watch.start();
    clock.start();
    poll.start();
    window.OpenFiles({QUrl::fromLocalFile(tree)});
    loop.exec();
    watch.stop(&sample);
    QObject::disconnect(started);
    sample.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    sample.memoryMb = double(statusKilobytes("VmHWM") - residentBefore) / 1024;
    sample.files = window.droplst()->count();
    window.stopBatch();
    while (window.batchRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return sample;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int files = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 150000;
    const QString encoder = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (encoder.isEmpty()) {
        std::fprintf(stderr, "no ffmpeg on the PATH\n");
        return 1;
    }
    QTemporaryDir temporary;
    const QString resources = temporary.filePath(QStringLiteral("Resources"));
    const QString tree = temporary.filePath(QStringLiteral("tree"));
    if (!temporary.isValid() || !QDir().mkpath(resources) || !makeTree(tree, files, 1000)) {
        std::fprintf(stderr, "could not make the tree in a temporary folder\n");
        return 1;
    }
    tq::SetResourcesFolderOverride(resources); // the window's settings go there
    tq::main& window = tq::main::instance({false, encoder});
    window.show();
    QCoreApplication::processEvents();

    Figures windowFigures, findFigures;
    walkWithFind(tree); // a first read of the folders, outside the figures
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        for (int n = 0; n < 2; ++n) {
            if ((round + n) % 2 == 0) {
                const Sample sample = dropIntoWindow(window, tree, files);
                ok = ok && sample.files == files;
                windowFigures.add(sample);
            } else {
                findFigures.add(walkWithFind(tree));
            }
        }
    }
    tq::main::destroyInstance();
    tq::SetResourcesFolderOverride({});
    if (!ok) {
        std::fprintf(stderr, "the window did not queue the %d files\n", files);
        return 1;
    }
    std::printf("nested tree, %d files, into the window, medians of %d rounds\n", files, rounds);
    std::printf("  %-15s %10s %10s %8s %11s %12s %9s\n", "", "first (ms)", "end (ms)", "CPU (s)",
                "stall (ms)", "UI CPU (ms)", "peak (MB)");
    printRow("window", windowFigures, "added by the drop (queue, list, console, runs)");
    printRow("find", findFigures, "find's own peak");
    std::printf("  window / find: first file %.2f, end %.2f; the window's longest stall %.1f ms\n",
                median(windowFigures.firstMs) / median(findFigures.firstMs),
                median(windowFigures.endMs) / median(findFigures.endMs),
                median(windowFigures.stallMs));
    if (!g_peakResets)
        std::printf("(the memory peak could not be reset: the figures are peaks since start)\n");
    return 0;
}
