// The time a batch still needs, and the encoder's speed= it is computed from.
//
// Besides the Qt Test functions, the executable makes the captured batches the replay tests
// read (tools/capture_batch_clock.sh calls it):
//
//     TestBatchClock --capture out.jsonl source...
//
// runs the real encoder on the sources as one MP4 batch, the way the batch engine runs it
// (the first file's probe, then each encode run with the next files' probe runs beside it),
// and writes every run's start, each piece of its text as it arrived, and its end, with the
// milliseconds since the batch began, one JSON object a line.

#include <QtTest>

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "conversion/BatchClock.h"
#include "conversion/CommandBuilder.h"
#include "conversion/ConsoleProgress.h"
#include "conversion/WindowTexts.h"
#include "conversion/WinShellRunner.h"

using namespace tq;

namespace {

// ---------------------------------------------------------------------------------------------
// The figures of a captured batch, replayed

// The rule the clock followed before: every file to come counts as long as the files done
// took on average (before the first is done, as long as the current one will have taken).
// Replayed beside the clock to print the figures before and after.
class AverageFileClock
{
public:
    void StartBatch(int files)
    {
        *this = AverageFileClock();
        m_files = files;
    }
    void StartFile(qint64 nowMs)
    {
        m_fileStart = nowMs;
        m_length = m_position = m_speed = 0.0;
    }
    void SetLength(double seconds) { m_length = seconds; }
    void Report(double position, double speed)
    {
        m_position = position;
        m_speed = speed;
    }
    void FileDone(qint64 nowMs)
    {
        ++m_done;
        m_doneMs += nowMs - m_fileStart;
    }
    std::optional<double> BatchLeft(qint64 nowMs) const
    {
        if (m_length <= 0.0 || m_speed <= 0.0)
            return std::nullopt;
        const double current = std::max(0.0, m_length - m_position) / m_speed;
        const double perFile =
            m_done > 0 ? m_doneMs / 1000.0 / m_done : (nowMs - m_fileStart) / 1000.0 + current;
        return current + std::max(0, m_files - m_done - 1) * perFile;
    }

private:
    int m_files = 0, m_done = 0;
    qint64 m_fileStart = 0, m_doneMs = 0;
    double m_length = 0, m_position = 0, m_speed = 0;
};

struct Capture
{
    // The machine's one-minute load average when the capture began was more than twice its
    // processors: other work shared it.
    bool busy = false;
    QStringList files;
    QList<QJsonObject> events;
    qint64 endMs = 0; // the last run's end
};

// A capture as the capture mode wrote it, compressed with gzip.
Capture readCapture(const QString& path)
{
    Capture capture;
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0)
        return capture;
    for (const QByteArray& line : gzip.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value("event").toString() == QLatin1String("batch")) {
            for (const QJsonValue& name : event.value("files").toArray())
                capture.files << name.toString();
            const double load =
                event.value("loadavg").toString().section(QLatin1Char(' '), 0, 0).toDouble();
            capture.busy = load > 2.0 * event.value("cpus").toInt(1);
            continue;
        }
        capture.events << event;
        capture.endMs = std::max<qint64>(capture.endMs, event.value("t").toInteger());
    }
    return capture;
}

// When the engine tells the clock the files' lengths: as each probe ends, the probes of the
// next files running beside the current encode; or only at each file's turn.
enum class Lengths
{
    Ahead,
    AtTurn
};

struct Sample
{
    qint64 atMs;
    double truth; // seconds until the batch's last run ended
    std::optional<double> batch;
    std::optional<double> earlier; // the average-file rule's figure
    // The time left had the encoder kept its recent pace (see atRecentPace()).
    double steadyTruth = 0.0;
};

// A position an encode run printed, and when it arrived.
struct Progress
{
    qint64 atMs;
    int file;
    double position;
};

// The time the rest of the batch would have taken from atMs had the encoder kept the pace it
// had lately: the capture's own time left, its encode runs' time from one printed position to
// the next taken at that pace instead. The pace is read from the capture's own times (media
// seconds per second of wall time between two positions a run printed), the latest weighing
// most as in the clock (halving every HalfLife seconds back). 0 before any pace is known.
double atRecentPace(const QList<Progress>& points, qint64 atMs, qint64 endMs)
{
    double recentMedia = 0, recentWall = 0, comingMedia = 0, comingWall = 0;
    for (qsizetype k = 1; k < points.size(); ++k) {
        const Progress& from = points[k - 1];
        const Progress& to = points[k];
        if (from.file != to.file)
            continue;
        const double media = to.position - from.position;
        const double wall = (to.atMs - from.atMs) / 1000.0;
        if (to.atMs <= atMs) {
            const double weight = std::exp2(-wall / BatchClock::HalfLife);
            recentMedia = recentMedia * weight + media;
            recentWall = recentWall * weight + wall;
        } else if (from.atMs >= atMs) {
            comingMedia += media;
            comingWall += wall;
        }
    }
    if (recentMedia <= 0 || recentWall <= 0)
        return 0.0;
    return (endMs - atMs) / 1000.0 - comingWall + comingMedia * recentWall / recentMedia;
}

QList<Sample> replay(const Capture& capture, Lengths lengths)
{
    const int files = int(capture.files.size());
    std::vector<ConsoleProgress> progress(files);
    std::vector<bool> probed(files, false);
    BatchClock clock;
    AverageFileClock earlier;
    clock.StartBatch(files, 0);
    earlier.StartBatch(files);
    int current = -1;
    QList<Sample> samples;
    QList<Progress> points;
    for (const QJsonObject& event : capture.events) {
        const qint64 at = event.value("t").toInteger();
        const int index = event.value("file").toInt();
        const QString what = event.value("event").toString();
        const bool probe = event.value("run").toString() == QLatin1String("probe");
        if (what == QLatin1String("turn")) {
            current = index;
            clock.StartFile(index, at);
            earlier.StartFile(at);
            if (probed[index]) {
                clock.SetLengthOf(index, progress[index].Total());
                earlier.SetLength(progress[index].Total());
            }
        } else if (what == QLatin1String("start") && probe) {
            progress[index].StartFile();
        } else if (what == QLatin1String("text") && probe) {
            progress[index].ProbeText(event.value("text").toString());
        } else if (what == QLatin1String("end") && probe) {
            progress[index].StartEncode();
            probed[index] = true;
            if (lengths == Lengths::Ahead || index == current)
                clock.SetLengthOf(index, progress[index].Total());
            if (index == current)
                earlier.SetLength(progress[index].Total());
        } else if (what == QLatin1String("text")) {
            const double before = progress[index].Time();
            progress[index].EncodeText(event.value("text").toString());
            clock.Report(progress[index].Time(), progress[index].Speed());
            earlier.Report(progress[index].Time(), progress[index].Speed());
            if (progress[index].Time() > before) {
                points << Progress{at, index, progress[index].Time()};
                samples << Sample{at, (capture.endMs - at) / 1000.0, clock.BatchLeft(at),
                                  earlier.BatchLeft(at)};
            }
        } else if (what == QLatin1String("end")) {
            clock.FileDone(at);
            earlier.FileDone(at);
        }
    }
    for (Sample& sample : samples)
        sample.steadyTruth = atRecentPace(points, sample.atMs, capture.endMs);
    return samples;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// ---------------------------------------------------------------------------------------------
// Capturing a batch (the executable's --capture mode)

class BatchCapture : public QObject
{
public:
    BatchCapture(const QString& encoder, const QStringList& sources, const QString& outputs,
                 QIODevice* log)
        : m_encoder(encoder), m_sources(sources), m_outputs(outputs), m_log(log),
          m_progress(sources.size()), m_probed(sources.size(), false)
    {
        m_prober.SetExitWatch(false);
        connect(&m_runner, &WinShellRunner::DataAvailable, this,
                [this] { write(m_current, "encode", "text", m_runner.ReadAll()); });
        connect(&m_runner, &WinShellRunner::Completed, this, &BatchCapture::encodeEnded);
        connect(&m_prober, &WinShellRunner::DataAvailable, this, [this] {
            const QString text = m_prober.ReadAll();
            write(m_probing, "probe", "text", text);
            m_progress[m_probing].ProbeText(text);
        });
        connect(&m_prober, &WinShellRunner::Completed, this, &BatchCapture::probeEnded);
    }

    void start()
    {
        QJsonArray names;
        for (const QString& source : m_sources)
            names << QFileInfo(source).fileName();
        QFile load(QStringLiteral("/proc/loadavg"));
        const QString loadAverage =
            load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readAll()).trimmed() : "";
        writeObject({{"event", "batch"},
                     {"files", names},
                     {"format", "mp4"},
                     {"made", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                     {"cpus", QThread::idealThreadCount()},
                     {"loadavg", loadAverage},
                     {"niceness", nice(0)}});
        m_time.start();
        turn(0);
    }

    int status() const { return m_status; }

private:
    void turn(int index)
    {
        m_current = index;
        writeObject({{"t", m_time.elapsed()}, {"file", index}, {"event", "turn"}});
        if (m_probed[index])
            startEncode();
        else if (m_probing != index)
            startProbe(index);
    }

    void startProbe(int index)
    {
        m_probing = index;
        m_progress[index].StartFile();
        write(index, "probe", "start");
        m_prober.Start(m_encoder, ProbeArguments(m_sources[index]));
    }

    void probeEnded()
    {
        const int index = m_probing;
        const QString rest = m_prober.ReadAll();
        write(index, "probe", "text", rest);
        m_progress[index].ProbeText(rest);
        m_progress[index].StartEncode();
        write(index, "probe", "end");
        m_probed[index] = true;
        m_probing = -1;
        if (index == m_current && !m_encoding)
            startEncode();
        probeAhead();
    }

    void startEncode()
    {
        const QString source = m_sources[m_current];
        const QStringList arguments =
            EncodeArguments(source, OutputPathFor(source, QStringLiteral("mp4"), m_outputs),
                            QStringLiteral("mp4"), 0, m_progress[m_current].Picture());
        QJsonArray shown;
        for (const QString& argument : arguments)
            shown << withoutFolders(argument);
        writeObject({{"t", m_time.elapsed()},
                     {"file", m_current},
                     {"run", "encode"},
                     {"event", "start"},
                     {"arguments", shown}});
        m_encoding = true;
        m_runner.Start(m_encoder, arguments);
        probeAhead();
    }

    // The next file not probed yet, within eight of the current one, while an encode runs.
    void probeAhead()
    {
        if (!m_encoding || m_probing >= 0)
            return;
        const int last = std::min<int>(int(m_sources.size()) - 1, m_current + 8);
        for (int index = m_current + 1; index <= last; ++index)
            if (!m_probed[index]) {
                startProbe(index);
                return;
            }
    }

    void encodeEnded()
    {
        write(m_current, "encode", "text", m_runner.ReadAll());
        const bool succeeded = m_runner.Succeeded();
        write(m_current, "encode", "end");
        m_encoding = false;
        if (!succeeded)
            m_status = 1;
        if (m_current + 1 < m_sources.size())
            turn(m_current + 1);
        else
            QCoreApplication::exit(m_status);
    }

    void write(int index, const char* run, const char* event, const QString& text = QString())
    {
        if (QLatin1String(event) == QLatin1String("text") && text.isEmpty())
            return;
        QJsonObject object{
            {"t", m_time.elapsed()}, {"file", index}, {"run", run}, {"event", event}};
        if (!text.isEmpty())
            object.insert("text", withoutFolders(text));
        writeObject(object);
    }

    void writeObject(const QJsonObject& object)
    {
        m_log->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }

    // The sources' and outputs' folders are the capture's temporary ones: only names are kept.
    QString withoutFolders(QString text) const
    {
        for (const QString& source : m_sources)
            text.replace(QFileInfo(source).absolutePath() + QLatin1Char('/'), QString());
        return text.replace(m_outputs + QLatin1Char('/'), QString());
    }

    QString m_encoder;
    QStringList m_sources;
    QString m_outputs;
    QIODevice* m_log;
    WinShellRunner m_runner;
    WinShellRunner m_prober;
    QElapsedTimer m_time;
    std::vector<ConsoleProgress> m_progress;
    std::vector<bool> m_probed;
    int m_current = 0;
    int m_probing = -1;
    bool m_encoding = false;
    int m_status = 0;
};

int captureBatch(const QString& logPath, const QStringList& sources)
{
    const QString encoder = qEnvironmentVariable("TQ_FFMPEG", QStringLiteral("ffmpeg"));
    QTemporaryDir outputs;
    QFile log(logPath);
    if (!outputs.isValid() || !log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCritical("cannot write %s", qPrintable(logPath));
        return 2;
    }
    BatchCapture capture(encoder, sources, outputs.path(), &log);
    QTimer::singleShot(0, &capture, &BatchCapture::start);
    const int status = QCoreApplication::exec();
    if (status != 0)
        qCritical("an encode run failed; see %s", qPrintable(logPath));
    return status;
}

} // namespace

Q_DECLARE_METATYPE(Lengths)

class TestBatchClock : public QObject
{
    Q_OBJECT

private slots:
    void speedFromTheEncodersText_data();
    void speedFromTheEncodersText();
    void fileAndBatchLeft();
    void rateFromWhatTheEncoderDid();
    void unknownLengthsEstimated_data();
    void unknownLengthsEstimated();
    void filesJoiningTheBatch();
    void nothingSaidWhenUnknown();
    void earlierCallsMeanTheCurrentFile();
    void capturedBatches_data();
    void capturedBatches();
    void statusLineTexts_data();
    void statusLineTexts();
};

void TestBatchClock::speedFromTheEncodersText_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<double>("speed");
    const QString line = "frame=  10 fps=0.0 q=-1.0 size= 1kB time=00:00:01.00 bitrate=1k "
                         "speed=%1\r";
    QTest::newRow("one line") << QStringList{line.arg("2.5x")} << 2.5;
    QTest::newRow("padded, as the encoder aligns it") << QStringList{line.arg(" 0.93x")} << 0.93;
    QTest::newRow("the last of several") << QStringList{line.arg("4x") + line.arg("3.2x")} << 3.2;
    QTest::newRow("cut in the marker") << QStringList{"time=00:00:01.00 spe", "ed=1.5x\r"} << 1.5;
    QTest::newRow("cut in the number") << QStringList{"time=00:00:01.00 speed=1", "2.5x\r"} << 12.5;
    QTest::newRow("N/A is no speed") << QStringList{line.arg("2x"), line.arg("N/A")} << 0.0;
    QTest::newRow("no speed at all") << QStringList{"time=00:00:01.00 bitrate=1k\r"} << 0.0;
}

void TestBatchClock::speedFromTheEncodersText()
{
    QFETCH(QStringList, pieces);
    QFETCH(double, speed);
    ConsoleProgress progress;
    progress.StartFile();
    progress.ProbeText("  Duration: 00:00:10.00, start: 0\n");
    progress.StartEncode();
    for (const QString& piece : pieces)
        progress.EncodeText(piece);
    QCOMPARE(progress.Speed(), speed);
    progress.StartFile();
    progress.StartEncode();
    QCOMPARE(progress.Speed(), 0.0); // a new file starts without one
}

void TestBatchClock::fileAndBatchLeft()
{
    // Three files probed ahead, encoded at twice real time; the encoder's seconds are
    // position / speed.
    BatchClock clock;
    clock.StartBatch(3, 0);
    clock.SetLengthOf(0, 100.0);
    clock.StartFile(0, 0);
    clock.SetLengthOf(1, 60.0);
    clock.SetLengthOf(2, 10.0);
    clock.Report(1.0, 0.5); // 2 s in: one report tells no rate
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(2500));
    clock.Report(21.0, 1.75); // 12 s in: 20 s of media in 10 s
    QCOMPARE(*clock.FileLeft(), 79.0 / 2.0);
    QCOMPARE(*clock.BatchLeft(13000), 79.0 / 2.0 + 70.0 / 2.0);

    clock.Report(100.0, 100.0 / 51.5);
    clock.FileDone(54000);      // the first file: 4.5 s beside its encoding, its probe included
    QVERIFY(!clock.FileLeft()); // between two files
    QCOMPARE(*clock.BatchLeft(54000), 70.0 / 2.0); // the first file's 4.5 s stand for no other
    QCOMPARE(clock.FilesDone(), 1);

    clock.StartFile(1, 54000);
    QCOMPARE(*clock.FileLeft(), 60.0 / 2.0); // from its turn on: the batch's rate holds
    clock.Report(1.0, 0.5);                  // 2 s in: started, its first frame out
    QCOMPARE(*clock.FileLeft(), 59.0 / 2.0);
    // Its own 2 s beside the encoding stand for the last file's.
    QCOMPARE(*clock.BatchLeft(56000), 59.0 / 2.0 + 10.0 / 2.0 + 2.0);
    clock.Report(41.0, 41.0 / 22.0);
    QCOMPARE(*clock.BatchLeft(76500), 19.0 / 2.0 + 10.0 / 2.0 + 2.5);

    clock.FileDone(79000); // 25 s, 20 of them counted encoding: 5 s beside it
    clock.StartFile(2, 79000);
    QCOMPARE(*clock.BatchLeft(79000), 10.0 / 2.0);
    clock.Report(1.0, 0.5);
    clock.Report(9.0, 1.5);
    QCOMPARE(*clock.FileLeft(), 0.5);
    QCOMPARE(*clock.BatchLeft(85000), 0.5); // the last file: its own time only
    clock.Report(12.0, 2.0);                // a position past the probed length
    QCOMPARE(*clock.FileLeft(), 0.0);

    // A batch past its second file: the files done after the first tell the time beside.
    clock.AddFiles(1);
    clock.SetLengthOf(3, 4.0);
    QCOMPARE(*clock.BatchLeft(86000), 4.0 / 2.0 + 5.0);
}

void TestBatchClock::rateFromWhatTheEncoderDid()
{
    const double step = BatchClock::HalfLife;
    BatchClock clock;
    clock.StartBatch(1, 0);
    clock.SetLengthOf(0, 1000.0);
    clock.StartFile(0, 0);
    // The first frames come slowly while the encoder sets up: speed= is its average since the
    // run began, so it stays low long after. What comes before the first report is not counted.
    clock.Report(0.04, 0.1); // 0.4 s in
    QVERIFY(!clock.FileLeft());
    double position = 0.04 + 2 * step, encoded = 0.4 + step; // twice real time since then
    clock.Report(position, position / encoded);
    QCOMPARE(*clock.FileLeft(), (1000.0 - position) / 2.0);
    // The machine gets busy: real time for the next step. What came a half-life earlier counts
    // half.
    position += step, encoded += step;
    clock.Report(position, position / encoded);
    QCOMPARE(*clock.FileLeft(), (1000.0 - position) / ((2 * step / 2 + step) / (step / 2 + step)));
    // speed= is rounded: a report whose encoder time did not move is counted with the next.
    clock.Report(position + 0.5, (position + 0.5) / encoded);
    position += step, encoded += step;
    clock.Report(position, position / encoded);
    QCOMPARE(*clock.FileLeft(), (1000.0 - position) / ((2 * step / 4 + step / 2 + step) /
                                                       (step / 4 + step / 2 + step)));
    // A position gone back (the encoder's own restart of its count) is counted from anew.
    clock.Report(1.0, 0.5);
    QCOMPARE(*clock.FileLeft(),
             (1000.0 - 1.0) / ((2 * step / 4 + step / 2 + step) / (step / 4 + step / 2 + step)));
}

void TestBatchClock::unknownLengthsEstimated_data()
{
    // The first file (10 s) is half converted at twice real time: 2.5 s left; files to come
    // go at the same speed. 0: a length not known.
    QTest::addColumn<QList<double>>("lengths");
    QTest::addColumn<double>("left"); // negative: nothing said
    QTest::newRow("every length known") << QList<double>{10, 20, 40, 80} << 2.5 + 140 / 2.0;
    QTest::newRow("one unknown among few known") << QList<double>{10, 20, 0, 80} << -1.0;
    QTest::newRow("seven alike known are too few")
        << QList<double>{10, 10, 10, 10, 10, 10, 10, 0, 0} << -1.0;
    // Nine known, mean 10 s, spread 1.1 s: six unknown files hold about 60 s.
    QTest::newRow("nine alike known, six unknown")
        << QList<double>{10, 10, 11, 9, 10, 12, 8, 10, 10, 0, 0, 0, 0, 0, 0}
        << 2.5 + (80 + 6 * 10.0) / 2.0;
    QTest::newRow("nine known, far apart")
        << QList<double>{10, 1, 50, 3, 90, 2, 40, 5, 120, 0, 0, 0, 0, 0, 0} << -1.0;
}

void TestBatchClock::unknownLengthsEstimated()
{
    QFETCH(QList<double>, lengths);
    QFETCH(double, left);
    BatchClock clock;
    clock.StartBatch(int(lengths.size()), 0);
    for (int index = 0; index < lengths.size(); ++index)
        clock.SetLengthOf(index, lengths[index]);
    clock.StartFile(0, 0);
    clock.Report(1.0, 0.5);
    clock.Report(5.0, 1.25);
    QCOMPARE(*clock.FileLeft(), 2.5); // the file's own figure, whatever the others
    const std::optional<double> batch = clock.BatchLeft(4000);
    if (left < 0)
        QVERIFY2(!batch, qPrintable(QString("said %1 s").arg(batch.value_or(0))));
    else
        QCOMPARE(batch.value_or(-1), left);
}

void TestBatchClock::filesJoiningTheBatch()
{
    BatchClock clock;
    clock.StartBatch(2, 0);
    clock.SetLengthOf(0, 10.0);
    clock.SetLengthOf(1, 30.0);
    clock.StartFile(0, 0);
    clock.Report(1.0, 1.0);
    clock.Report(5.0, 1.0);
    QCOMPARE(*clock.BatchLeft(5000), 35.0);
    clock.AddFiles(2); // joined at the end, not probed yet: the batch's length is unknown
    QVERIFY(!clock.BatchLeft(5000));
    clock.SetLengthOf(2, 20.0);
    QVERIFY(!clock.BatchLeft(5000));
    clock.SetLengthOf(3, 5.0);
    QCOMPARE(*clock.BatchLeft(5000), 60.0);
    clock.SetLengthOf(4, 100.0); // past the batch's end: no such file
    clock.SetLengthOf(-1, 100.0);
    QCOMPARE(*clock.BatchLeft(5000), 60.0);
    QCOMPARE(*clock.FileLeft(), 5.0);
}

void TestBatchClock::nothingSaidWhenUnknown()
{
    BatchClock clock;
    clock.StartBatch(2, 0);
    clock.SetLengthOf(1, 20.0);
    clock.StartFile(0, 0);
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(0)); // no length, no report
    clock.Report(0.0, 0.0);                            // the encoder's first lines
    clock.Report(1.0, 0.0);                            // speed=N/A
    clock.Report(3.0, 1.0);
    clock.Report(5.0, 1.0);
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(5000)); // a rate, but no length (N/A)
    clock.SetLengthOf(0, 20.0);
    QCOMPARE(*clock.FileLeft(), 15.0);
    QCOMPARE(*clock.BatchLeft(5000), 15.0 + 20.0);
    clock.Report(6.0, 0.0); // a speed=N/A later on leaves the rate as it was
    QCOMPARE(*clock.FileLeft(), 14.0);
    clock.FileDone(20000);
    QVERIFY(!clock.FileLeft()); // between two files
    clock.StartFile(1, 20000);
    QCOMPARE(*clock.FileLeft(), 20.0); // the next file's turn: the batch's rate

    clock.StartBatch(2, 30000); // a new batch knows nothing of the last one
    clock.SetLengthOf(0, 20.0);
    clock.StartFile(0, 30000);
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(30000));
    clock.Report(1.0, 0.0);
    clock.Report(2.0, 1.0); // one report with a speed: no rate yet
    QVERIFY(!clock.FileLeft() && !clock.BatchLeft(32000));
}

void TestBatchClock::earlierCallsMeanTheCurrentFile()
{
    // The engine's calls of a batch probed file by file: each turn is the next file, the
    // length is the current file's.
    BatchClock clock;
    clock.StartBatch(2, 0);
    clock.StartFile(0);
    clock.SetLength(10.0);
    clock.Report(1.0, 1.0);
    clock.Report(5.0, 1.0);
    QCOMPARE(*clock.FileLeft(), 5.0);
    QVERIFY(!clock.BatchLeft(5000)); // the second file's length is not known yet
    clock.Report(10.0, 1.0);
    clock.FileDone(10000);
    clock.StartFile(10000);
    clock.SetLength(20.0);
    clock.Report(5.0, 1.0);
    QCOMPARE(*clock.FileLeft(), 15.0);
    QCOMPARE(*clock.BatchLeft(15000), 15.0);
    QCOMPARE(clock.FilesDone(), 1);
}

void TestBatchClock::capturedBatches_data()
{
    // Real encoder text of 4-file MP4 batches of 1280x720 clips (5, 20, 40 and 80 s), shortest
    // first and longest first, made by tools/capture_batch_clock.sh: "busy-" ones while the
    // machine was shared with other work (a load average of 11 to 16 on 2 processors), "quiet-"
    // ones with the machine to themselves.
    QTest::addColumn<QString>("capture");
    QTest::addColumn<Lengths>("lengths");
    const QDir folder(QFINDTESTDATA("captures"));
    const QStringList names = folder.entryList({"*.jsonl.gz"}, QDir::Files, QDir::Name);
    QVERIFY2(!names.isEmpty(), qPrintable(folder.path()));
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        const QString batch = name.chopped(int(qstrlen(".jsonl.gz")));
        QTest::addRow("%s, probed ahead", qPrintable(batch)) << path << Lengths::Ahead;
        QTest::addRow("%s, probed at each turn", qPrintable(batch)) << path << Lengths::AtTurn;
    }
}

void TestBatchClock::capturedBatches()
{
    QFETCH(QString, capture);
    QFETCH(Lengths, lengths);
    const Capture batch = readCapture(capture);
    QCOMPARE(batch.files.size(), 4);
    QVERIFY(batch.endMs > 0);
    const QList<Sample> samples = replay(batch, lengths);
    QVERIFY(samples.size() > 20);

    // After the first tenth of the batch, with the lengths probed ahead, a figure is said at
    // every report. Each figure said is within a quarter (or, in the last seconds, a second) of
    // the time the rest of the batch took; or, where the encoder's pace changed after it was
    // said (the rest of the batch at the pace the encoder had lately differs from the truth by
    // more than a tenth), within a quarter of that time at the recent pace: the machine's pace
    // to come is no clock's to know: on a busy machine it swings two- or threefold within a
    // minute, on a quiet one by a third now and then. Printed: the figures against the truth,
    // how many are within a quarter of it, and the earlier rule's figures beside them.
    std::vector<double> ratios, earlierRatios;
    double farthest = 1.0, earlierFarthest = 1.0, steadyFarthest = 1.0; // 4 s or more left
    double error = 0.0, earlierError = 0.0;                             // seconds
    int said = 0, judged = 0, nearTheTruth = 0;
    QStringList wrong;
    const auto further = [](double ratio, double than) {
        return std::abs(std::log(ratio)) > std::abs(std::log(than)) ? ratio : than;
    };
    for (const Sample& sample : samples) {
        if (sample.atMs < batch.endMs / 10)
            continue;
        ++judged;
        if (sample.earlier) {
            earlierRatios.push_back(*sample.earlier / sample.truth);
            earlierError = std::max(earlierError, std::abs(*sample.earlier - sample.truth));
            if (sample.truth >= 4.0)
                earlierFarthest = further(*sample.earlier / sample.truth, earlierFarthest);
        }
        if (!sample.batch) {
            QVERIFY2(lengths == Lengths::AtTurn,
                     qPrintable(QString("nothing said at %1 ms").arg(sample.atMs)));
            continue;
        }
        ++said;
        ratios.push_back(*sample.batch / sample.truth);
        error = std::max(error, std::abs(*sample.batch - sample.truth));
        if (sample.truth >= 4.0) {
            farthest = further(*sample.batch / sample.truth, farthest);
            steadyFarthest = further(*sample.batch / sample.steadyTruth, steadyFarthest);
        }
        const auto near = [&](double reference) {
            return std::abs(*sample.batch - reference) <= std::max(0.25 * reference, 1.0);
        };
        const bool paceChanged = std::abs(sample.steadyTruth - sample.truth) > 0.1 * sample.truth;
        nearTheTruth += near(sample.truth) ? 1 : 0;
        if (!near(sample.truth) && !(paceChanged && near(sample.steadyTruth)))
            wrong << QString("%1 s at %2 ms (%3 s left in truth, %4 s at the recent pace)")
                         .arg(*sample.batch, 0, 'f', 1)
                         .arg(sample.atMs)
                         .arg(sample.truth, 0, 'f', 1)
                         .arg(sample.steadyTruth, 0, 'f', 1);
    }
    qInfo("%s machine, %.1f s; of %d reports after the first tenth, %d with a batch figure: "
          "median %.2f of the truth, farthest %.2f (4 s or more left), off by %.1f s at most; "
          "%d within a quarter of it; farthest %.2f at the recent pace. The average-file rule: "
          "median %.2f, farthest %.2f, off by %.0f s at most",
          batch.busy ? "busy" : "quiet", batch.endMs / 1000.0, judged, said, median(ratios),
          farthest, error, nearTheTruth, steadyFarthest, median(earlierRatios),
          earlierFarthest, earlierError);
    QVERIFY2(wrong.isEmpty(), qPrintable(QString("%1 figures out of bounds: %2")
                                             .arg(wrong.size())
                                             .arg(wrong.mid(0, 5).join(", "))));
}

void TestBatchClock::statusLineTexts_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<double>("file");
    QTest::addColumn<double>("batch"); // negative: a single file
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << false << 44.6 << -1.0 << "Time left: 45 s";
    QTest::newRow("minutes, batch")
        << false << 185.0 << 4000.0 << "Time left: 3 min 05 s (batch: 1 h 06 min)";
    QTest::newRow("French") << true << 59.4 << 125.0 << "Temps restant : 59 s (lot : 2 min 05 s)";
}

void TestBatchClock::statusLineTexts()
{
    QFETCH(bool, french);
    QFETCH(double, file);
    QFETCH(double, batch);
    QFETCH(QString, text);
    QCOMPARE(TimeLeftText(french, file, batch < 0 ? std::nullopt : std::optional<double>(batch)),
             text);
    QVERIFY(TimeLeftText(french, std::nullopt, 12.0).isEmpty());
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--capture") == 0) {
        QStringList sources;
        for (int index = 3; index < argc; ++index)
            sources << QFileInfo(QString::fromLocal8Bit(argv[index])).absoluteFilePath();
        return captureBatch(QString::fromLocal8Bit(argv[2]), sources);
    }
    TestBatchClock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestBatchClock.moc"
