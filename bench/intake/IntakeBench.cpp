// The intake of a large drop: a folder tree of 150,000 empty files, made in a temporary folder,
// walked three ways side by side in each round (their order turned round by round):
//
//   DropWalk        the walk on its own thread, its pieces received by the event loop of this
//                   (the interface) thread and gathered into one queue, as the window does;
//   find            `find <tree> -type f` run as a process, its output read by the event loop:
//                   the reference (it neither sorts nor looks at each file, and its output
//                   comes in 4 KiB blocks, so its first line arrives with the first ~60);
//   QueueFromDrop   the same walk made while the interface thread waits, as drops were taken
//                   before DropWalk.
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
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/DropIntake.h"
#include "conversion/DropWalk.h"

namespace {

using tq::DropWalk;
using tq::QueuedFile;

struct Sample
{
    double firstMs = 0, endMs = 0, cpuSeconds = 0, stallMs = 0, interfaceCpuMs = 0, memoryMb = 0;
    qsizetype files = 0;
};

struct Figures
{
    std::vector<double> firstMs, endMs, cpuSeconds, stallMs, interfaceCpuMs, memoryMb;

    void add(const Sample& sample)
    {
        firstMs.push_back(sample.firstMs);
        endMs.push_back(sample.endMs);
        cpuSeconds.push_back(sample.cpuSeconds);
        stallMs.push_back(sample.stallMs);
        interfaceCpuMs.push_back(sample.interfaceCpuMs);
        memoryMb.push_back(sample.memoryMb);
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The calling thread's CPU time in ms: its own work, whatever else the machine runs.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/<process>/status in kB ("VmRSS", "VmHWM"); 0 when there is none.
long statusKilobytes(const char* field, qint64 process = 0)
{
    QFile status(process ? QStringLiteral("/proc/%1/status").arg(process)
                         : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

bool g_peakResets = true;

// Gives freed memory back and starts the peak afresh; the resident size now.
long startMemoryPeak()
{
    ::malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    g_peakResets =
        g_peakResets && clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
    return statusKilobytes("VmRSS");
}

// The longest gap between the ticks of a 10 ms timer of this thread, the time from the last
// tick to stop() included: a thread that never comes back to its event loop shows its whole
// wait.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_cpuAtStart = threadCpuMs();
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Into sample: the longest gap, and the CPU time this thread used since start().
    void stop(Sample* sample)
    {
        tick();
        m_timer.stop();
        sample->stallMs = double(m_longest) / 1e6;
        sample->interfaceCpuMs = threadCpuMs() - m_cpuAtStart;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0;
    double m_cpuAtStart = 0;
};

Sample walkOnThread(const QString& tree)
{
    Sample sample;
    QList<QueuedFile> queue;
    StallWatch watch;
    const long residentBefore = startMemoryPeak();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    QEventLoop loop;
    {
        DropWalk walk;
        QObject::connect(&walk, &DropWalk::found, [&](const QList<QueuedFile>& files) {
            if (queue.isEmpty())
                sample.firstMs = double(clock.nsecsElapsed()) / 1e6;
            queue += files;
        });
        QObject::connect(&walk, &DropWalk::finished, [&] {
            sample.endMs = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        });
        watch.start();
        clock.start();
        walk.start({QUrl::fromLocalFile(tree)});
        loop.exec();
        watch.stop(&sample);
    }
    sample.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    sample.memoryMb = double(statusKilobytes("VmHWM") - residentBefore) / 1024;
    sample.files = queue.size();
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

Sample walkWithFind(const QString& tree)
{
    Sample sample;
    StallWatch watch;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    QEventLoop loop;
    QProcess find;
    find.setProgram(QStringLiteral("find"));
    find.setArguments({tree, QStringLiteral("-type"), QStringLiteral("f")});
    QByteArray output;
    // find's own peak: its VmHWM, read while it runs (the peak a child's rusage reports
    // starts from this process's size, which its fork copied).
    long findPeak = 0;
    qint64 peakReadAt = -1;
    QObject::connect(&find, &QProcess::readyReadStandardOutput, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (output.isEmpty())
            sample.firstMs = double(now) / 1e6;
        if (peakReadAt < 0 || now - peakReadAt > 2000000) {
            findPeak = std::max(findPeak, statusKilobytes("VmHWM", find.processId()));
            peakReadAt = now;
        }
        output += find.readAllStandardOutput();
    });
    QObject::connect(&find, &QProcess::finished, [&] {
        output += find.readAllStandardOutput();
        sample.endMs = double(clock.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    QObject::connect(&find, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    watch.start();
    clock.start();
    find.start();
    loop.exec();
    watch.stop(&sample);
    sample.cpuSeconds = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    sample.memoryMb = double(findPeak) / 1024;
    sample.files = output.count('\n');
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

bool makeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// files empty files under tree: "a000/b0/f000.avi" ... in folders of perFolder files, ten
// folders to a parent; with perFolder == files, all of them in tree itself.
bool makeTree(const QString& tree, int files, int perFolder)
{
    const QByteArray root = QFile::encodeName(tree);
    if (::mkdir(root.constData(), 0755) != 0)
        return false;
    if (perFolder >= files) {
        for (int file = 0; file < files; ++file)
            if (!makeFile(root + QByteArray("/f") + QByteArray::number(file) + ".avi"))
                return false;
        return true;
    }
    for (int made = 0, folder = 0; made < files; ++folder) {
        const QByteArray parent = root + "/a" + QByteArray::number(folder / 10);
        const QByteArray path = parent + "/b" + QByteArray::number(folder % 10);
        if ((folder % 10 == 0 && ::mkdir(parent.constData(), 0755) != 0) ||
            ::mkdir(path.constData(), 0755) != 0)
            return false;
        for (int file = 0; file < perFolder && made < files; ++file, ++made)
            if (!makeFile(path + "/f" + QByteArray::number(file) + ".avi"))
                return false;
    }
    return true;
}

void printRow(const char* name, const Figures& figures, const char* memoryNote)
{
    std::printf("  %-15s %10.1f %10.1f %8.2f %11.1f %12.1f %9.1f  %s\n", name,
                median(figures.firstMs), median(figures.endMs), median(figures.cpuSeconds),
                median(figures.stallMs), median(figures.interfaceCpuMs), median(figures.memoryMb),
                memoryNote);
}

bool benchTree(const char* shape, const QString& tree, int rounds, int files)
{
    enum Way
    {
        Thread,
        Find,
        Inline,
        Ways
    };
    const std::function<Sample(const QString&)> walks[Ways] = {walkOnThread, walkWithFind,
                                                               walkInline};
    Figures figures[Ways];
    std::vector<double> cancels;
    walkInline(tree); // a first read of the folders, outside the figures
    for (int round = 0; round < rounds; ++round) {
        for (int n = 0; n < Ways; ++n) {
            const int way = (round + n) % Ways;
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
