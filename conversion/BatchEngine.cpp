#include "conversion/BatchEngine.h"

#include "conversion/CommandBuilder.h"
#include "conversion/ConsoleTexts.h"
#include "conversion/WinShellRunner.h"
#include "conversion/WorkFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace tq {

namespace {

// A reason's text without the ": " that introduces the path after it.
QString withoutPathIntro(QString reason)
{
    if (reason.endsWith(QLatin1String(": ")))
        reason.chop(2);
    return reason.trimmed();
}

// ffmpeg's progress line ("frame=  25 fps=... time=00:00:01.00 ... speed=1x"), and the
// statistics lines it prints at the end of a run, which never say why a run failed.
bool isProgressLine(const QString& line)
{
    return line.startsWith(QLatin1String("frame="), Qt::CaseInsensitive) ||
           line.startsWith(QLatin1String("size="), Qt::CaseInsensitive) ||
           line.startsWith(QLatin1String("video:"), Qt::CaseInsensitive) ||
           line.contains(QLatin1String("time="), Qt::CaseInsensitive);
}

// A file's mark in the console, after its text.
QString markOf(BatchEngine::Outcome outcome)
{
    static const QString marks[] = {QStringLiteral("[Completed]"), QStringLiteral("[Incomplete]"),
                                    QStringLiteral("[Failed]"), QStringLiteral("[Stopped]")};
    return marks[int(outcome)];
}

} // namespace

BatchEngine::BatchEngine(WinShellRunner* runner, QObject* parent)
    : QObject(parent), m_runner(runner ? runner : new WinShellRunner(this)),
      m_prober(new WinShellRunner(this))
{
    connect(m_runner, &WinShellRunner::DataAvailable, this, &BatchEngine::WinShell_DataAvailable);
    connect(m_runner, &WinShellRunner::Completed, this, &BatchEngine::WinShell_Completed);
    // The probe runs of the next files, beside the current file's encode run. A probe writes
    // nothing, so the program's exit has nothing of it to clean up (the encoder dies with the
    // program all the same).
    m_prober->SetExitWatch(false);
    connect(m_prober, &WinShellRunner::DataAvailable, this, &BatchEngine::proberData);
    connect(m_prober, &WinShellRunner::Completed, this, &BatchEngine::proberCompleted);
    m_failTimer.setSingleShot(true);
    m_failTimer.setInterval(0);
    connect(&m_failTimer, &QTimer::timeout, this,
            [this] { finishFile(Outcome::Failed, m_failReason); });
}

BatchEngine::~BatchEngine()
{
    abort();
}

int BatchEngine::add(const QList<QueuedFile>& files, const Target& target)
{
    const bool joining = m_active;
    if (!joining) {
        m_queue.clear();
        m_queuedFiles = FileIdentities();
        m_batchFiles.clear();
        m_notConverted.clear();
        m_startFailureSaid = false;
        m_cleanedFolders.clear();
        stopProbesAhead();
    }

    // The same file twice (dropped twice, or a folder and a file inside it) is queued once.
    QList<QueuedFile> taken;
    QString alreadyQueued;
    for (const QueuedFile& file : files) {
        if (file.problem == SourceProblem::None) {
            // Asked of the file system only when the drop's walk has not found it out.
            const std::optional<FileIdentity> id =
                file.identity ? file.identity : IdentityOf(file.path);
            if (id && !m_queuedFiles.insert(*id)) {
                alreadyQueued += AlreadyQueuedText(m_french) + file.path + QLatin1Char('\n');
                continue;
            }
            m_batchFiles.addSource(file.path, id);
        }
        taken << file;
    }
    if (taken.isEmpty()) {
        if (joining && !alreadyQueued.isEmpty())
            emit consoleText(alreadyQueued);
        return 0;
    }
    m_queue += taken;

    if (joining) {
        if (!alreadyQueued.isEmpty())
            emit consoleText(alreadyQueued);
        m_clock.AddFiles(int(taken.size()));
        if (m_waitingForFiles) {
            // The batch had converted all it held while its intake was still open.
            m_waitingForFiles = false;
            m_current += 1;
            NextFile();
            return int(taken.size());
        }
        emit queueGrew(m_current, int(m_queue.size()));
        probeAhead();
        return int(taken.size());
    }

    m_target = target;
    m_current = 0;
    m_completed = 0;
    m_failed = 0;
    m_active = true;
    m_processing = true;
    m_encoding = false;
    m_batchTime.start();
    m_clock.StartBatch(int(m_queue.size()), 0);
    m_timeLeftShownAt = 0;
    emit batchStarted();
    if (!alreadyQueued.isEmpty())
        emit consoleText(alreadyQueued);
    NextFile();
    return int(taken.size());
}

void BatchEngine::NextFile()
{
    const QueuedFile& file = m_queue.at(m_current);
    m_clock.StartFile(m_current, m_batchTime.elapsed());
    emit fileStarted(m_current, int(m_queue.size()));

    // What the drop found out about the file, and what the file is now.
    SourceProblem problem = file.problem;
    if (problem == SourceProblem::None)
        problem = SourceProblemOf(file.path);
    if (problem != SourceProblem::None) {
        forgetProbeOf(m_current);
        const QString reason = problem == SourceProblem::NameNotUtf8 ? NameNotUtf8Text(m_french)
                                                                     : NotRegularFileText(m_french);
        m_reason = withoutPathIntro(reason);
        failWithoutRun(reason + file.path + QLatin1Char('\n'));
        return;
    }

    // Never onto a file of this batch: an earlier output, or a source still to come (the
    // user's own "x_[MP4].mov" dropped beside "x.mp4", the same folder dropped twice).
    const QString output =
        UniqueOutput(OutputPathFor(file.path, m_target.mode, m_target.destination),
                     [this](const QString& name) { return m_batchFiles.taken(name); });
    m_batchFiles.addOutput(output);

    if (m_encoder.isEmpty()) {
        emit encoderMissing();
        return;
    }

    m_currentOutput = output;
    m_encodeArguments = EncodeArguments(file.path, output, m_target.mode, m_target.level);
    m_progress.StartFile();
    m_processing = true;
    m_reason.clear();
    m_lineTail.clear();
    m_lastLine.clear();

    // The file's probe ran ahead, beside the encode before it: its text is shown now, as
    // though it ran now, and the encode follows at once; a probe still under way goes on in
    // view.
    const auto ahead = m_probed.find(m_current);
    if (ahead != m_probed.end() && !ahead->ended) {
        // Its probe, shared with the files after it, is still under way (a few tenths of a
        // second at most): the file waits for it, and its whole text is shown at its end.
        m_probeInView = true;
        return;
    }
    probeCurrent();
}

void BatchEngine::probeCurrent()
{
    const auto ahead = m_probed.find(m_current);
    if (ahead == m_probed.end()) {
        // Not probed ahead (the batch's first file, or one its run ahead did not reach): one
        // run probes it with the next files, which then need no run of their own beside the
        // encodes; the file waits for that run's end, as for a run ahead still under way.
        if (m_probesShared && !m_prober->IsRunning()) {
            if (const QList<int> group = probeGroup(m_current, 1 + ProbeFirst); group.size() > 1) {
                startProbeRun(group);
                m_probeInView = true;
                return;
            }
        }
        probeAlone();
        return;
    }
    const Probed probed = *ahead;
    m_probed.erase(ahead);
    probeText(probed.text);
    probeEnded(probed.started);
}

void BatchEngine::WinShell_DataAvailable()
{
    const QString piece = m_runner->ReadAll();
    if (piece.isEmpty())
        return;
    if (!m_encoding) {
        probeText(piece);
        return;
    }
    emit consoleText(piece);
    readLines(piece);
    if (m_progress.EncodeText(piece))
        emit bar(m_progress.Bar());
    m_clock.Report(m_progress.Time(), m_progress.Speed());
    reportTimeLeft();
}

void BatchEngine::WinShell_Completed()
{
    if (m_encoding) {
        encodeEnded();
        return;
    }
    // The probe ended, whatever its status (the encoder ends a run without an output with an
    // error). Its last text is shown and read too.
    probeText(m_runner->ReadAll());
    probeEnded(m_runner->Started());
}

void BatchEngine::probeText(const QString& piece)
{
    if (piece.isEmpty())
        return;
    emit consoleText(piece);
    readLines(piece);
    m_progress.ProbeText(piece);
}

bool BatchEngine::needsProbe(int index) const
{
    const QueuedFile& file = m_queue.at(index);
    return !m_probed.contains(index) && file.problem == SourceProblem::None &&
           SourceProblemOf(file.path) == SourceProblem::None;
}

void BatchEngine::probeAhead()
{
    if (!m_active || !m_encoding || m_prober->IsRunning() || m_encoder.isEmpty())
        return;
    const int count = int(m_queue.size());
    // The first file still to probe, once it is near: half of ProbeAhead files away at most,
    // so that its run has the encodes of the files before it to end in, even a second's clip
    // each. Alone (where shared runs are not understood), any within ProbeAhead files.
    const int near = qMin(count - 1, m_current + (m_probesShared ? ProbeAhead / 2 : ProbeAhead));
    int first = m_current + 1;
    while (first <= near && !needsProbe(first))
        ++first;
    if (first > near)
        return;
    // The next file itself waits for this run: a short one, which ends within the current
    // encode.
    startProbeRun(probeGroup(first, !m_probesShared          ? 1
                                    : first == m_current + 1 ? ProbeFirst
                                                             : ProbeAhead));
}

QList<int> BatchEngine::probeGroup(int first, int files) const
{
    QList<int> group{first};
    for (int index = first + 1; index < m_queue.size() && group.size() < files; ++index) {
        if (needsProbe(index))
            group << index;
    }
    return group;
}

void BatchEngine::startProbeRun(const QList<int>& group)
{
    QStringList sources;
    for (const int index : group) {
        sources << m_queue.at(index).path;
        m_probed.insert(index, Probed());
    }
    m_probeGroup = group;
    m_probeText = SharedProbeText(sources);
    m_prober->Start(m_encoder, ProbeArguments(sources));
}

void BatchEngine::probeAlone()
{
    m_runner->Start(m_encoder, ProbeArguments(m_queue.at(m_current).path));
}

void BatchEngine::proberData()
{
    keepProbeText(m_probeText.Read(m_prober->ReadAll()));
}

void BatchEngine::keepProbeText(const QList<SharedProbeText::Piece>& pieces)
{
    for (const SharedProbeText::Piece& piece : pieces) {
        // A file forgotten meanwhile (its turn came and it was gone) keeps nothing.
        const auto probed = m_probed.find(m_probeGroup.value(piece.file, -1));
        if (probed != m_probed.end())
            probed->text += piece.text;
    }
}

void BatchEngine::proberCompleted()
{
    keepProbeText(m_probeText.Read(m_prober->ReadAll()));
    keepProbeText(m_probeText.Finish(m_probeTrailer));
    if (const std::optional<QString> trailer = m_probeText.Trailer())
        m_probeTrailer = trailer;
    const QList<int> group = std::exchange(m_probeGroup, {});
    const bool started = m_prober->Started();
    bool anyWhole = false;
    for (int at = 0; at < group.size(); ++at) {
        const int index = group.at(at);
        const bool whole = m_probeText.Whole(at);
        anyWhole = anyWhole || whole;
        const auto probed = m_probed.find(index);
        if (probed == m_probed.end())
            continue;
        // A file the run did not reach, or whose text it left unfinished, is probed again.
        if (!whole) {
            m_probed.erase(probed);
            continue;
        }
        probed->ended = true;
        probed->started = started;
        // The file's length, known ahead, makes the batch's time left.
        ConsoleProgress reader;
        reader.StartFile();
        reader.ProbeText(probed->text);
        reader.StartEncode();
        m_clock.SetLengthOf(index, reader.Total());
    }
    // A shared run that gave no file whole (an encoder that prints otherwise): from now on
    // each file is probed alone, which always ends whole.
    if (!anyWhole && group.size() > 1)
        m_probesShared = false;

    if (m_probeInView) {
        // The waiting file's text is shown; where it was not whole, its probe runs again,
        // alone, in view.
        m_probeInView = false;
        if (m_probed.contains(m_current))
            probeCurrent();
        else
            probeAlone();
        return;
    }
    probeAhead();
}

void BatchEngine::forgetProbeOf(int index)
{
    // A shared run goes on for the other files; what it says of this one is not kept.
    m_probed.remove(index);
}

void BatchEngine::stopProbesAhead()
{
    m_prober->Abandon();
    m_probeGroup.clear();
    m_probeText = SharedProbeText();
    m_probeInView = false;
    m_probed.clear();
}

void BatchEngine::probeEnded(bool started)
{
    m_progress.StartEncode();
    emit bar(m_progress.Bar());
    m_clock.SetLengthOf(m_current, m_progress.Total());

    // The encoder could not be started at all (removed or made unusable since the program
    // started): said once a batch, with its path; every file then fails for that reason.
    if (!started) {
        m_reason = EncoderNotStartedText(m_french) + m_encoder;
        QString text;
        if (!m_startFailureSaid)
            text = m_reason + QLatin1Char('\n');
        m_startFailureSaid = true;
        finishFile(Outcome::Failed, text);
        return;
    }

    // ProRes and DV are video formats: a source whose streams the probe listed, none of them
    // video (a sound file), has nothing to give them. (MP4 takes the sound alone.)
    if (m_target.mode != QLatin1String("mp4") && m_progress.StreamsListed() &&
        !m_progress.HasVideo()) {
        const QString reason =
            NoVideoText(m_french, m_target.mode == QLatin1String("dv") ? QStringLiteral("DV")
                                                                       : QStringLiteral("ProRes"));
        m_reason = withoutPathIntro(reason);
        finishFile(Outcome::Failed, reason + m_queue.at(m_current).path + QLatin1Char('\n'));
        return;
    }

    // The run writes a hidden work file; an older output keeps its name until the run has
    // succeeded. Work files that runs of programs now gone left in that folder go first.
    const QString folder = QFileInfo(m_currentOutput).absolutePath();
    if (!m_cleanedFolders.contains(folder)) {
        m_cleanedFolders.insert(folder);
        RemoveLeftoverWorkFiles(folder);
    }
    // The arguments fit what the probe says of the picture (fields, colour, size and rate).
    m_encodeArguments = EncodeArguments(m_queue.at(m_current).path, m_currentOutput, m_target.mode,
                                        m_target.level, m_progress.Picture());
    m_currentWork = CreateWorkFile(m_currentOutput);
    m_workHold.take(m_currentWork);
    QStringList arguments = m_encodeArguments;
    if (!arguments.isEmpty())
        arguments.last() = m_currentWork;
    m_runner->Start(m_encoder, arguments);
    // If the program ends through exit() (the X server gone), the runner kills the encoder
    // and removes its unfinished work file on the way out.
    m_runner->RemoveOnExit(m_currentWork);
    m_encoding = true;
    // The reason of a failure is the encode run's own last word, not the probe's.
    m_lineTail.clear();
    m_lastLine.clear();
    probeAhead();
}

void BatchEngine::encodeEnded()
{
    QString lastText = m_runner->ReadAll();
    // The rest of the text may hold the last position, and the last line the reason.
    m_progress.EncodeText(lastText);
    m_clock.Report(m_progress.Time(), m_progress.Speed());
    readLines(lastText + QLatin1Char('\n'));
    Outcome outcome = m_runner->Succeeded() ? Outcome::Completed : Outcome::Failed;
    // A source cut short decodes up to the cut and the encoder ends with status 0: the file is
    // kept (it is all the source had), but not called complete, and it never replaces a file
    // (an earlier, complete output of the same source keeps its name).
    const bool incomplete = outcome == Outcome::Completed && m_progress.ShortOutput();
    if (outcome == Outcome::Completed) {
        QString why;
        QString published = m_currentOutput;
        const bool named =
            incomplete ? PublishIncompleteWorkFile(m_currentWork, m_currentOutput, &published, &why)
                       : PublishWorkFile(m_currentWork, m_currentOutput, &why);
        if (named) {
            m_currentWork.clear();
            m_currentOutput = published;
            if (incomplete) {
                outcome = Outcome::Incomplete;
                if (!lastText.isEmpty() && !lastText.endsWith(QLatin1Char('\n')))
                    lastText += QLatin1Char('\n');
                m_reason = ShortOutputText(m_french, m_progress.Time(), m_progress.Total(),
                                           m_currentOutput);
                lastText += m_reason + QLatin1Char('\n');
            }
        } else {
            outcome = Outcome::Failed;
            m_reason = OutputNotNamedText(m_french, m_currentOutput, why);
            lastText += m_reason + QLatin1Char('\n');
            // The run's work is complete: it stays, and the user is told where (its folder may
            // have been renamed meanwhile), rather than lose it or leave it hidden unsaid.
            if (const QString where = m_workHold.whereNow(); !where.isEmpty()) {
                lastText += KeptUnderWorkNameText(m_french) + where + QLatin1Char('\n');
                m_currentWork.clear();
            }
        }
    } else if (!m_runner->Started()) {
        m_reason = EncoderNotStartedText(m_french) + m_encoder;
        if (!m_startFailureSaid)
            lastText += m_reason + QLatin1Char('\n');
        m_startFailureSaid = true;
    } else {
        m_reason = m_lastLine.isEmpty() ? EncoderFailedText(m_french) : m_lastLine;
    }
    finishFile(outcome, lastText);
}

void BatchEngine::finishFile(Outcome outcome, const QString& lastText)
{
    m_encoding = false;
    m_processing = false;
    if (!lastText.isEmpty())
        emit consoleText(lastText);
    emit keptText(markOf(outcome));
    m_clock.FileDone(m_batchTime.elapsed());
    if (outcome == Outcome::Completed) {
        ++m_completed;
    } else {
        ++m_failed;
        m_notConverted.append({QFileInfo(m_queue.at(m_current).path).fileName(), outcome,
                               m_reason.isEmpty() ? EncoderFailedText(m_french) : m_reason});
    }
    if (outcome == Outcome::Failed)
        removePartialOutput();
    m_workHold.release();

    const int index = m_current;
    const bool last = index + 1 >= m_queue.size();
    emit fileEnded(index, outcome);
    if (last) {
        // More files may still come (a dropped folder still being read): the batch waits.
        if (m_intakeOpen && m_active) {
            m_waitingForFiles = true;
            return;
        }
        endBatch();
        return;
    }
    // A handler may have stopped the batch.
    if (!m_active)
        return;
    m_current += 1;
    NextFile();
}

void BatchEngine::endBatch()
{
    m_active = false;
    m_waitingForFiles = false;
    if (!m_notConverted.isEmpty())
        emit keptText(summary(0));
    emit batchEnded(m_completed, m_failed);
}

void BatchEngine::setIntakeOpen(bool open)
{
    m_intakeOpen = open;
    if (!open && m_active && m_waitingForFiles)
        endBatch();
}

void BatchEngine::failWithoutRun(const QString& reason)
{
    m_currentOutput.clear();
    m_failReason = reason;
    m_failTimer.start();
}

void BatchEngine::removePartialOutput()
{
    if (!m_currentWork.isEmpty())
        QFile::remove(m_currentWork);
    m_currentWork.clear();
    m_workHold.release();
}

bool BatchEngine::stopRun()
{
    const bool failing = m_failTimer.isActive() || m_probeInView;
    m_failTimer.stop();
    stopProbesAhead();
    if (!m_runner->IsRunning())
        return failing;
    const bool wasEncoding = m_encoding;
    m_runner->StopAndWait();
    m_encoding = false;
    m_processing = false;
    if (wasEncoding)
        removePartialOutput();
    return true;
}

void BatchEngine::stop()
{
    if (!m_active)
        return;
    // The current file's text so far stays; its unfinished output goes.
    int notStarted = int(m_queue.size()) - m_current - 1;
    if (m_waitingForFiles) {
        m_waitingForFiles = false;
    } else if (stopRun()) {
        emit keptText(markOf(Outcome::Stopped));
        m_notConverted.append({QFileInfo(m_queue.at(m_current).path).fileName(), Outcome::Stopped,
                               StoppedByUserText(m_french)});
    } else {
        notStarted += 1; // a file whose turn had come without a run (no encoder)
    }
    m_active = false;
    m_encoding = false;
    m_processing = false;
    if (!m_notConverted.isEmpty() || notStarted > 0)
        emit keptText(summary(notStarted));
    emit batchStopped(m_completed, int(m_queue.size()) - m_completed);
}

void BatchEngine::abort()
{
    // Quitting: the batch is over, and a handler that quit in the middle of a file's end starts
    // nothing more.
    stopRun();
    m_active = false;
    m_waitingForFiles = false;
}

void BatchEngine::readLines(const QString& piece)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    m_lineTail += piece;
    const QStringList lines = m_lineTail.split(lineBreak);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (!line.isEmpty() && !isProgressLine(line))
            m_lastLine = line.left(500);
    }
    // The unended rest, kept to its end: text that never ends its line costs the same at every
    // piece.
    m_lineTail = lines.last().right(500);
}

QString BatchEngine::summary(int notStarted) const
{
    QString text =
        QLatin1Char('\n') + SummaryHeadingText(m_french, int(m_notConverted.size()) + notStarted);
    for (const NotConverted& file : m_notConverted)
        text += QLatin1String("\n  ") + markOf(file.outcome) + QLatin1Char(' ') + file.name +
                QLatin1String(": ") + file.reason;
    if (notStarted > 0)
        text += QLatin1String("\n  ") + NotStartedText(m_french, notStarted);
    return text;
}

void BatchEngine::reportTimeLeft()
{
    if (!m_active)
        return;
    const qint64 at = m_batchTime.elapsed();
    if (m_timeLeftShownAt > 0 && at - m_timeLeftShownAt < 500)
        return;
    m_timeLeftShownAt = at;

    const int files = qMax(1, int(m_queue.size()));
    const double file =
        m_progress.DurationKnown() ? qBound(0.0, m_progress.Time() / m_progress.Total(), 1.0) : 0.0;
    emit timeLeft(m_clock.FileLeft(), files > 1 ? m_clock.BatchLeft(at) : std::nullopt,
                  (m_clock.FilesDone() + file) / files);
}

} // namespace tq
