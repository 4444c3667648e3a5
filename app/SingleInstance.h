#pragma once

// One window per user session. The first start of the program listens on a local socket that
// only its user can reach; a later start in the same session hands its files to it (without
// files, it only asks for the window to come to the front) and ends.
//
//     SingleInstance instance;                          // the session's socket
//     if (instance.start(files) == SingleInstance::Start::HandedOver)
//         return 0;                                     // the running window took the files
//     ... the window ...
//     QObject::connect(&instance, &SingleInstance::filesReceived, &window, &main::OpenFiles);
//
// The session is the user and the display (WAYLAND_DISPLAY, else DISPLAY): each display has
// its own window. The socket lies in a folder of the user's alone, mode 0700:
// $XDG_RUNTIME_DIR/trevalo-quelvane, or, without a runtime folder, trevalo-quelvane-<uid> in
// the temporary folder. A folder of that name that is not the user's, or is a link, is not
// used: the program then starts on its own, as if no other ran. Each end also asks the system
// who the other end is, and talks only to its own user.
//
// A start that finds a socket nobody answers on (the program was killed, or hangs) takes the
// name over. Two starts at the same moment take turns (a lock file beside the socket), so that
// one listens and the other hands its files to it.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

#include <sys/types.h>

class QSocketNotifier;

namespace tq {

// Layer: application (tq_app); Qt Core only.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Start
    {
        First,      // no other instance: this one listens for later starts
        HandedOver, // the running instance took the files; this start is done
        Alone,      // no single instance to be had (see problem()): this one runs on its own
    };

    // socketPath: where the session's instance listens.
    explicit SingleInstance(const QString& socketPath = SessionSocketPath(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands files to the instance that runs in this session, waiting at most answerMs for it
    // to take them, or, when there is none, becomes that instance.
    Start start(const QList<QUrl>& files, int answerMs = 10000);

    QString socketPath() const { return m_socketPath; }
    // Why start() answered Alone.
    QString problem() const { return m_problem; }

    // The session's socket path.
    static QString SessionSocketPath();

signals:
    // A later start handed these files over; none when it only asked for the window.
    void filesReceived(const QList<QUrl>& files);

private:
    class Connection;

    // True when the running instance took the files.
    bool handOver(const QList<QUrl>& files, int answerMs);
    bool listen();
    void takeConnections();

    QString m_socketPath;
    QString m_problem;
    int m_listening = -1; // the listening socket, once this instance listens
    QSocketNotifier* m_acceptable = nullptr;
};

// Makes folder the user's alone: made with mode 0700, or, when it is there, a folder of the
// user's (not a link to one) whose mode is then narrowed to 0700. False, with the reason in
// *problem, when it cannot be: a file, a link, someone else's folder.
bool MakePrivateFolder(const QString& folder, QString* problem);

// The user at the other end of a connected local socket; none when the system cannot say.
std::optional<uid_t> PeerUser(qintptr descriptor);

// What a later start sends: the file items, and what the running instance reads back from it
// (none when the message is not one of ours).
QByteArray OpenFilesMessage(const QList<QUrl>& files);
std::optional<QList<QUrl>> ReadOpenFilesMessage(const QByteArray& message);

} // namespace tq
