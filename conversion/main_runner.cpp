#include "conversion/main.h"

#include "app/App.h"
#include "conversion/DesktopNotice.h"
#include "conversion/WindowTexts.h"
#include "widgets/TextColour.h"

#include <QFile>
#include <QFileInfo>

namespace tq {

// The encoder's runs: console text, progress bar, and what follows the end of
// each run.

void main::WinShell_DataAvailable(WinShellRunner* control)
{
    const QString piece = control->ReadAll();
    if (piece.isEmpty())
        return;
    m_OutputField->appendText(piece);
    if (encoding) {
        if (m_progress.EncodeText(piece))
            showBar(m_progress.Bar());
        time = float(m_progress.Time());
        m_clock.Report(m_progress.Time(), m_progress.Speed());
        showTimeLeft(false);
    } else {
        m_progress.ProbeText(piece);
        total = float(m_progress.Total());
    }
}

void main::WinShell_Completed(WinShellRunner* control)
{
    if (!encoding) {
        // The probe ended, whatever its status (the encoder ends a run without an
        // output with an error). Its last text is shown and read too.
        WinShell_DataAvailable(control);
        m_progress.StartEncode();
        total = float(m_progress.Total());
        time = 0;
        showBar(m_progress.Bar());
        m_clock.SetLength(m_progress.Total());

        // ProRes and DV are video formats: a source whose streams the probe listed, none of
        // them video (a sound file), has nothing to give them. (MP4 takes the sound alone.)
        if (mode != QLatin1String("mp4") && m_progress.StreamsListed() && !m_progress.HasVideo()) {
            const bool fr = App::instance().fr;
            finishFile(FileOutcome::Failed,
                       NoVideoText(fr, mode == QLatin1String("dv") ? QStringLiteral("DV")
                                                                   : QStringLiteral("ProRes")) +
                           m_droplst->item(currentItem)->text() + QLatin1Char('\n'));
            return;
        }

        // The run writes a hidden work file; an older output keeps its name until the run
        // has succeeded.
        m_currentWork = CreateWorkFile(m_currentOutput);
        QStringList arguments = encodeSTR;
        if (!arguments.isEmpty())
            arguments.last() = m_currentWork;
        control->Start(App::instance().ffpath, arguments);
        // If the program ends through exit() (the X server gone), the runner kills the
        // encoder and removes its unfinished work file on the way out.
        control->RemoveOnExit(m_currentWork);
        processing = true;
        encoding = true;
        return;
    }

    QString lastText = control->ReadAll();
    // The rest of the text may hold the last position.
    m_progress.EncodeText(lastText);
    FileOutcome outcome = control->Succeeded() ? FileOutcome::Completed : FileOutcome::Failed;
    if (outcome == FileOutcome::Completed) {
        QString why;
        if (PublishWorkFile(m_currentWork, m_currentOutput, &why)) {
            m_currentWork.clear();
        } else {
            outcome = FileOutcome::Failed;
            lastText +=
                OutputNotNamedText(App::instance().fr, m_currentOutput, why) + QLatin1Char('\n');
        }
    }
    // A source cut short decodes up to the cut and the encoder ends with status 0: the file is
    // kept (it is all the source had), but not called complete.
    if (outcome == FileOutcome::Completed && m_progress.ShortOutput()) {
        outcome = FileOutcome::Incomplete;
        if (!lastText.isEmpty() && !lastText.endsWith(QLatin1Char('\n')))
            lastText += QLatin1Char('\n');
        lastText += ShortOutputText(App::instance().fr, m_progress.Time(), m_progress.Total(),
                                    m_currentOutput) +
                    QLatin1Char('\n');
    }
    finishFile(outcome, lastText);
}

void main::finishFile(FileOutcome outcome, const QString& lastText)
{
    if (currentItem == totalItem)
        OneMore = false;
    encoding = false;
    m_txt->setText(lbtmp);
    processing = false;
    static const QString marks[] = {QStringLiteral("[Completed]"), QStringLiteral("[Incomplete]"),
                                    QStringLiteral("[Failed]")};
    m_OutputField->appendText(lastText + marks[int(outcome)]);
    m_clock.FileDone(m_batchTime.elapsed());
    if (outcome == FileOutcome::Completed)
        ++m_completedInBatch;
    else
        ++m_failedInBatch;
    if (outcome == FileOutcome::Failed)
        removePartialOutput();

    if (!OneMore) {
        showBatchOutcome();
        setBatchControlsEnabled(true);
        batchEnded();
    }
    showBar(0);

    if (OneMore && currentItem < totalItem) {
        currentItem += 1;
        NextFile(m_droplst->item(currentItem)->text());
        m_txt->setText(ShNfo(currentItem, totalItem));
    }
}

void main::setBatchControlsEnabled(bool enabled)
{
    // The options button goes with the others as a batch starts, and comes back last as it
    // ends, only with the format that uses it (ProRes).
    for (QWidget* control : {m_Rad1, m_Rad2, m_Rad3})
        control->setEnabled(enabled);
    if (!enabled)
        m_btnopt->setEnabled(false);
    m_btndest->setEnabled(enabled);
    m_btnadest->setEnabled(enabled);
    if (enabled && !isBtn)
        m_btnopt->setEnabled(true);
}

void main::showBar(int value)
{
    if (value == ConsoleProgress::Busy) {
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(0, 100);
    m_bar->setValue(value);
}

void main::showBatchOutcome()
{
    const bool fr = App::instance().fr;
    if (m_batchActive)
        m_nfo->setFont(m_nfoFont);
    if (m_failedInBatch == 0) {
        m_nfo->setText(DoneText(fr));
        SetTextColour(m_nfo, QPalette::WindowText, DoneColour);
    } else {
        m_nfo->setText(FailedText(fr, m_failedInBatch));
        SetTextColour(m_nfo, QPalette::WindowText, FailedColour);
    }
    m_nfo->setVisible(true);
}

void main::removePartialOutput()
{
    if (m_currentWork.isEmpty())
        return;
    QFile::remove(m_currentWork);
    m_currentWork.clear();
}

void main::stopRun()
{
    m_failTimer.stop();
    if (!m_WinShell || !m_WinShell->IsRunning())
        return;
    const bool wasEncoding = encoding;
    m_WinShell->StopAndWait();
    encoding = false;
    processing = false;
    if (wasEncoding)
        removePartialOutput();
}

void main::stopBatch()
{
    if (!m_batchActive)
        return;
    // The current file's text so far stays; its unfinished output goes.
    const bool running = m_WinShell->IsRunning() || m_failTimer.isActive();
    stopRun(); // waits for the encoder and removes its work file
    if (running)
        m_OutputField->appendText(QStringLiteral("[Stopped]"));
    OneMore = false;
    encoding = false;
    processing = false;
    m_txt->setText(lbtmp);
    showBar(0);

    const bool fr = App::instance().fr;
    m_nfo->setFont(m_nfoFont);
    m_nfo->setText(StoppedText(fr, m_completedInBatch, m_droplst->count() - m_completedInBatch));
    SetTextColour(m_nfo, QPalette::WindowText, TimeLeftColour);
    m_nfo->setVisible(true);
    setBatchControlsEnabled(true);
    m_batchActive = false;
    m_notice->progressDone();
}

void main::showTimeLeft(bool now)
{
    if (!m_batchActive)
        return;
    const qint64 at = m_batchTime.elapsed();
    if (!now && m_timeLeftShownAt > 0 && at - m_timeLeftShownAt < 500)
        return;
    m_timeLeftShownAt = at;

    const QString text =
        TimeLeftText(App::instance().fr, m_clock.FileLeft(),
                     m_droplst->count() > 1 ? m_clock.BatchLeft(at) : std::nullopt);
    QFont plain = m_nfoFont;
    plain.setBold(false);
    m_nfo->setFont(plain);
    SetTextColour(m_nfo, QPalette::WindowText, TimeLeftColour);
    m_nfo->setText(text);
    m_nfo->setVisible(!text.isEmpty());

    const int files = qMax(1, m_droplst->count());
    const double file =
        m_progress.DurationKnown() ? qBound(0.0, m_progress.Time() / m_progress.Total(), 1.0) : 0.0;
    m_notice->progress((m_clock.FilesDone() + file) / files);
}

void main::batchEnded()
{
    m_batchActive = false;
    m_notice->progressDone();
    if (!isActiveWindow())
        m_notice->notify(QStringLiteral("Trevalo Quelvane"),
                         BatchNoticeText(App::instance().fr, m_completedInBatch, m_failedInBatch));
}

} // namespace tq
