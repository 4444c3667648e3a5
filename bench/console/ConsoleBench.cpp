// The console's reading side under a long encode: 100,000 progress lines, as ffmpeg prints
// them, cut into pieces of 1 to 256 bytes, each piece decoded as the runner's ReadAll()
// decodes it and read by ConsoleProgress as WinShell_DataAvailable reads it.
//
// Prints the time per 1,000 lines over the first and the last 1,000 lines (the cost per
// piece must not grow with the run), the longest single piece with the median and the 99.9th
// percentile (on a busy machine the longest is mostly the scheduler's doing), and the peak
// memory. Exits 1 if the bar did not reach 100.
//
// Then hostile text: "speed=" followed by 1, 4 and 16 MiB of digits that never end the
// number, against plain text of the same size, cut the same way and read the same way, each
// in a process of its own so that its peak memory is its own. Prints the time and peak memory
// of each and the ratio of the times (linear and bounded: near 1 whatever the size).
//
//     bench_console [lines]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/ProgressText.h"
#include "conversion/ConsoleProgress.h"

namespace {

using Clock = std::chrono::steady_clock;
using tq::bench::clockTime;
using tq::bench::progressLine;

struct Cost
{
    double seconds = 0.0;
    long peakKilobytes = 0;
};

// Reads text as an encode run's console text, in a child process: the time the reading took
// and the child's peak memory. The text is made in the child, so that no copy of it in this
// process counts for either side.
template <class Make> Cost readInChild(Make make)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray text = make();
        tq::ConsoleProgress progress;
        progress.StartFile();
        progress.ProbeText(QStringLiteral("  Duration: 01:00:00.00, start: 0.000000\n"));
        progress.StartEncode();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const Clock::time_point start = Clock::now();
        tq::bench::forEachPiece(
            text, [&](const QByteArray& piece) { progress.EncodeText(decoder.decode(piece)); });
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        const bool sent = ::write(channel[1], &took, sizeof took) == sizeof took;
        std::_Exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    Cost cost;
    if (child < 0 || ::read(channel[0], &cost.seconds, sizeof cost.seconds) != sizeof cost.seconds)
        cost.seconds = -1.0;
    ::close(channel[0]);
    rusage usage{};
    int status = 0;
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child)
        cost.peakKilobytes = usage.ru_maxrss;
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::max(2000, std::atoi(argv[1])) : 100000;
    const double totalSeconds = lines * 0.04;

    // The whole run's text and where each line ends, made before timing.
    QByteArray text;
    QList<qsizetype> lineEnds;
    for (int n = 1; n <= lines; ++n) {
        text += progressLine(n);
        lineEnds << text.size();
    }

    tq::ConsoleProgress progress;
    progress.StartFile();
    progress.ProbeText(QStringLiteral("  Duration: %1, start: 0.000000\n")
                           .arg(QString::fromLatin1(clockTime(lines))));
    progress.StartEncode();
    QStringDecoder decoder(QStringDecoder::Utf8);

    Clock::duration longest{};
    long long longestPiece = 0;
    Clock::duration firstThousand{}, lastThousand{};
    qsizetype at = 0, line = 0;
    long long pieces = 0;
    std::vector<Clock::duration> each;
    each.reserve(text.size() / 64);
    tq::bench::forEachPiece(text, [&](const QByteArray& piece) {
        const Clock::time_point start = Clock::now();
        progress.EncodeText(decoder.decode(piece));
        const Clock::duration took = Clock::now() - start;
        if (took > longest) {
            longest = took;
            longestPiece = pieces;
        }
        at += piece.size();
        ++pieces;
        each.push_back(took);
        while (line < lineEnds.size() && lineEnds[line] <= at)
            ++line;
        if (line <= 1000)
            firstThousand += took;
        else if (line > lines - 1000)
            lastThousand += took;
    });

    std::sort(each.begin(), each.end());
    const auto quantile = [&](double q) { return each[std::size_t(q * double(each.size() - 1))]; };

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto us = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };
    std::printf("lines %d, pieces %lld, bar at the end %d, time %.2f of %.2f s\n", lines, pieces,
                progress.Bar(), progress.Time(), totalSeconds);
    std::printf("first 1,000 lines: %.1f us\n", us(firstThousand));
    std::printf("last 1,000 lines:  %.1f us (ratio %.2f)\n", us(lastThousand),
                us(lastThousand) / us(firstThousand));
    std::printf("longest piece:     %.1f us, piece %lld (one frame is 16,000 us)\n", us(longest),
                longestPiece);
    std::printf("per piece:         median %.2f us, 99.9th percentile %.2f us\n", us(quantile(0.5)),
                us(quantile(0.999)));
    std::printf("peak memory:       %ld kB (the run's text alone is %lld kB)\n", usage.ru_maxrss,
                static_cast<long long>(text.size() / 1024));

    // Hostile text: a speed whose number never ends, against plain text of the same size.
    std::printf("\n\"speed=\" then digits without end, against plain text of the same size:\n");
    for (const int mebibytes : {1, 4, 16}) {
        const qsizetype size = qsizetype(mebibytes) << 20;
        const Cost endless = readInChild([size] {
            const QByteArray head("frame=    1 fps=0.0 q=0.0 size=       0kB speed=");
            return head + QByteArray(size - head.size(), '1');
        });
        const Cost plain = readInChild([size] {
            const QByteArray words("the encoder's own words, with no marker in them at all. ");
            QByteArray plainText;
            plainText.reserve(size);
            while (plainText.size() < size)
                plainText += words;
            plainText.truncate(size);
            return plainText;
        });
        std::printf("%2d MiB: speed= %.3f s, peak %ld kB; plain %.3f s, peak %ld kB; ratio %.2f\n",
                    mebibytes, endless.seconds, endless.peakKilobytes, plain.seconds,
                    plain.peakKilobytes, endless.seconds / plain.seconds);
    }
    return progress.Bar() == 100 ? 0 : 1;
}
