#include "app/QuitSignals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tq {

namespace {

constexpr int QuitSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read in the event loop.
int signalSockets[2] = {-1, -1};

struct QuitState
{
    std::function<void(int)> onQuit;
    QPointer<QSocketNotifier> notifier;
    QList<int> taken;
    bool installed = false;
    bool closing = false;
};

QuitState& quitState()
{
    static QuitState state;
    return state;
}

// Runs on whichever thread the signal lands on, at any point of the program: only a write,
// with errno kept for the code it interrupted. With the socket full, a signal is already
// waiting to be read and this one adds nothing.
void signalArrived(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &number, 1);
    errno = savedErrno;
}

void quitSignalRead(int signal)
{
    QuitState& state = quitState();
    if (state.closing) {
        qInfo("Trevalo Quelvane: %s received while closing; the close goes on",
              QuitSignalName(signal));
        return;
    }
    state.closing = true;
    qInfo("Trevalo Quelvane: %s received; closing", QuitSignalName(signal));
    if (state.onQuit)
        state.onQuit(signal);
}

void readQuitSignals()
{
    unsigned char numbers[32];
    ssize_t count = 0;
    while ((count = ::read(signalSockets[1], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            quitSignalRead(numbers[i]);
}

bool makeSignalSockets()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return false;
    for (const int socket : signalSockets) {
        // Neither end is inherited by the encoder, and neither side ever waits on the other.
        ::fcntl(socket, F_SETFD, ::fcntl(socket, F_GETFD) | FD_CLOEXEC);
        ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

QList<int> InstallQuitSignals(QObject* owner, std::function<void(int signal)> onQuit)
{
    QuitState& state = quitState();
    state.onQuit = std::move(onQuit);
    state.closing = false;
    if (!state.installed) {
        if (!makeSignalSockets())
            return {};
        state.installed = true;
        for (const int signal : QuitSignalNumbers) {
            struct sigaction before = {};
            ::sigaction(signal, nullptr, &before);
            // Ignored at start means the user asked for it (nohup, a job started in the
            // background by a shell without job control): the program must not end on it.
            if (before.sa_handler == SIG_IGN)
                continue;
            struct sigaction action = {};
            action.sa_handler = signalArrived;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            if (::sigaction(signal, &action, nullptr) == 0)
                state.taken.append(signal);
        }
    }
    if (!state.notifier) {
        state.notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, owner);
        QObject::connect(state.notifier, &QSocketNotifier::activated, state.notifier,
                         [] { readQuitSignals(); });
    }
    return state.taken;
}

const char* QuitSignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

} // namespace tq
