#include "conversion/WinShellRunner.h"

#include <QMetaObject>

namespace tq {

WinShellRunner::WinShellRunner(QObject* parent) : QObject(parent) {}

WinShellRunner::~WinShellRunner()
{
    StopAndWait();
    delete m_lastProcess;
}

void WinShellRunner::Start(const QString& program, const QStringList& arguments)
{
    Abandon();

    const quint64 run = ++m_run;
    m_started = false;
    m_ended = false;
    m_succeeded = false;
    m_decoder = QStringDecoder(QStringDecoder::Utf8);

    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::started, this, [this] { m_started = true; });
    connect(m_process, &QProcess::readyRead, this, &WinShellRunner::DataAvailable);
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                Finish(m_started && status == QProcess::NormalExit && exitCode == 0);
            });
    connect(m_process, &QProcess::errorOccurred, this, [this, run](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash is followed by finished()
        // QProcess may report this from inside start(); the window must not see the end of
        // a run before the call that started it has returned.
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (run == m_run)
                    Finish(false);
            },
            Qt::QueuedConnection);
    });
    m_process->start(program, arguments);
}

QString WinShellRunner::ReadAll()
{
    if (!m_process)
        return QString();
    return m_decoder.decode(m_process->readAll());
}

bool WinShellRunner::IsRunning() const
{
    return m_process && !m_ended;
}

bool WinShellRunner::Succeeded() const
{
    return m_succeeded;
}

void WinShellRunner::Finish(bool succeeded)
{
    if (m_ended)
        return;
    m_ended = true;
    m_succeeded = succeeded;
    emit Completed();
}

void WinShellRunner::Abandon()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(-1);
    }
    DropProcess();
}

WinShellRunner::StopOutcome WinShellRunner::StopAndWait(int quitGraceMs, int terminateGraceMs)
{
    if (!m_process)
        return StopOutcome::NothingRunning;
    m_process->disconnect(this);
    StopOutcome outcome = StopOutcome::NothingRunning;
    if (m_process->state() == QProcess::Starting)
        m_process->waitForStarted(quitGraceMs);
    if (m_process->state() == QProcess::Running) {
        outcome = StopOutcome::OnRequest;
        m_process->write("q\n");
        m_process->waitForBytesWritten(quitGraceMs);
        if (!m_process->waitForFinished(quitGraceMs)) {
            outcome = StopOutcome::Terminated;
            m_process->terminate();
            if (!m_process->waitForFinished(terminateGraceMs)) {
                outcome = StopOutcome::Killed;
                m_process->kill();
                m_process->waitForFinished(-1);
            }
        }
    }
    DropProcess();
    return outcome;
}

void WinShellRunner::DropProcess()
{
    // The process may be the sender of the signal being handled right now (a window closed
    // from a run's completion handler stops the next run it has just started), so processes
    // are deleted by the event loop, or with the runner, never here.
    if (m_lastProcess)
        m_lastProcess->deleteLater();
    m_lastProcess = m_process;
    m_process = nullptr;
    m_ended = true;
    m_succeeded = false;
}

} // namespace tq
