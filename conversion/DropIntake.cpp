#include "conversion/DropIntake.h"

#include <algorithm>
#include <vector>

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

#include "cipher/AsciiCase.h"
#include "conversion/CommandBuilder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {

namespace {

bool isUtf8(QByteArrayView bytes)
{
    return bytes.isValidUtf8();
}

FileIdentity identityOf(const struct stat& status)
{
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

// The identity of the file at the path's bytes, links followed.
std::optional<FileIdentity> identityOfBytes(const QByteArray& path)
{
    struct stat status;
    if (::stat(path.constData(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

// Takes opener + a number from 2 up (no leading zero) + ")" off the end of head, as the
// numbered names of a batch end; false, head unchanged, when head does not end so.
bool chopNumbered(QStringView& head, QStringView opener)
{
    if (!head.endsWith(u')'))
        return false;
    qsizetype start = head.size() - 1;
    while (start > 0 && head[start - 1] >= u'0' && head[start - 1] <= u'9')
        --start;
    const QStringView number = head.sliced(start, head.size() - 1 - start);
    if (number.isEmpty() || number.front() == u'0' || number == u"1")
        return false;
    const QStringView before = head.first(start);
    if (!ascii::endsWith(before, opener))
        return false;
    head = before.chopped(opener.size());
    return true;
}

bool chopEnding(QStringView& head, QStringView ending)
{
    if (!ascii::endsWith(head, ending))
        return false;
    head.chop(ending.size());
    return true;
}

// The walk of one drop: its items in order, each dropped folder depth first.
class Walk
{
public:
    Walk(const std::function<void(QueuedFile&&)>& take, const std::function<bool()>& stopped)
        : m_take(take), m_stopped(stopped)
    {
    }

    // Once stopped, stopped for good; asked between entries, so that a walk ends within one
    // entry's work of the question being answered true.
    bool stop()
    {
        if (!m_stop && m_stopped)
            m_stop = m_stopped();
        return m_stop;
    }

    int leftOutOutputs() const { return m_leftOutOutputs; }

    void item(const QUrl& url)
    {
        if (!url.isLocalFile())
            return;
        QString path = url.toLocalFile();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path.isEmpty())
            return;
        // The URL keeps a name's bytes percent-encoded; its text form has lost them.
        QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        while (bytes.size() > 1 && bytes.endsWith('/'))
            bytes.chop(1);
        // The same item again; by its text, since an extension-less file dropped twice has
        // another name after its first turn.
        if (m_droppedItems.contains(bytes))
            return;
        m_droppedItems.insert(bytes);

        if (!isUtf8(bytes)) {
            queueOnce({path, SourceProblem::NameNotUtf8}, identityOfBytes(bytes));
            return;
        }
        if (QFileInfo(path).isDir()) {
            walkFolder(bytes);
            return;
        }
        const std::optional<FileIdentity> id = identityOfBytes(bytes);
        if (id && m_queued.contains(*id))
            return; // never renamed when it is not queued
        if (getextension(path).isEmpty() && SourceProblemOf(path) == SourceProblem::None)
            path = GiveMovExtension(path);                     // the same file under its new name
        queueOnce({std::move(path), SourceProblem::None}, id); // a pipe or device fails at its turn
    }

private:
    // A folder's entries. Their names are kept in one text, so that a folder of many thousand
    // files costs a few allocations, not one per name.
    struct Listing
    {
        enum class Kind
        {
            File,
            Folder,
            NotUtf8
        };
        struct Entry
        {
            qsizetype key = 0, keyLength = 0;     // in keys
            qsizetype bytes = 0, bytesLength = 0; // in names' bytes; only for NotUtf8
            Kind kind = Kind::File;
        };

        // Each entry's name as text, one after another: entries sort by it as their paths
        // would, so a folder's ends in "/" ("sub.avi" < "sub/clip" < "sub0.avi").
        QString keys;
        QByteArray bytes; // the names that are not UTF-8, as the file system holds them
        std::vector<Entry> entries;

        QStringView key(const Entry& entry) const
        {
            return QStringView(keys).sliced(entry.key, entry.keyLength);
        }
        QByteArray name(const Entry& entry) const
        {
            if (entry.kind == Kind::NotUtf8)
                return bytes.sliced(entry.bytes, entry.bytesLength);
            const QStringView text = key(entry);
            return (entry.kind == Kind::Folder ? text.chopped(1) : text).toUtf8();
        }
        void sort()
        {
            std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
                const int order = key(a).compare(key(b));
                return order < 0 ||
                       (order == 0 && QByteArrayView(bytes).sliced(a.bytes, a.bytesLength) <
                                          QByteArrayView(bytes).sliced(b.bytes, b.bytesLength));
            });
        }
    };
    using Kind = Listing::Kind;

    void queueOnce(QueuedFile&& file, const std::optional<FileIdentity>& id)
    {
        if (id && !m_queued.insert(*id))
            return;
        m_take(std::move(file));
    }

    // The folder's names are listed and sorted first, and only then is each file looked at, in
    // order: the first file of a folder is known as soon as its names are sorted, and the first
    // of a large tree long before its end. One folder is open at a time, whatever the depth.
    void walkFolder(const QByteArray& folder)
    {
        Listing listing = listFolder(folder);
        if (stop())
            return;
        listing.sort();
        const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
        const QString textPrefix = QFile::decodeName(prefix);
        int fd = -1;
        for (const Listing::Entry& entry : listing.entries) {
            if (stop())
                break;
            const QByteArray name = listing.name(entry);
            if (entry.kind == Kind::Folder) {
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
                walkFolder(prefix + name);
                continue;
            }
            if (fd < 0)
                fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int at = fd >= 0 ? fd : AT_FDCWD;
            const QByteArray where = fd >= 0 ? name : prefix + name;
            struct stat status;
            const bool exists = ::fstatat(at, where.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
            std::optional<FileIdentity> id;
            if (exists)
                id = identityOf(status);
            if (exists && S_ISLNK(status.st_mode)) {
                struct stat target;
                const bool reaches = ::fstatat(at, where.constData(), &target, 0) == 0;
                if (reaches && S_ISDIR(target.st_mode) && entry.kind == Kind::File)
                    continue; // links to folders are not followed
                id = reaches ? std::optional(identityOf(target)) : std::nullopt;
            }
            const QStringView key = listing.key(entry);
            QString path;
            path.reserve(textPrefix.size() + key.size()); // held by the queue: no room to spare
            path += textPrefix;
            path += key;
            if (entry.kind == Kind::NotUtf8)
                queueOnce({std::move(path), SourceProblem::NameNotUtf8, id}, id);
            else if (exists && !S_ISDIR(status.st_mode)) // else gone since the listing
                queueOnce({std::move(path), SourceProblem::None, id}, id);
        }
        if (fd >= 0)
            ::close(fd);
    }

    // The folder's entries as the bytes the file system holds (a name that is not UTF-8 must
    // be seen as such, not as the lossy text a listing in QString would give), hidden ones and
    // outputs of this program left out.
    Listing listFolder(const QByteArray& folder)
    {
        Listing listing;
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            return listing;
        while (!stop()) {
            const dirent* found = ::readdir(dir);
            if (!found)
                break;
            if (found->d_name[0] == '.')
                continue; // hidden, and "." and ".."
            const QByteArrayView name(found->d_name);
            bool isFolder = found->d_type == DT_DIR;
            if (found->d_type == DT_UNKNOWN) { // a file system whose listing has no kinds
                struct stat status;
                isFolder =
                    ::fstatat(::dirfd(dir), found->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(status.st_mode);
            }
            Listing::Entry entry;
            entry.key = listing.keys.size();
            if (!isUtf8(name)) {
                entry.kind = Kind::NotUtf8;
                entry.bytes = listing.bytes.size();
                entry.bytesLength = name.size();
                listing.bytes += name;
                listing.keys += QFile::decodeName(name.toByteArray());
            } else {
                entry.kind = isFolder ? Kind::Folder : Kind::File;
                listing.keys += QString::fromUtf8(name);
                if (isFolder)
                    listing.keys += QLatin1Char('/');
            }
            entry.keyLength = listing.keys.size() - entry.key;
            if (entry.kind == Kind::File && IsProgramOutputName(listing.key(entry))) {
                ++m_leftOutOutputs;
                listing.keys.truncate(entry.key);
                continue;
            }
            listing.entries.push_back(entry);
        }
        ::closedir(dir);
        return listing;
    }

    const std::function<void(QueuedFile&&)>& m_take;
    const std::function<bool()>& m_stopped;
    bool m_stop = false;
    int m_leftOutOutputs = 0;
    FileIdentities m_queued;
    QSet<QByteArray> m_droppedItems;
};

} // namespace

std::optional<FileIdentity> IdentityOf(const QString& path)
{
    return identityOfBytes(QFile::encodeName(path));
}

bool FileIdentities::insert(const QString& path)
{
    const std::optional<FileIdentity> id = IdentityOf(path);
    return !id || insert(*id);
}

bool FileIdentities::insert(const FileIdentity& id)
{
    const qsizetype before = m_ids.size();
    m_ids.insert(id);
    return m_ids.size() != before;
}

bool FileIdentities::contains(const QString& path) const
{
    const std::optional<FileIdentity> id = IdentityOf(path);
    return id && m_ids.contains(*id);
}

bool IsProgramOutputName(QStringView name)
{
    static const QStringList tagEndings = [] {
        QStringList endings;
        for (const char* mode : {"mp4", "apple", "dv"})
            endings.append(QStringLiteral("_[") + FormatTag(QLatin1String(mode)) +
                           QLatin1Char(']'));
        return endings;
    }();
    QStringView head = name;
    if (!chopEnding(head, u".mov"))
        return false;
    // From the end: an incomplete output's words, then a batch's number, then the tag.
    if (!chopEnding(head, u" (incomplete)"))
        chopNumbered(head, u" (incomplete ");
    chopNumbered(head, u" (");
    return std::any_of(tagEndings.cbegin(), tagEndings.cend(),
                       [head](const QString& ending) { return ascii::endsWith(head, ending); });
}

int WalkDrop(const QList<QUrl>& urls, const std::function<void(QueuedFile&&)>& take,
             const std::function<bool()>& stopped)
{
    Walk walk(take, stopped);
    for (const QUrl& url : urls) {
        if (walk.stop())
            break;
        walk.item(url);
    }
    return walk.leftOutOutputs();
}

QString GiveMovExtension(const QString& path)
{
    const QString renamed = path + QStringLiteral(".mov");
    const QFileInfo target(renamed);
    if (target.exists() || target.isSymLink())
        return path;
    // QFile::rename never replaces an existing file, so a name taken meanwhile is safe too.
    return QFile::rename(path, renamed) ? renamed : path;
}

SourceProblem SourceProblemOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile() ? SourceProblem::NotRegular : SourceProblem::None;
}

QList<QueuedFile> QueueFromDrop(const QList<QUrl>& urls, int* leftOutOutputs)
{
    QList<QueuedFile> queue;
    const int leftOut =
        WalkDrop(urls, [&queue](QueuedFile&& file) { queue.append(std::move(file)); });
    if (leftOutOutputs)
        *leftOutOutputs = leftOut;
    return queue;
}

} // namespace tq
