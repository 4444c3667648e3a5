#include "conversion/BatchLog.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace tq {

namespace {

constexpr QFile::Permissions PrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions PrivateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions OwnerOnly =
    PrivateFolder | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// A log's name: its batch's start time, and a number from 2 on when that second's name was
// taken. Other files in the folder are not the program's and stay.
const QRegularExpression& LogName()
{
    static const QRegularExpression name(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)(?:_(\d{1,9}))?\.log$)"));
    return name;
}

// Makes the folder and the missing folders above it, each private to the user, as the
// freedesktop base directories ask of the state folder. The program's own folders lose what
// they allow others, should they have been made otherwise; what they allow the user stays (a
// folder the user made read-only stays so, and takes no log).
bool MakePrivateFolder(const QString& folder, int ownLevels)
{
    QStringList missing;
    for (QString path = QDir::cleanPath(folder); !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString& path : std::as_const(missing))
        if (!QDir().mkdir(path, PrivateFolder) && !QFileInfo(path).isDir())
            return false;
    QString own = QDir::cleanPath(folder);
    for (int level = 0; level < ownLevels; ++level, own = QFileInfo(own).path())
        if (QFileInfo(own).isDir())
            QFile::setPermissions(own, QFile::permissions(own) & OwnerOnly);
    return QFileInfo(folder).isDir();
}

} // namespace

QString BatchLog::Folder()
{
#ifdef Q_OS_MACOS
    return QDir::homePath() + QStringLiteral("/Library/Logs/Trevalo Quelvane");
#else
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/trevalo-quelvane/logs");
#endif
}

bool BatchLog::start()
{
    finish();
    const QString folder = Folder();
#ifdef Q_OS_MACOS
    const int ownLevels = 1;
#else
    const int ownLevels = 2; // trevalo-quelvane and its logs
#endif
    if (!MakePrivateFolder(folder, ownLevels))
        return false;

    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // A name taken by an earlier batch of the same second (in this program or another one)
    // is never opened: the file is made new or not at all.
    for (int number = 1; number <= 1000; ++number) {
        const QString name =
            number == 1 ? stamp : stamp + QLatin1Char('_') + QString::number(number);
        m_file.setFileName(folder + QLatin1Char('/') + name + QStringLiteral(".log"));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                        PrivateFile))
            break;
        if (!m_file.exists())
            return false; // the folder takes no file
    }
    if (!m_file.isOpen())
        return false;
    m_textBytes = 0;
    m_full = false;
    removeOldLogs(folder);
    return true;
}

void BatchLog::removeOldLogs(const QString& folder) const
{
    struct Log
    {
        QString stamp;
        int number;
        QString name;
    };
    QList<Log> logs;
    const QString own = QFileInfo(m_file.fileName()).fileName();
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = LogName().match(name);
        if (match.hasMatch() && name != own)
            logs.append(
                {match.captured(1), match.hasCaptured(2) ? match.captured(2).toInt() : 1, name});
    }
    // Newest first; the new log is kept whatever its name, should the clock have gone back.
    std::sort(logs.begin(), logs.end(), [](const Log& a, const Log& b) {
        return std::tie(b.stamp, b.number) < std::tie(a.stamp, a.number);
    });
    for (qsizetype n = KeptLogs - 1; n < logs.size(); ++n)
        dir.remove(logs[n].name);
}

void BatchLog::append(const QString& text)
{
    if (!isOn() || m_full || text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    if (m_textBytes + bytes.size() > MaxBytes) {
        m_full = true;
        const QString size = QString::number(MaxBytes >> 20);
        write((m_french ? QStringLiteral("\n[Journal plein : le texte de l'encodeur au-delà de "
                                         "%1 Mio n'y est pas écrit.]\n")
                        : QStringLiteral("\n[Log full: the encoder's text beyond %1 MiB is not "
                                         "written to it.]\n"))
                  .arg(size)
                  .toUtf8());
        return;
    }
    m_textBytes += bytes.size();
    write(bytes);
}

void BatchLog::appendKept(const QString& text)
{
    if (isOn() && !text.isEmpty())
        write(text.toUtf8());
}

void BatchLog::write(const QByteArray& bytes)
{
    if (m_file.write(bytes) != bytes.size())
        finish(); // a full disk, a folder gone with its device: no more log for this batch
}

void BatchLog::finish()
{
    m_file.close();
}

} // namespace tq
