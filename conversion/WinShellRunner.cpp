#include "conversion/WinShellRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace tq {

namespace {

// What an end of the program through exit() must not leave behind: the encoder of the run
// under way and the file it writes. exit() may come from deep inside the toolkit with other
// threads still running, so the clean-up reads plain memory and makes plain system calls.
struct ExitCleanup
{
    std::atomic<const void*> owner{nullptr};
    std::atomic<pid_t> encoder{0};
    std::atomic<bool> hasFile{false};
    char file[4096] = {};
};

ExitCleanup exitCleanup;

void cleanUpAtExit()
{
    if (const pid_t encoder = exitCleanup.encoder.exchange(0); encoder > 0) {
        ::kill(encoder, SIGKILL);
        // Gone before its file is removed, so that it cannot open the file again; waited for
        // a second at most, so that a process stuck in the kernel cannot hold up the exit.
        for (int i = 0; i < 100; ++i) {
            const pid_t waited = ::waitpid(encoder, nullptr, WNOHANG);
            if (waited == encoder || (waited == -1 && errno != EINTR))
                break;
            const timespec pause{0, 10'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    if (exitCleanup.hasFile.exchange(false))
        ::unlink(exitCleanup.file);
}

// Runs in the encoder's process between fork and exec: system calls only.
void prepareEncoderProcess([[maybe_unused]] pid_t program)
{
    // A group of its own: Ctrl+C in a terminal, or a signal to the program's whole group,
    // must not stop the encoder behind the program's back; the program stops it in order.
    ::setpgid(0, 0);
#ifdef Q_OS_LINUX
    // Killed when the program ends, whatever ends it: nothing is left then to judge the
    // encoder's work or remove it. SIGKILL rather than SIGTERM, on which ffmpeg would go on
    // to finish a file that nobody keeps, or not stop at all while it waits on its input.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the line above took effect.
    if (::getppid() != program)
        ::_exit(127);
#endif
    // macOS has no parent-death signal. An exit() still kills the encoder (cleanUpAtExit),
    // but after a crash or SIGKILL of the program it runs on to the end of its input and
    // leaves its file.
}

// Sends signal to the encoder's process group: an encoder behind a wrapper script, or one that
// starts helpers of its own, leaves none of them running. The group is the encoder's alone
// (it made it as it started), so nothing else is reached.
void signalGroup(qint64 pid, int signal)
{
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}

} // namespace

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
    const pid_t self = ::getpid();
    m_process->setChildProcessModifier([self] { prepareEncoderProcess(self); });
    connect(m_process, &QProcess::started, this, [this] { m_started = true; });
    connect(m_process, &QProcess::readyRead, this, &WinShellRunner::DataAvailable);
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                Finish(m_started && status == QProcess::NormalExit && exitCode == 0);
            });
    connect(m_process, &QProcess::errorOccurred, this, [this, run](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;     // a crash is followed by finished()
        ForgetAtExit(); // no encoder runs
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

    static const bool cleanUpRegistered = std::atexit(cleanUpAtExit) == 0;
    Q_UNUSED(cleanUpRegistered);
    if (const qint64 pid = m_process->processId(); pid > 0 && m_exitWatch) {
        exitCleanup.hasFile = false;
        exitCleanup.encoder = pid_t(pid);
        exitCleanup.owner = this;
    }
}

void WinShellRunner::RemoveOnExit(const QString& file)
{
    if (!IsRunning() || exitCleanup.owner != this)
        return;
    const QByteArray path = QFile::encodeName(QFileInfo(file).absoluteFilePath());
    if (file.isEmpty() || path.size() >= qsizetype(sizeof exitCleanup.file))
        return;
    exitCleanup.hasFile = false;
    std::memcpy(exitCleanup.file, path.constData(), size_t(path.size()) + 1);
    exitCleanup.hasFile = true;
}

void WinShellRunner::ForgetAtExit()
{
    const void* self = this;
    if (!exitCleanup.owner.compare_exchange_strong(self, nullptr))
        return;
    exitCleanup.encoder = 0;
    exitCleanup.hasFile = false;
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
    ForgetAtExit();
    m_ended = true;
    m_succeeded = succeeded;
    emit Completed();
}

void WinShellRunner::Abandon()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    const qint64 pid = m_process->processId();
    if (m_process->state() != QProcess::NotRunning) {
        signalGroup(pid, SIGKILL);
        m_process->kill();
        m_process->waitForFinished(-1);
    }
    signalGroup(pid, SIGKILL);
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
    const qint64 pid = m_process->processId();
    if (m_process->state() == QProcess::Running) {
        outcome = StopOutcome::OnRequest;
        m_process->write("q\n");
        m_process->waitForBytesWritten(quitGraceMs);
        if (!m_process->waitForFinished(quitGraceMs)) {
            outcome = StopOutcome::Terminated;
            signalGroup(pid, SIGTERM);
            m_process->terminate();
            if (!m_process->waitForFinished(terminateGraceMs)) {
                outcome = StopOutcome::Killed;
                signalGroup(pid, SIGKILL);
                m_process->kill();
                m_process->waitForFinished(-1);
            }
        }
    }
    // Whatever the encoder started and left behind goes with it.
    signalGroup(pid, SIGKILL);
    DropProcess();
    return outcome;
}

void WinShellRunner::DropProcess()
{
    // The process may be the sender of the signal being handled right now (a window closed
    // from a run's completion handler stops the next run it has just started), so processes
    // are deleted by the event loop, or with the runner, never here.
    ForgetAtExit();
    if (m_lastProcess)
        m_lastProcess->deleteLater();
    m_lastProcess = m_process;
    m_process = nullptr;
    m_ended = true;
    m_succeeded = false;
}

} // namespace tq
