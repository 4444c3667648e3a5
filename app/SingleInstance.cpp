#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {

namespace {

constexpr QByteArrayView MessageHeader = "org.trevalo.quelvane open 1\n";
constexpr QByteArrayView Taken = "taken\n";
// The longest message a running instance reads: a command line is at most a few MiB
// (ARG_MAX), percent-encoding makes it at most three times longer.
constexpr qsizetype LongestMessage = 32 * 1024 * 1024;

// The display's name as part of a file name.
QString displayPart()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    for (QChar& c : display) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        if (!plain)
            c = u'_';
    }
    return display;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An exclusive advisory lock on a file, held while the object lives (and released by the
// system if the process ends first). Unlike a lock file with its owner written in it, taking
// it writes nothing to the disk: no flush of the disk's cache on the way to the window.
class SessionLock
{
public:
    SessionLock(const QString& path, int waitMs)
    {
        m_descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_descriptor < 0)
            return;
        const QDeadlineTimer deadline(waitMs);
        while (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
                return;
            ::usleep(5000);
        }
    }
    ~SessionLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

private:
    int m_descriptor = -1;
};

} // namespace

QString SingleInstance::SessionSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder =
        !runtime.isEmpty() && QFileInfo(runtime).isDir()
            ? runtime + QStringLiteral("/trevalo-quelvane")
            : QDir::tempPath() + QStringLiteral("/trevalo-quelvane-%1").arg(::geteuid());
    const QString display = displayPart();
    return folder + QStringLiteral("/window") +
           (display.isEmpty() ? QString() : QLatin1Char('-') + display);
}

bool MakePrivateFolder(const QString& folder, QString* problem)
{
    const QByteArray path = QFile::encodeName(folder);
    auto fail = [&](const QString& why) {
        if (problem)
            *problem = folder + QStringLiteral(": ") + why;
        return false;
    };
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return fail(systemError());
    struct stat status
    {
    };
    if (::lstat(path.constData(), &status) != 0)
        return fail(systemError());
    if (!S_ISDIR(status.st_mode))
        return fail(QStringLiteral("not a folder"));
    if (status.st_uid != ::geteuid())
        return fail(QStringLiteral("the folder belongs to another user"));
    if ((status.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return fail(systemError());
    return true;
}

std::optional<uid_t> PeerUser(qintptr descriptor)
{
    const int socket = static_cast<int>(descriptor);
#if defined(SO_PEERCRED)
    struct ucred credentials
    {
    };
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
#else
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(socket, &user, &group) != 0)
        return std::nullopt;
    return user;
#endif
}

QByteArray OpenFilesMessage(const QList<QUrl>& files)
{
    // One encoded URL a line (a line break in a name is percent-encoded), then an empty line.
    QByteArray message(MessageHeader.data(), MessageHeader.size());
    for (const QUrl& file : files)
        message += file.toEncoded() + '\n';
    message += '\n';
    return message;
}

std::optional<QList<QUrl>> ReadOpenFilesMessage(const QByteArray& message)
{
    if (!message.startsWith(MessageHeader) || !message.endsWith("\n\n"))
        return std::nullopt;
    QList<QUrl> files;
    const QList<QByteArray> lines = message.sliced(MessageHeader.size()).split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const QUrl file = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!file.isValid() || !file.isLocalFile())
            return std::nullopt;
        files << file;
    }
    return files;
}

SingleInstance::SingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent), m_socketPath(socketPath)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::start(const QList<QUrl>& files, int answerMs)
{
    if (!MakePrivateFolder(QFileInfo(m_socketPath).path(), &m_problem))
        return Start::Alone;
    // Two starts at once: the second waits until the first listens, then hands over to it.
    // Without the lock (it could not be had in time), the starts go ahead all the same.
    const SessionLock lock(m_socketPath + QStringLiteral(".lock"), answerMs);
    const std::optional<bool> handed = handOver(files, answerMs);
    if (handed == true)
        return Start::HandedOver;
    return listen() ? Start::First : Start::Alone;
}

std::optional<bool> SingleInstance::handOver(const QList<QUrl>& files, int answerMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(answerMs))
        return std::nullopt; // nobody listens
    const std::optional<uid_t> peer = PeerUser(socket.socketDescriptor());
    if (peer != ::geteuid()) {
        // Not ours: the names of the user's files go to no one else.
        socket.abort();
        return false;
    }
    const QDeadlineTimer deadline(answerMs);
    auto remaining = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
    socket.write(OpenFilesMessage(files));
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(remaining())) {
    }
    QByteArray answer;
    for (;;) {
        answer += socket.readAll();
        if (answer.contains(Taken) || !socket.waitForReadyRead(remaining())) {
            answer += socket.readAll();
            break;
        }
    }
    socket.abort();
    return answer.contains(Taken);
}

bool SingleInstance::listen()
{
    // The name may be left by an instance that was killed, or that did not answer: this one
    // takes it over.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        m_problem = m_socketPath + QStringLiteral(": ") + m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnections);
    return true;
}

void SingleInstance::takeConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (PeerUser(socket->socketDescriptor()) != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A start that never finishes its message is not waited for.
        QTimer::singleShot(30000, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QByteArray message = socket->property("message").toByteArray() + socket->readAll();
            if (message.size() > LongestMessage) {
                socket->abort();
                return;
            }
            if (!message.endsWith("\n\n")) {
                socket->setProperty("message", message);
                return;
            }
            const std::optional<QList<QUrl>> files = ReadOpenFilesMessage(message);
            if (!files) {
                socket->abort();
                return;
            }
            // Answered first: what the window does with the files is no longer the other
            // start's business.
            socket->write(Taken.data(), Taken.size());
            socket->disconnectFromServer();
            emit filesReceived(*files);
        });
    }
}

} // namespace tq
