// Reading a settings file as the conversion window reads main.ini as it opens (the record, its
// decryption and the four options it takes), for a normal record and for three files that no
// build writes, each of 100 MB by default: random bytes, hexadecimal text, and a good record
// padded out by one long option. The cases' repetitions are interleaved at random, so that a
// busy machine slows them alike. Per case: the median time, the memory the read took on top of
// what the process held (VmHWM, reset before each read), whether the record was taken, and
// the time and memory beside the normal record's.
//
//     bench_settings [MB] [repetitions]       (default 100 MB, 7 repetitions)

#include "settings/INIrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The options the window saves, in its order.
void addWindowOptions(tq::INIrecord& store)
{
    store.INIoptionOut(QStringLiteral("top"), qint32(202));
    store.INIoptionOut(QStringLiteral("left"), qint32(301));
    store.INIoptionOut(QStringLiteral("newdest"), true);
    store.INIoptionOut(QStringLiteral("lchem"),
                       QStringLiteral("/home/anne/Vid\u00e9os/Converties"));
}

const QByteArray WindowControls = "Rad1:0#lbenc:RW5jb2RpbmcgZm9ybWF0IDo=#Rad2:1#Rad3:0";

QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Peak resident memory in KiB, or -1.
long VmHwmKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Gives freed memory back and brings the peak down to what the process holds now (Linux: "5"
// to clear_refs), so that each read's peak is its own.
void ResetVmHwm()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Result
{
    double ms = 0;
    long peakKiB = 0;
    bool taken = false;
};

// The window's read: the record, then the options it takes when there is one.
Result ReadAsTheWindow(const QString& path)
{
    ResetVmHwm();
    const long before = VmHwmKiB();
    const Clock::time_point start = Clock::now();
    tq::INIrecord store;
    store.isCrypted = true;
    const bool taken = store.ReadRecord(QStringLiteral("main"), path).has_value();
    if (taken) {
        for (const char* name : {"left", "top", "newdest", "lchem"})
            store.INIoptionIN(store.INIOption, QString::fromLatin1(name));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return {ms, VmHwmKiB() - before, taken};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 7;
    const qsizetype size = megabytes * 1024 * 1024;
    QTemporaryDir dir;
    if (!dir.isValid() || megabytes < 1 || repetitions < 1) {
        std::fprintf(stderr, "usage: bench_settings [MB] [repetitions]\n");
        return 2;
    }

    // The cases' files, each written by the store where the store can write it.
    std::vector<std::pair<std::string, QString>> cases;
    const auto file = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    {
        tq::INIrecord store;
        store.isCrypted = true;
        addWindowOptions(store);
        store.WriteRecord(QStringLiteral("main"), WindowControls, file("normal.ini"));
        cases.emplace_back("normal record", file("normal.ini"));
    }
    if (!WriteBytes(file("random.ini"), RandomBytes(size, 1)))
        return 1;
    cases.emplace_back("random bytes", file("random.ini"));
    if (!WriteBytes(file("hex.ini"), RandomBytes(size / 2, 2).toHex()))
        return 1;
    cases.emplace_back("hexadecimal text", file("hex.ini"));
    {
        // One more option whose Base64 takes the file to the size.
        tq::INIrecord store;
        store.isCrypted = true;
        addWindowOptions(store);
        store.INIoptionOut(QStringLiteral("pad"), QString(size / 4 * 3, QLatin1Char('A')));
        store.WriteRecord(QStringLiteral("main"), WindowControls, file("padded.ini"));
        cases.emplace_back("padded good record", file("padded.ini"));
    }

    std::vector<int> order;
    for (int r = 0; r < repetitions; ++r)
        for (int c = 0; c < int(cases.size()); ++c)
            order.push_back(c);
    std::shuffle(order.begin(), order.end(), std::mt19937(20261214));
    std::map<int, std::vector<Result>> results;
    for (int c : order)
        results[c].push_back(ReadAsTheWindow(cases[c].second));

    const auto median = [](std::vector<Result> runs) {
        std::sort(runs.begin(), runs.end(),
                  [](const Result& a, const Result& b) { return a.ms < b.ms; });
        Result m = runs[runs.size() / 2];
        for (const Result& r : runs)
            m.peakKiB = std::max(m.peakKiB, r.peakKiB);
        return m;
    };
    const Result normal = median(results[0]);
    std::printf("\n%-20s %11s %12s %10s %10s %12s %7s\n", "case", "file bytes", "median ms",
                "x normal", "peak MiB", "peak x normal", "taken");
    for (int c = 0; c < int(cases.size()); ++c) {
        const Result m = median(results[c]);
        const long long fileBytes = QFileInfo(cases[c].second).size();
        // A read that took no measurable memory counts as 4 KiB (one page) in the ratio.
        const double peakRatio =
            double(std::max(m.peakKiB, 4L)) / double(std::max(normal.peakKiB, 4L));
        std::printf("%-20s %11lld %12.3f %10.2f %10.2f %12.2f %7s\n", cases[c].first.c_str(),
                    fileBytes, m.ms, m.ms / normal.ms, double(m.peakKiB) / 1024, peakRatio,
                    m.taken ? "yes" : "no");
    }
    return 0;
}
