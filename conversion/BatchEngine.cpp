#include "conversion/BatchEngine.h"

#include "conversion/CommandBuilder.h"
#include "conversion/ConsoleTexts.h"
#include "conversion/WinShellRunner.h"

#include <QFile>

namespace tq {

BatchEngine::BatchEngine(WinShellRunner* runner, QObject* parent)
    : QObject(parent), m_runner(runner ? runner : new WinShellRunner(this))
{
    connect(m_runner, &WinShellRunner::DataAvailable, this, &BatchEngine::WinShell_DataAvailable);
    connect(m_runner, &WinShellRunner::Completed, this, &BatchEngine::WinShell_Completed);
    m_failTimer.setSingleShot(true);
    m_failTimer.setInterval(0);
    connect(&m_failTimer, &QTimer::timeout, this,
            [this] { finishFile(Outcome::Failed, m_failReason); });
}

BatchEngine::~BatchEngine()
{
    abort();
}

bool BatchEngine::replaceable() const
{
    return (m_runner->IsRunning() && !m_encoding) || m_failTimer.isActive();
}

void BatchEngine::start(const QList<QueuedFile>& files, const Target& target)
{
    if (files.isEmpty())
        return; // nothing to convert: not a batch, and a probe under way goes on

    // A probe run under way (or a file failing without one) belongs to the batch this one
    // replaces: stop it and forget its end.
    m_runner->Abandon();
    m_failTimer.stop();

    m_target = target;
    m_queue = files;
    m_batchFiles.clear();
    for (const QueuedFile& file : files) {
        if (file.problem == SourceProblem::None)
            m_batchFiles.addSource(file.path);
    }
    m_current = 0;
    m_completed = 0;
    m_failed = 0;
    m_active = true;
    m_processing = true;
    m_encoding = false;
    m_batchTime.start();
    m_clock.StartBatch(int(m_queue.size()), 0);
    m_timeLeftShownAt = 0;
    NextFile();
}

void BatchEngine::NextFile()
{
    const QueuedFile& file = m_queue.at(m_current);
    emit fileStarted(m_current, int(m_queue.size()));

    // What the drop found out about the file, and what the file is now.
    SourceProblem problem = file.problem;
    if (problem == SourceProblem::None)
        problem = SourceProblemOf(file.path);
    if (problem != SourceProblem::None) {
        failWithoutRun((problem == SourceProblem::NameNotUtf8 ? NameNotUtf8Text(m_french)
                                                              : NotRegularFileText(m_french)) +
                       file.path + QLatin1Char('\n'));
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
    m_clock.StartFile(m_batchTime.elapsed());
    m_processing = true;
    m_runner->Start(m_encoder, ProbeArguments(file.path));
}

void BatchEngine::WinShell_DataAvailable()
{
    const QString piece = m_runner->ReadAll();
    if (piece.isEmpty())
        return;
    emit consoleText(piece);
    if (m_encoding) {
        if (m_progress.EncodeText(piece))
            emit bar(m_progress.Bar());
        m_clock.Report(m_progress.Time(), m_progress.Speed());
        reportTimeLeft();
    } else {
        m_progress.ProbeText(piece);
    }
}

void BatchEngine::WinShell_Completed()
{
    if (m_encoding)
        encodeEnded();
    else
        probeEnded();
}

void BatchEngine::probeEnded()
{
    // The probe ended, whatever its status (the encoder ends a run without an output with an
    // error). Its last text is shown and read too.
    WinShell_DataAvailable();
    m_progress.StartEncode();
    emit bar(m_progress.Bar());
    m_clock.SetLength(m_progress.Total());

    // ProRes and DV are video formats: a source whose streams the probe listed, none of them
    // video (a sound file), has nothing to give them. (MP4 takes the sound alone.)
    if (m_target.mode != QLatin1String("mp4") && m_progress.StreamsListed() &&
        !m_progress.HasVideo()) {
        finishFile(Outcome::Failed,
                   NoVideoText(m_french, m_target.mode == QLatin1String("dv")
                                             ? QStringLiteral("DV")
                                             : QStringLiteral("ProRes")) +
                       m_queue.at(m_current).path + QLatin1Char('\n'));
        return;
    }

    // The run writes a hidden work file; an older output keeps its name until the run has
    // succeeded.
    m_currentWork = CreateWorkFile(m_currentOutput);
    QStringList arguments = m_encodeArguments;
    if (!arguments.isEmpty())
        arguments.last() = m_currentWork;
    m_runner->Start(m_encoder, arguments);
    // If the program ends through exit() (the X server gone), the runner kills the encoder
    // and removes its unfinished work file on the way out.
    m_runner->RemoveOnExit(m_currentWork);
    m_encoding = true;
}

void BatchEngine::encodeEnded()
{
    QString lastText = m_runner->ReadAll();
    // The rest of the text may hold the last position.
    m_progress.EncodeText(lastText);
    Outcome outcome = m_runner->Succeeded() ? Outcome::Completed : Outcome::Failed;
    if (outcome == Outcome::Completed) {
        QString why;
        if (PublishWorkFile(m_currentWork, m_currentOutput, &why)) {
            m_currentWork.clear();
        } else {
            outcome = Outcome::Failed;
            lastText += OutputNotNamedText(m_french, m_currentOutput, why) + QLatin1Char('\n');
        }
    }
    // A source cut short decodes up to the cut and the encoder ends with status 0: the file is
    // kept (it is all the source had), but not called complete.
    if (outcome == Outcome::Completed && m_progress.ShortOutput()) {
        outcome = Outcome::Incomplete;
        if (!lastText.isEmpty() && !lastText.endsWith(QLatin1Char('\n')))
            lastText += QLatin1Char('\n');
        lastText += ShortOutputText(m_french, m_progress.Time(), m_progress.Total(),
                                    m_currentOutput) +
                    QLatin1Char('\n');
    }
    finishFile(outcome, lastText);
}

void BatchEngine::finishFile(Outcome outcome, const QString& lastText)
{
    m_encoding = false;
    m_processing = false;
    static const QString marks[] = {QStringLiteral("[Completed]"), QStringLiteral("[Incomplete]"),
                                    QStringLiteral("[Failed]"), QStringLiteral("[Stopped]")};
    emit consoleText(lastText + marks[int(outcome)]);
    m_clock.FileDone(m_batchTime.elapsed());
    if (outcome == Outcome::Completed)
        ++m_completed;
    else
        ++m_failed;
    if (outcome == Outcome::Failed)
        removePartialOutput();

    const int index = m_current;
    const bool last = index + 1 >= m_queue.size();
    if (last)
        m_active = false;
    emit fileEnded(index, outcome);
    if (last) {
        emit batchEnded(m_completed, m_failed);
        return;
    }
    // A handler may have stopped the batch.
    if (!m_active)
        return;
    m_current += 1;
    NextFile();
}

void BatchEngine::failWithoutRun(const QString& reason)
{
    m_currentOutput.clear();
    m_failReason = reason;
    m_failTimer.start();
}

void BatchEngine::removePartialOutput()
{
    if (m_currentWork.isEmpty())
        return;
    QFile::remove(m_currentWork);
    m_currentWork.clear();
}

bool BatchEngine::stopRun()
{
    const bool failing = m_failTimer.isActive();
    m_failTimer.stop();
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
    if (stopRun())
        emit consoleText(QStringLiteral("[Stopped]"));
    m_active = false;
    m_encoding = false;
    m_processing = false;
    emit batchStopped(m_completed, int(m_queue.size()) - m_completed);
}

void BatchEngine::abort()
{
    stopRun();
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
