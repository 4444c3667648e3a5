// What the program reads from outside its window: the files named on its command line, the
// message a later start sends to the running one, and the folder that holds the socket between
// them, which must be the user's alone.

#include "app/CommandLineFiles.h"
#include "app/SingleInstance.h"
#include "conversion/DropIntake.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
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
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "TestCommandLine.moc"
