#pragma once

// What the intake benchmarks measure, shared by bench_intake (the walk, find, the engine) and
// bench_intake_window (the conversion window): a tree of empty files, the longest stall of the
// interface thread, CPU times, memory peaks, find as the reference, medians.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace bench {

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

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The calling thread's CPU time in ms: its own work, whatever else the machine runs.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/<process>/status in kB ("VmRSS", "VmHWM"); 0 when there is none.
inline long statusKilobytes(const char* field, qint64 process = 0)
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

inline bool g_peakResets = true;

// Gives freed memory back and starts the peak afresh; the resident size now.
inline long startMemoryPeak()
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

inline Sample walkWithFind(const QString& tree)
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

inline bool makeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// files empty files under tree: "a000/b0/f000.avi" ... in folders of perFolder files, ten
// folders to a parent; with perFolder == files, all of them in tree itself.
inline bool makeTree(const QString& tree, int files, int perFolder)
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

inline void printRow(const char* name, const Figures& figures, const char* memoryNote)
{
    std::printf("  %-15s %10.1f %10.1f %8.2f %11.1f %12.1f %9.1f  %s\n", name,
                median(figures.firstMs), median(figures.endMs), median(figures.cpuSeconds),
                median(figures.stallMs), median(figures.interfaceCpuMs), median(figures.memoryMb),
                memoryNote);
}

} // namespace bench
