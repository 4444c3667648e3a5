// The encode cost of the arguments a source's picture now gets, per format, on the 1080p
// sources of the source matrix: each source is encoded with the arguments as they were (the
// formats' texts with even sizes and PAL DV's 4:2:0, nothing taken from the probe) and with
// the arguments built from what the probe says of its picture, side by side in one run,
// alternating which goes first. Prints, per source and format, the median CPU time of the
// encoder (user and system: on a shared machine wall time also holds other processes' turns),
// the median wall time, and the ratio new / old of each.
//
//     bench_encode [rounds] [seconds]      (defaults 3 and 2: the sources' length)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "conversion/CommandBuilder.h"
#include "conversion/ConsoleProgress.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

QString encoder()
{
    const QByteArray path = qgetenv("TQ_FFMPEG");
    return path.isEmpty() ? QStringLiteral(TQ_FFMPEG_AT_CONFIGURE) : QString::fromLocal8Bit(path);
}

struct Run
{
    int status = -1;
    double cpu = 0.0;  // seconds, user + system
    double wall = 0.0; // seconds
    QByteArray output; // the merged console text, when asked for
};

// Runs the encoder with arguments to its end; its console text is kept with keepOutput.
Run run(const QStringList& arguments, bool keepOutput = false)
{
    std::vector<QByteArray> words{QFile::encodeName(encoder())};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 2);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    Run done;
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    char buffer[65536];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        if (keepOutput)
            done.output.append(buffer, got);
    ::close(channel[0]);
    if (spawned != 0)
        return done;
    rusage usage{};
    int status = 0;
    ::wait4(child, &status, 0, &usage);
    done.wall = std::chrono::duration<double>(Clock::now() - start).count();
    done.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    done.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return done;
}

QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

// The format arguments as they were before the probe's picture counted.
QStringList oldArguments(const QString& mode)
{
    if (mode == QLatin1String("apple"))
        return words("-vcodec prores -profile:v 3 -pix_fmt yuv422p10le -vf crop=trunc(iw/2)*2:ih");
    if (mode == QLatin1String("dv"))
        return words("-vf scale=720:576,fps=25 -r 25 -vcodec dvvideo -pix_fmt yuv420p -acodec "
                     "pcm_s16le -ac 2 -ar 48000");
    return words("-movflags +faststart -c:v libx264 -crf 16 -pix_fmt yuv420p -preset ultrafast "
                 "-profile:v baseline -level 3.0 -tune zerolatency -vf "
                 "crop=trunc(iw/2)*2:trunc(ih/2)*2 -c:a aac -strict -2 -b:a 360k -ac 2 -ar 44100");
}

struct Source
{
    const char* name;
    QStringList make; // the encoder's arguments before the output
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString seconds = QString::number(argc > 2 ? std::max(1, std::atoi(argv[2])) : 2);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const QString tone = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + seconds;
    const QList<Source> sources{
        {"1080p25 H.264 BT.709",
         {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=" + seconds, "-f", "lavfi",
          "-i", tone, "-vf",
          "setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709", "-c:v",
          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
          dir.filePath("p1080.mp4")}},
        {"1080i29.97 MPEG-2 TFF",
         {"-f",
          "lavfi",
          "-i",
          "testsrc2=size=1920x1080:rate=60000/1001:duration=" + seconds +
              ",tinterlace=mode=interleave_top,setfield=tff",
          "-f",
          "lavfi",
          "-i",
          tone,
          "-c:v",
          "mpeg2video",
          "-b:v",
          "20M",
          "-flags",
          "+ildct+ilme",
          "-top",
          "1",
          "-c:a",
          "mp2",
          "-f",
          "mpegts",
          dir.filePath("i1080.ts")}},
        {"1080p25 HDR10 HEVC",
         {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=" + seconds, "-f", "lavfi",
          "-i", tone, "-vf",
          "format=gbrp,zscale=rin=full:tin=bt709:pin=bt709:min=gbr:t=smpte2084:p=bt2020:"
          "m=bt2020nc:"
          "r=limited:npl=203,format=yuv420p10le",
          "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
          "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc", "-c:a", "aac",
          dir.filePath("hdr1080.mp4")}},
    };
    const QStringList modes{"mp4", "apple", "dv"};
    const QStringList names{"MP4", "ProRes HQ", "DV"};

    std::printf("rounds %d, sources of %s s; CPU and wall time of the encoder, median\n", rounds,
                qPrintable(seconds));
    std::printf("%-24s %-10s %9s %9s %6s %9s %9s %6s\n", "source", "format", "cpu old", "cpu new",
                "ratio", "wall old", "wall new", "ratio");
    for (const Source& source : sources) {
        const QString path = source.make.last();
        if (run(QStringList{"-nostdin", "-y", "-loglevel", "error"} + source.make).status != 0) {
            std::printf("%s: could not be made\n", source.name);
            return 1;
        }
        tq::ConsoleProgress progress;
        progress.StartFile();
        progress.ProbeText(QString::fromUtf8(run(tq::ProbeArguments(path), true).output));
        const tq::SourcePicture picture = progress.Picture();
        for (int m = 0; m < modes.size(); ++m) {
            const QString output = dir.filePath("out.mov");
            const QStringList head{"-nostdin", "-y", "-loglevel", "error", "-i", path};
            const QStringList before = head + oldArguments(modes[m]) + QStringList{output};
            const QStringList after =
                head + tq::FormatArguments(modes[m], 3, picture) + QStringList{output};
            std::vector<double> cpu[2], wall[2];
            for (int round = 0; round < rounds; ++round) {
                for (int side : {round % 2, 1 - round % 2}) {
                    const Run done = run(side == 0 ? before : after);
                    if (done.status != 0) {
                        std::printf("%s, %s: the encoder failed\n", source.name,
                                    qPrintable(names[m]));
                        return 1;
                    }
                    cpu[side].push_back(done.cpu);
                    wall[side].push_back(done.wall);
                }
            }
            const double cpuOld = median(cpu[0]), cpuNew = median(cpu[1]);
            const double wallOld = median(wall[0]), wallNew = median(wall[1]);
            std::printf("%-24s %-10s %8.2fs %8.2fs %6.2f %8.2fs %8.2fs %6.2f\n", source.name,
                        qPrintable(names[m]), cpuOld, cpuNew, cpuNew / cpuOld, wallOld, wallNew,
                        wallNew / wallOld);
            QFile::remove(output);
        }
    }
    return 0;
}
