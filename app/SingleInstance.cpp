#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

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

// A descriptor, closed when the object goes.
class Descriptor
{
public:
    explicit Descriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_descriptor; }
    int release() { return std::exchange(m_descriptor, -1); }

private:
    int m_descriptor;
};

// An exclusive advisory lock on a file, held while the object lives (and released by the
// system if the process ends first). Unlike a lock file with its owner written in it, taking
// it writes nothing to the disk: no flush of the disk's cache on the way to the window.
class SessionLock
{
public:
    SessionLock(const QString& path, int waitMs)
        : m_file(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_file.get() < 0)
            return;
        const QDeadlineTimer deadline(waitMs);
        while (::flock(m_file.get(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
                return;
            ::usleep(5000);
        }
    }

private:
    Descriptor m_file;
};

#if defined(MSG_NOSIGNAL)
constexpr int NoSignal = MSG_NOSIGNAL;
#else
constexpr int NoSignal = 0; // SO_NOSIGPIPE is set on the socket instead
#endif

// The local socket address of path; false when the path is too long for one.
bool socketAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray name = QFile::encodeName(path);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

// A descriptor made non-blocking, closed on exec (no encoder inherits it) and, where the
// system has no per-call flag for it, raising no SIGPIPE. False when the system refuses.
bool prepareSocket(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
#if defined(SO_NOSIGPIPE)
    const int one = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0 &&
           ::fcntl(descriptor, F_SETFD, FD_CLOEXEC) == 0;
}

// Waits until descriptor is ready for events or the deadline passes; false then.
bool waitFor(int descriptor, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd ready{descriptor, events, 0};
        const qint64 left = deadline.remainingTime();
        const int result = ::poll(&ready, 1, left < 0 ? -1 : int(qMin<qint64>(left, 1 << 30)));
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

// One later start's connection to the listening instance: its message read as it comes,
// answered and handed on once whole; closed when the message is not one of ours, grows past
// the longest, or does not end within 30 s.
class SingleInstance::Connection : public QObject
{
public:
    Connection(int descriptor, SingleInstance* instance)
        : QObject(instance), m_descriptor(descriptor), m_instance(instance),
          m_readable(descriptor, QSocketNotifier::Read)
    {
        connect(&m_readable, &QSocketNotifier::activated, this, &Connection::read);
        QTimer::singleShot(30000, this, &QObject::deleteLater);
    }
    ~Connection() override { m_readable.setEnabled(false); }

private:
    void read()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(m_descriptor.get(), buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (got <= 0) { // the other start went, or the connection failed
                finish();
                return;
            }
            m_message.append(buffer, got);
            if (m_message.size() > LongestMessage) {
                finish();
                return;
            }
        }
        if (!m_message.endsWith("\n\n"))
            return;
        const std::optional<QList<QUrl>> files = ReadOpenFilesMessage(m_message);
        if (files) {
            // Answered first: what the window does with the files is no longer the other
            // start's business.
            ::send(m_descriptor.get(), Taken.data(), size_t(Taken.size()), NoSignal);
        }
        finish();
        if (files)
            emit m_instance->filesReceived(*files);
    }

    void finish()
    {
        m_readable.setEnabled(false);
        deleteLater();
    }

    Descriptor m_descriptor;
    SingleInstance* m_instance;
    QSocketNotifier m_readable;
    QByteArray m_message;
};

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

SingleInstance::~SingleInstance()
{
    if (m_listening < 0)
        return;
    delete m_acceptable;
    ::close(m_listening);
    // The name goes with the instance that listens on it.
    ::unlink(QFile::encodeName(m_socketPath).constData());
}

SingleInstance::Start SingleInstance::start(const QList<QUrl>& files, int answerMs)
{
    if (!MakePrivateFolder(QFileInfo(m_socketPath).path(), &m_problem))
        return Start::Alone;
    // Two starts at once: the second waits until the first listens, then hands over to it.
    // Without the lock (it could not be had in time), the starts go ahead all the same.
    const SessionLock lock(m_socketPath + QStringLiteral(".lock"), answerMs);
    if (handOver(files, answerMs))
        return Start::HandedOver;
    return listen() ? Start::First : Start::Alone;
}

bool SingleInstance::handOver(const QList<QUrl>& files, int answerMs)
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, &address))
        return false;
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (socket.get() < 0 || !prepareSocket(socket.get()))
        return false;
    const QDeadlineTimer deadline(answerMs);
    // A listener whose queue of connections is full is tried again until the deadline.
    while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
           0) {
        if (errno == EINPROGRESS || errno == EALREADY || errno == EINTR) {
            int error = 0;
            socklen_t length = sizeof error;
            if (!waitFor(socket.get(), POLLOUT, deadline) ||
                ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
                error != 0)
                return false;
            break;
        }
        if (errno != EAGAIN || deadline.hasExpired())
            return false; // nobody listens
        ::usleep(10000);
    }
    if (PeerUser(socket.get()) != ::geteuid())
        return false; // not ours: the names of the user's files go to no one else
    const QByteArray message = OpenFilesMessage(files);
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t wrote = ::send(socket.get(), message.constData() + sent,
                                     size_t(message.size() - sent), NoSignal);
        if (wrote > 0)
            sent += wrote;
        else if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        else if (!waitFor(socket.get(), POLLOUT, deadline))
            return false;
    }
    QByteArray answer;
    while (!answer.contains(Taken)) {
        char buffer[64];
        const ssize_t got = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (got > 0)
            answer.append(buffer, got);
        else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
        else if (!waitFor(socket.get(), POLLIN, deadline))
            return false;
    }
    return true;
}

bool SingleInstance::listen()
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, &address)) {
        m_problem = m_socketPath + QStringLiteral(": the name is too long for a local socket");
        return false;
    }
    const QByteArray name = QFile::encodeName(m_socketPath);
    auto fail = [this] {
        m_problem = m_socketPath + QStringLiteral(": ") + systemError();
        return false;
    };
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (socket.get() < 0 || !prepareSocket(socket.get()))
        return fail();
    // The name may be left by an instance that was killed, or that did not answer: this one
    // takes it over.
    ::unlink(name.constData());
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail();
    // The folder is the user's alone already; the socket is too.
    if (::chmod(name.constData(), 0600) != 0 || ::listen(socket.get(), SOMAXCONN) != 0) {
        const bool failed = fail();
        ::unlink(name.constData());
        return failed;
    }
    m_listening = socket.release();
    m_acceptable = new QSocketNotifier(m_listening, QSocketNotifier::Read, this);
    connect(m_acceptable, &QSocketNotifier::activated, this, &SingleInstance::takeConnections);
    return true;
}

void SingleInstance::takeConnections()
{
    for (;;) {
        Descriptor connection(::accept(m_listening, nullptr, nullptr));
        if (connection.get() < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waiting (or the system refuses more for now)
        }
        if (!prepareSocket(connection.get()) || PeerUser(connection.get()) != ::geteuid())
            continue;
        new Connection(connection.release(), this);
    }
}

} // namespace tq
