#include "conversion/main.h"

#include "conversion/DesktopNotice.h"
#include "conversion/WindowTexts.h"
#include "widgets/TextColour.h"

namespace tq {

// What the window shows of the batch engine's work: the console text, the bar, the position
// and the status line, and the controls a batch locks.

void main::connectEngine()
{
    connect(m_engine, &BatchEngine::batchStarted, this, &main::showBatchStarted);
    connect(m_engine, &BatchEngine::queueGrew, this, &main::showQueue);
    connect(m_engine, &BatchEngine::consoleText, this, &main::showConsoleText);
    connect(m_engine, &BatchEngine::keptText, this, &main::showKeptText);
    connect(m_engine, &BatchEngine::bar, this, &main::showBar);
    connect(m_engine, &BatchEngine::fileStarted, this, &main::showFileStarted);
    connect(m_engine, &BatchEngine::fileEnded, this, &main::showFileEnded);
    connect(m_engine, &BatchEngine::timeLeft, this, &main::showTimeLeft);
    connect(m_engine, &BatchEngine::batchEnded, this, &main::batchEnded);
    connect(m_engine, &BatchEngine::batchStopped, this, &main::showBatchStopped);
    connect(m_engine, &BatchEngine::encoderMissing, this, &main::encoderMissing);
}

// Each batch's whole text also goes to its log file, as it comes.
void main::showConsoleText(const QString& text)
{
    m_OutputField->appendText(text);
    m_log.append(text);
}

void main::showKeptText(const QString& text)
{
    m_OutputField->appendKept(text);
    m_log.appendKept(text);
}

void main::showFileStarted(int index, int count)
{
    // The time left said of the file before is no longer true: the line waits for the next
    // figure.
    m_nfo->setVisible(false);
    showQueue(index, count);
    if (count == 1)
        m_txt->setText(EncodingText(m_environment.french));
}

void main::showFileEnded()
{
    m_txt->setText(lbtmp);
    showBar(0);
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
    // The bar would paint itself at once, and the whole window's waiting changes with it (the
    // console's new lines), at every value; held, it is painted with them at the next frame.
    m_bar->setUpdatesEnabled(false);
    m_bar->setValue(value);
    m_bar->setUpdatesEnabled(true);
}

void main::showBatchOutcome(int failed)
{
    const bool fr = m_environment.french;
    m_nfo->setFont(m_nfoFont);
    if (failed == 0) {
        m_nfo->setText(DoneText(fr));
        SetTextColour(m_nfo, QPalette::WindowText, DoneColour);
    } else {
        m_nfo->setText(FailedText(fr, failed));
        SetTextColour(m_nfo, QPalette::WindowText, FailedColour);
    }
    m_nfo->setVisible(true);
}

void main::stopRun()
{
    stopIntake();
    m_engine->abort();
}

void main::stopBatch()
{
    m_engine->stop();
    stopIntake();
}

void main::showBatchStopped(int completed, int notConverted)
{
    m_log.finish();
    m_txt->setText(lbtmp);
    showBar(0);
    m_nfo->setFont(m_nfoFont);
    m_nfo->setText(StoppedText(m_environment.french, completed, notConverted));
    SetTextColour(m_nfo, QPalette::WindowText, TimeLeftColour);
    m_nfo->setVisible(true);
    setBatchControlsEnabled(true);
    m_notice->progressDone();
}

void main::showTimeLeft(std::optional<double> file, std::optional<double> batch, double done)
{
    const QString text = TimeLeftText(m_environment.french, file, batch);
    QFont plain = m_nfoFont;
    plain.setBold(false);
    m_nfo->setFont(plain);
    SetTextColour(m_nfo, QPalette::WindowText, TimeLeftColour);
    m_nfo->setText(text);
    m_nfo->setVisible(!text.isEmpty());
    m_notice->progress(done);
}

void main::batchEnded(int completed, int failed)
{
    m_log.finish();
    showBatchOutcome(failed);
    setBatchControlsEnabled(true);
    m_notice->progressDone();
    if (!isActiveWindow())
        m_notice->notify(QStringLiteral("Trevalo Quelvane"),
                         BatchNoticeText(m_environment.french, completed, failed));
}

} // namespace tq
