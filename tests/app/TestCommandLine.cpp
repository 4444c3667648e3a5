// What the program reads from outside its window: the files named on its command line, the
// message a later start sends to the running one, the folder that holds the socket between
// them, which must be the user's alone, and the socket's name left by an instance that went.

#include "app/CommandLineFiles.h"
#include "app/SingleInstance.h"
#include "conversion/DropIntake.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using tq::test::writeFileBytes;

namespace {

tq::CommandLineFiles read(const QList<QByteArray>& arguments, const QByteArray& folder)
{
    std::vector<const char*> argv{"trevalo-quelvane"};
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    return tq::ReadCommandLine(static_cast<int>(argv.size()), argv.data(), folder);
}

QStringList localFiles(const QList<QUrl>& items)
{
    QStringList paths;
    for (const QUrl& item : items)
        paths << item.toLocalFile();
    return paths;
}

// A local socket bound to path; listening on it when listen is true.
int boundSocket(const QString& path, bool listen)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listen && ::listen(socket, 1) != 0))
        return -1;
    return socket;
}

unsigned modeOf(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void argumentsNameFiles_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error");

        QTest::newRow("relative to the start folder")
            << QList<QByteArray>{"clip.mp4", "sub/other.mkv"}
            << QStringList{"/home/u/Videos/clip.mp4", "/home/u/Videos/sub/other.mkv"} << "";
        QTest::newRow("absolute") << QList<QByteArray>{"/data/d.mov"} << QStringList{"/data/d.mov"}
                                  << "";
        QTest::newRow("dot parts and doubled slashes go, dot-dot stays")
            << QList<QByteArray>{"./a/./b.mp4", "x//y.avi/", "../up.mp4"}
            << QStringList{"/home/u/Videos/a/b.mp4", "/home/u/Videos/x/y.avi",
                           "/home/u/Videos/../up.mp4"}
            << "";
        QTest::newRow("characters that mean something in a URL")
            << QList<QByteArray>{"a b%20#c?d=1&e;f.mp4", "/100% [draft].mov"}
            << QStringList{"/home/u/Videos/a b%20#c?d=1&e;f.mp4", "/100% [draft].mov"} << "";
        QTest::newRow("UTF-8 name") << QList<QByteArray>{"vid\xc3\xa9o \xe2\x80\x94 1.mp4"}
                                    << QStringList{"/home/u/Videos/vidéo — 1.mp4"} << "";
        QTest::newRow("after --, names may begin with -")
            << QList<QByteArray>{"--", "-e.mp4", "--"}
            << QStringList{"/home/u/Videos/-e.mp4", "/home/u/Videos/--"} << "";
        QTest::newRow("no files") << QList<QByteArray>{} << QStringList{} << "";
        QTest::newRow("unknown option") << QList<QByteArray>{"clip.mp4", "--verbose"}
                                        << QStringList{} << "unknown option --verbose";
        QTest::newRow("stdin is no file")
            << QList<QByteArray>{"-"} << QStringList{} << "unknown option -";
    }

    void argumentsNameFiles()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        const tq::CommandLineFiles read_ = read(arguments, "/home/u/Videos");
        QCOMPARE(read_.error, error);
        QCOMPARE(localFiles(read_.items), files);
    }

    // A name that is not UTF-8 keeps its bytes: the intake sees it as it sees the same name
    // dropped, and queues it with its problem instead of a decoded name that names no file.
    void nameThatIsNotUtf8KeepsItsBytes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray name = "caf\xe9 \xff.mp4";
        QVERIFY(writeFileBytes(QFile::decodeName(folder + '/' + name), "x"));
        QVERIFY(QFile::exists(QFile::decodeName(folder + '/' + name)));

        const tq::CommandLineFiles files = read({name}, folder);
        QCOMPARE(files.items.size(), 1);
        const QUrl item = files.items.constFirst();
        QCOMPARE(QByteArray::fromPercentEncoding(item.path(QUrl::FullyEncoded).toLatin1()),
                 folder + '/' + name);
        const QList<tq::QueuedFile> queued = tq::QueueFromDrop(files.items);
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.constFirst().problem, tq::SourceProblem::NameNotUtf8);
    }

    // The folder of the socket: made or narrowed to 0700 when it is the user's, refused when it
    // is a link, a file or another user's.
    void privateFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("used");
        QTest::newRow("new") << "new" << true;
        QTest::newRow("the user's, open to all") << "open" << true;
        QTest::newRow("a link to the user's folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("another user's") << "foreign" << false;
    }

    void privateFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, used);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("trevalo-quelvane"));
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        if (kind == "open") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        } else if (kind == "link") {
            QVERIFY(QDir().mkpath(target));
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
            QVERIFY(QFile::link(target, folder));
        } else if (kind == "file") {
            QVERIFY(writeFileBytes(folder, ""));
        } else if (kind == "foreign") {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        }

        QString problem;
        QCOMPARE(tq::MakePrivateFolder(folder, &problem), used);
        QCOMPARE(problem.isEmpty(), used);
        if (used)
            QCOMPARE(modeOf(folder), 0700u);
        if (kind == "link")
            QCOMPARE(modeOf(target), 0700u); // what the link points to is left alone
    }

    // What a later start sends comes back whole, whatever the names hold; anything else is
    // refused.
    void openFilesMessage_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("read");
        const QList<QUrl> items{tq::FileItem("/a/line\nbreak.mp4"), tq::FileItem("/b/\xff.avi"),
                                tq::FileItem("/c/plain.mov")};
        const QByteArray whole = tq::OpenFilesMessage(items);
        QTest::newRow("files") << whole << true;
        QTest::newRow("no files") << tq::OpenFilesMessage({}) << true;
        QTest::newRow("cut short") << whole.chopped(1) << false;
        QTest::newRow("another header")
            << QByteArray("open 2\n" + whole.sliced(whole.indexOf('\n') + 1)) << false;
        QTest::newRow("not a file")
            << tq::OpenFilesMessage({QUrl(QStringLiteral("https://example.org/a.mp4"))}) << false;
    }

    void openFilesMessage()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, read);
        const std::optional<QList<QUrl>> files = tq::ReadOpenFilesMessage(message);
        QCOMPARE(files.has_value(), read);
        if (read)
            QCOMPARE(tq::OpenFilesMessage(*files), message);
        if (QTest::currentDataTag() == QLatin1String("files"))
            QCOMPARE(files->at(0).toLocalFile(), QStringLiteral("/a/line\nbreak.mp4"));
    }

    // A name left by an instance that went (killed) or that never answers is taken over by the
    // next start, which then takes the files of the starts after it, a few or a message far
    // larger than the socket's buffer.
    void nameLeftBehindIsTakenOver_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("fileCount");
        QTest::newRow("by a killed instance") << "killed" << 3;
        QTest::newRow("by an instance that never answers") << "silent" << 3;
        QTest::newRow("as a plain file") << "file" << 3;
        QTest::newRow("by a killed instance, 20000 files") << "killed" << 20000;
    }

    void nameLeftBehindIsTakenOver()
    {
        QFETCH(QString, left);
        QFETCH(int, fileCount);
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tq-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("run/window"));
        int old = -1;
        if (left == "file") {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
            QVERIFY(writeFileBytes(path, "not a socket"));
        } else {
            QVERIFY(tq::MakePrivateFolder(dir.filePath(QStringLiteral("run")), nullptr));
            old = boundSocket(path, left == "silent");
            QVERIFY(old >= 0);
            if (left == "killed")
                ::close(std::exchange(old, -1)); // the name stays, nobody listens
        }

        tq::SingleInstance instance(path);
        QCOMPARE(instance.start({}, 300), tq::SingleInstance::Start::First);
        QVERIFY(instance.problem().isEmpty());
        if (old >= 0)
            ::close(old);

        QList<QUrl> files;
        for (int k = 0; k < fileCount; ++k)
            files << tq::FileItem(QStringLiteral("/clips/%1 line\nbreak, and a long name to "
                                                 "make the message large.mp4")
                                      .arg(k)
                                      .toUtf8());
        QList<QUrl> received;
        connect(&instance, &tq::SingleInstance::filesReceived, this,
                [&received](const QList<QUrl>& taken) { received = taken; });
        std::optional<tq::SingleInstance::Start> later;
        std::thread laterStart([&] { later = tq::SingleInstance(path).start(files, 10000); });
        auto joined = qScopeGuard([&laterStart] { laterStart.join(); });
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
        joined.dismiss();
        laterStart.join();
        QCOMPARE(later, tq::SingleInstance::Start::HandedOver);
        QCOMPARE(received, files);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "TestCommandLine.moc"
