// The console view under a long encode: 20 MiB of encoder text (the same progress lines in
// every case) delivered in pieces of 4 KiB to 64 KiB, as QProcess hands a fast encoder's output
// to the window. Each piece is decoded, appended to a shown ConsoleTextArea and read for
// progress, as WinShell_DataAvailable does, and the event loop then runs once so that the view
// is laid out and painted as on screen. Side by side, in random order:
//
//   line feeds        every line ended by "\n" (the reference)
//   carriage returns  every line ended by "\r", as ffmpeg ends its progress lines
//   no line break     the same bytes with a space where the line breaks were: one line
//
// Per case: the wall time of the whole text (Google Benchmark's Time), the median and the
// longest handler call (the longest also in this thread's CPU time, which other processes on a
// busy machine do not lengthen), the longest frame (handler plus the event loop's turn after it;
// one frame is 16 ms), the characters the console holds at the end, and the memory the case took on
// top of what the process held before it (VmHWM, reset before each run after giving freed memory
// back). The summary puts each case beside the reference.
//
//     bench_console_view [MiB] [Google Benchmark flags]       (default 20 MiB)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTextDocument>

#include "bench/ProgressText.h"
#include "conversion/ConsoleProgress.h"
#include "conversion/ConsoleTextArea.h"

namespace {

using Clock = std::chrono::steady_clock;

qsizetype g_textBytes = qsizetype(20) << 20;

struct Case
{
    const char* name;
    char lineEnd;
};

const Case Cases[] = {
    {"line feeds", '\n'},
    {"carriage returns", '\r'},
    {"no line break", ' '},
};
const char* const Reference = Cases[0].name;

// Progress lines up to g_textBytes, each ended by lineEnd.
QByteArray EncoderText(char lineEnd)
{
    QByteArray text;
    text.reserve(g_textBytes + 256);
    for (long long n = 1; text.size() < g_textBytes; ++n) {
        text += tq::bench::progressLine(n);
        text.back() = lineEnd;
    }
    text.truncate(g_textBytes);
    return text;
}

// Peak resident memory in kB, or -1.
long VmHwmKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Gives the memory freed by earlier cases back to the system and brings the peak down to what
// the process holds now (Linux: "5" to clear_refs), so that each case's peak is its own.
void ResetVmHwm()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// This thread's CPU time in ms: a busy machine's other processes do not count in it.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void ConsoleUnderText(benchmark::State& state, char lineEnd)
{
    const QByteArray text = EncoderText(lineEnd);
    Clock::duration longestCall{}, longestFrame{};
    std::vector<Clock::duration> calls;
    double longestCallCpuMs = 0;
    long peakKb = 0;
    int characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetVmHwm();
        const long before = VmHwmKb();
        auto* console = new tq::ConsoleTextArea(nullptr);
        console->resize(506, 158);
        console->show();
        QCoreApplication::processEvents();
        tq::ConsoleProgress progress;
        progress.StartFile();
        progress.ProbeText(QStringLiteral("  Duration: 02:00:00.00, start: 0.000000\n"));
        progress.StartEncode();
        QStringDecoder decoder(QStringDecoder::Utf8);
        QRandomGenerator sizes(20261213);
        state.ResumeTiming();

        for (qsizetype at = 0; at < text.size();) {
            const qsizetype size =
                std::min<qsizetype>(sizes.bounded(4096, 65537), text.size() - at);
            const Clock::time_point start = Clock::now();
            const double startCpu = ThreadCpuMs();
            const QString piece = decoder.decode(QByteArrayView(text).sliced(at, size));
            console->appendText(piece);
            progress.EncodeText(piece);
            const Clock::time_point handled = Clock::now();
            longestCallCpuMs = std::max(longestCallCpuMs, ThreadCpuMs() - startCpu);
            QCoreApplication::processEvents();
            const Clock::time_point shown = Clock::now();
            longestCall = std::max(longestCall, handled - start);
            calls.push_back(handled - start);
            longestFrame = std::max(longestFrame, shown - start);
            at += size;
        }

        state.PauseTiming();
        peakKb = std::max(peakKb, VmHwmKb() - before);
        characters = console->document()->characterCount();
        delete console;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    std::sort(calls.begin(), calls.end());
    state.counters["median_call_ms"] = Ms(calls[calls.size() / 2]);
    state.counters["longest_call_ms"] = Ms(longestCall);
    state.counters["longest_call_cpu_ms"] = longestCallCpuMs;
    state.counters["longest_frame_ms"] = Ms(longestFrame);
    state.counters["characters"] = characters;
    state.counters["peak_MiB"] = double(peakKb) / 1024;
    state.SetBytesProcessed(state.iterations() * text.size());
}

// Passes everything on to the console and keeps, per case, the median time and the worst
// of the other figures over the repetitions.
class Collector : public benchmark::ConsoleReporter
{
public:
    struct Figures
    {
        double ms = 0, medianCall = 0, longestCall = 0, longestCallCpu = 0, longestFrame = 0,
               characters = 0, peakMiB = 0;
        std::vector<double> times;
    };

    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            Figures& f = figures[run.run_name.function_name];
            f.times.push_back(run.GetAdjustedRealTime());
            const auto counter = [&](const char* name) {
                const auto it = run.counters.find(name);
                return it == run.counters.end() ? 0.0 : double(it->second);
            };
            f.medianCall = std::max(f.medianCall, counter("median_call_ms"));
            f.longestCall = std::max(f.longestCall, counter("longest_call_ms"));
            f.longestCallCpu = std::max(f.longestCallCpu, counter("longest_call_cpu_ms"));
            f.longestFrame = std::max(f.longestFrame, counter("longest_frame_ms"));
            f.characters = std::max(f.characters, counter("characters"));
            f.peakMiB = std::max(f.peakMiB, counter("peak_MiB"));
        }
        ConsoleReporter::ReportRuns(reports);
    }

    std::map<std::string, Figures> figures;
};

void PrintSummary(Collector& collector)
{
    for (auto& [name, f] : collector.figures) {
        std::sort(f.times.begin(), f.times.end());
        f.ms = f.times[f.times.size() / 2];
    }
    const auto reference = collector.figures.find(Reference);
    std::printf("\n%.0f MiB in 4-64 KiB pieces; worst over the repetitions, median total\n",
                double(g_textBytes) / (1 << 20));
    std::printf("%-18s %10s %8s %12s %14s %10s %15s %11s %9s\n", "console", "total ms", "ratio",
                "median call", "longest call", "(CPU)", "longest frame", "characters", "peak MiB");
    for (const Case& c : Cases) {
        const auto it = collector.figures.find(c.name);
        if (it == collector.figures.end())
            continue;
        const Collector::Figures& f = it->second;
        char ratio[16] = "-";
        if (reference != collector.figures.end())
            std::snprintf(ratio, sizeof ratio, "%.2f", f.ms / reference->second.ms);
        std::printf("%-18s %10.0f %8s %9.2f ms %11.2f ms %7.2f ms %12.2f ms %11.0f %9.1f%s\n",
                    c.name, f.ms, ratio, f.medianCall, f.longestCall, f.longestCallCpu,
                    f.longestFrame, f.characters, f.peakMiB,
                    f.longestFrame < 16 ? "" : "  MISSED (one frame is 16 ms)");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::atoi(argv[1]) > 0) {
        g_textBytes = qsizetype(std::atoi(argv[1])) << 20;
        std::copy(argv + 2, argv + argc, argv + 1);
        --argc;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    for (const Case& c : Cases) {
        benchmark::RegisterBenchmark(c.name, ConsoleUnderText, c.lineEnd)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }

    // Defaults that command-line flags may still override.
    std::vector<char*> args(argv, argv + argc);
    std::string defaults[] = {"--benchmark_repetitions=3",
                              "--benchmark_enable_random_interleaving=true"};
    for (auto it = std::rbegin(defaults); it != std::rend(defaults); ++it)
        args.insert(args.begin() + 1, it->data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    PrintSummary(collector);
    return 0;
}
