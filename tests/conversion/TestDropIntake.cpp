#include <QtTest>

#include <memory>

#include "conversion/DropIntake.h"
#include "conversion/DropWalk.h"
#include "TestFiles.h"

#include <fcntl.h>
#include <unistd.h>

using namespace tq;
using namespace tq::test;

namespace {

// Everything a DropWalk sent, in order.
struct Walked
{
    QList<QList<QueuedFile>> pieces;
    int endings = 0;
    int leftOutOutputs = -1;
    bool pieceAfterEnd = false;

    QStringList rows() const
    {
        QStringList rows;
        for (const QList<QueuedFile>& piece : pieces)
            for (const QueuedFile& file : piece)
                rows.append(file.path);
        return rows;
    }
};

void record(DropWalk* walk, Walked* walked)
{
    QObject::connect(walk, &DropWalk::found, [walked](const QList<QueuedFile>& files) {
        walked->pieceAfterEnd = walked->pieceAfterEnd || walked->endings > 0;
        walked->pieces.append(files);
    });
    QObject::connect(walk, &DropWalk::finished, [walked](int leftOutOutputs) {
        ++walked->endings;
        walked->leftOutOutputs = leftOutOutputs;
    });
}

// Walks urls on the walk's thread to its end; false when it did not end within a minute.
bool walkToEnd(const QList<QUrl>& urls, Walked* walked)
{
    DropWalk walk;
    record(&walk, walked);
    QSignalSpy ended(&walk, &DropWalk::finished);
    walk.start(urls);
    return ended.wait(60000);
}

QList<QUrl> urlsOf(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

// An empty file, made the quick way: the big trees hold tens of thousands.
bool touch(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// When a test cancels a walk.
enum CancelMoment
{
    AtOnce,          // right after start()
    AfterFirstPiece, // as the first piece is delivered
    AllSent          // the walk's thread has ended; its pieces and its end wait in the queue
};

// The threads of this process.
int threadCount()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The paths a drop queues, problems left aside.
QStringList QueueRowsFromDrop(const QList<QUrl>& urls)
{
    QStringList rows;
    for (const QueuedFile& file : QueueFromDrop(urls))
        rows << file.path;
    return rows;
}

} // namespace

class TestDropIntake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void filesAreQueuedInDropOrder();
    void extensionlessFileGetsMov_data();
    void extensionlessFileGetsMov();
    void takenMovNameIsNeverReplaced();
    void failedRenameQueuesTheFileAsItIs();
    void folderQueuesItsFilesInPathOrder();
    void itemsWithoutAFileAreSkipped();
    void programOutputsInFoldersAreLeftOut_data();
    void programOutputsInFoldersAreLeftOut();
    void fileIsQueuedOncePerDrop_data();
    void fileIsQueuedOncePerDrop();

    void walkSendsTheFirstFileBeforeItEnds();
    void cancelEndsTheWalk_data();
    void cancelEndsTheWalk();
    void slowReceiverGetsSmallPieces();

private:
    // A tree of many files, walked by the tests of the walk's thread: "tree/dNNN/fNNN.avi".
    QTemporaryDir m_big;
    QString m_tree;
    QStringList m_treeFiles; // in path order
};

void TestDropIntake::initTestCase()
{
    QVERIFY(m_big.isValid());
    m_tree = m_big.filePath("tree");
    for (int folder = 0; folder < 60; ++folder) {
        const QString path = m_tree + QString::asprintf("/d%03d", folder);
        QVERIFY(QDir().mkpath(path));
        for (int file = 0; file < 500; ++file) {
            m_treeFiles.append(path + QString::asprintf("/f%03d.avi", file));
            QVERIFY(touch(m_treeFiles.last()));
        }
    }
}

void TestDropIntake::filesAreQueuedInDropOrder()
{
    QTemporaryDir dir;
    const QString b = dir.filePath("b.avi"), a = dir.filePath("a clip.MP4");
    QVERIFY(writeFileBytes(b, "b") && writeFileBytes(a, "a"));
    const auto before = snapshotTree(dir.path());
    QCOMPARE(QueueRowsFromDrop({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)}),
             (QStringList{b, a}));
    QCOMPARE(snapshotTree(dir.path()), before);
}

void TestDropIntake::extensionlessFileGetsMov_data()
{
    QTest::addColumn<QString>("folder"); // relative to the temporary folder, no dots
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("queuedName");
    QTest::newRow("no extension") << ""
                                  << "clip"
                                  << "clip.mov";
    QTest::newRow("ends with a dot") << ""
                                     << "clip."
                                     << "clip..mov";
    QTest::newRow("odd characters") << "sub dir"
                                    << "a\";touch x;\"$(id)`id`"
                                    << "a\";touch x;\"$(id)`id`.mov";
    QTest::newRow("dotted folder: the path has an extension") << "my.dir"
                                                              << "clip"
                                                              << "clip";
}

void TestDropIntake::extensionlessFileGetsMov()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, queuedName);
    QTemporaryDir temporary;
    if (temporary.path().contains('.'))
        QSKIP("the temporary folder's path holds a dot, so every path in it has an extension");
    const QDir dir(temporary.filePath("drop"));
    const QString path = dir.filePath(folder.isEmpty() ? name : folder + "/" + name);
    QVERIFY(writeFileBytes(path, "video bytes"));
    const QByteArray hash = fileHash(path);

    const QStringList rows = QueueRowsFromDrop({QUrl::fromLocalFile(path)});
    const QString queued = QFileInfo(path).path() + "/" + queuedName;
    QCOMPARE(rows, QStringList{queued});
    QCOMPARE(fileHash(queued), hash);
    QCOMPARE(QFileInfo::exists(path), queued == path);
    QCOMPARE(snapshotTree(dir.path()).size(), folder.isEmpty() ? 1 : 2);
}

void TestDropIntake::takenMovNameIsNeverReplaced()
{
    QTemporaryDir temporary;
    const QDir dir(temporary.filePath("drop"));
    const QString clip = dir.filePath("clip"), taken = dir.filePath("clip.mov");
    QVERIFY(writeFileBytes(clip, "the dropped file") && writeFileBytes(taken, "somebody's movie"));
    // A dangling link holds a name as much as a file does.
    const QString other = dir.filePath("other");
    QVERIFY(writeFileBytes(other, "another dropped file"));
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("other.mov")));
    const auto before = snapshotTree(dir.path());

    QCOMPARE(QueueRowsFromDrop({QUrl::fromLocalFile(clip), QUrl::fromLocalFile(other)}),
             (QStringList{clip, other}));
    QCOMPARE(snapshotTree(dir.path()), before);
}

void TestDropIntake::failedRenameQueuesTheFileAsItIs()
{
    QTemporaryDir temporary;
    const QDir dir(temporary.filePath("drop"));
    QVERIFY(dir.mkpath("."));
    const QString gone = dir.filePath("gone"); // dropped, then removed before the drop ended
    QCOMPARE(QueueRowsFromDrop({QUrl::fromLocalFile(gone)}), QStringList{gone});
    QVERIFY(snapshotTree(dir.path()).isEmpty());
}

void TestDropIntake::folderQueuesItsFilesInPathOrder()
{
    QTemporaryDir temporary;
    if (temporary.path().contains('.'))
        QSKIP("the temporary folder's path holds a dot, so every path in it has an extension");
    const QDir dir(temporary.filePath("drop"));
    const QString folder = dir.filePath("Batch");
    // "sub-b.avi" < "sub.avi" < "sub/..." < "sub0.avi": a folder's files sort as their paths.
    for (const QString name :
         {"b.avi", "A.mov", "a.avi", "sub/clip", "sub/z.mp4", "sub.avi", "sub0.avi", "sub-b.avi",
          "sub/deeper/été.mkv", ".hidden.avi", ".cache/x.avi", "sub/.DS_Store",
          "sub/.clip_[MP4].1a2b3c4d.part.mov"})
        QVERIFY(writeFileBytes(folder + "/" + name, name.toUtf8()));
    QVERIFY(QDir(folder + "/empty").mkpath("."));
    QVERIFY(QFile::link(folder, folder + "/sub/loop")); // a link back up must not stall
    // A name that is not UTF-8 is queued with its problem, where its decoded text sorts.
    const QByteArray latin1Name = QFile::encodeName(folder) + "/sub/caf\xe9.avi";
    const int fd = ::open(latin1Name.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0 && ::close(fd) == 0);
    // QTemporaryDir cannot name it to remove it.
    const auto removeLatin1 = qScopeGuard([&] { ::unlink(latin1Name.constData()); });
    const QString single = dir.filePath("single");
    QVERIFY(writeFileBytes(single, "x"));
    const auto before = snapshotTree(folder);

    int leftOut = -1;
    const QList<QueuedFile> queue =
        QueueFromDrop({QUrl::fromLocalFile(folder + "/"), QUrl::fromLocalFile(single)}, &leftOut);
    const QList<QueuedFile> expected{
        {folder + "/A.mov", SourceProblem::None},
        {folder + "/a.avi", SourceProblem::None},
        {folder + "/b.avi", SourceProblem::None},
        {folder + "/sub-b.avi", SourceProblem::None},
        {folder + "/sub.avi", SourceProblem::None},
        {folder + "/sub/caf" + QChar(0xFFFD) + ".avi", SourceProblem::NameNotUtf8},
        {folder + "/sub/clip", SourceProblem::None},
        {folder + "/sub/deeper/été.mkv", SourceProblem::None},
        {folder + "/sub/z.mp4", SourceProblem::None},
        {folder + "/sub0.avi", SourceProblem::None},
        {single + ".mov", SourceProblem::None}};
    QCOMPARE(queue, expected);
    QCOMPARE(leftOut, 0);
    QCOMPARE(snapshotTree(folder), before); // files inside a folder are never renamed

    // The walk on its own thread queues the same files, in the same order.
    Walked walked;
    QVERIFY(
        walkToEnd({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(single + ".mov")}, &walked));
    QList<QueuedFile> joined;
    for (const QList<QueuedFile>& piece : walked.pieces)
        joined += piece;
    QCOMPARE(joined, expected);
    QCOMPARE(walked.endings, 1);
    QCOMPARE(walked.leftOutOutputs, 0);
    QVERIFY(!walked.pieceAfterEnd);
}

void TestDropIntake::itemsWithoutAFileAreSkipped()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.avi");
    QVERIFY(writeFileBytes(clip, "c"));
    const QList<QUrl> urls{QUrl("https://example.org/video.avi"), QUrl(), QUrl("mailto:a@b.c"),
                           QUrl::fromLocalFile(clip), QUrl("data:text/plain,hello")};
    QCOMPARE(QueueRowsFromDrop(urls), QStringList{clip});
    QVERIFY(QueueRowsFromDrop({}).isEmpty());
}

void TestDropIntake::programOutputsInFoldersAreLeftOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("output");
    QTest::newRow("MP4") << "clip_[MP4].mov" << true;
    QTest::newRow("ProRes") << "clip_[VURirUvi].mov" << true;
    QTest::newRow("DV") << "clip_[DV].mov" << true;
    QTest::newRow("numbered in a batch") << "clip_[MP4] (2).mov" << true;
    QTest::newRow("numbered past nine") << "clip_[DV] (17).mov" << true;
    QTest::newRow("incomplete") << "clip_[MP4] (incomplete).mov" << true;
    QTest::newRow("numbered and incomplete") << "clip_[VURirUvi] (3) (incomplete 2).mov" << true;
    QTest::newRow("an output's output") << "clip_[MP4]_[MP4].mov" << true;
    QTest::newRow("letter case") << "CLIP_[mp4].MOV" << true;
    QTest::newRow("the tag alone") << "_[DV].mov" << true;
    QTest::newRow("another container") << "clip_[MP4].mp4" << false;
    QTest::newRow("another tag") << "clip_[MP3].mov" << false;
    QTest::newRow("no underscore") << "clip[MP4].mov" << false;
    QTest::newRow("words after the tag") << "clip_[MP4] final.mov" << false;
    QTest::newRow("number one: never given") << "clip_[MP4] (1).mov" << false;
    QTest::newRow("leading zero") << "clip_[MP4] (02).mov" << false;
    QTest::newRow("no number") << "clip_[MP4] ().mov" << false;
    QTest::newRow("no blank before the number") << "clip_[MP4](2).mov" << false;
    QTest::newRow("incomplete one") << "clip_[DV] (incomplete 1).mov" << false;
}

void TestDropIntake::programOutputsInFoldersAreLeftOut()
{
    QFETCH(QString, name);
    QFETCH(bool, output);
    QTemporaryDir dir;
    const QString folder = dir.filePath("holiday");
    const QString source = folder + "/clip.avi", file = folder + "/" + name;
    QVERIFY(writeFileBytes(source) && writeFileBytes(file));
    // A run's work file is hidden: left out, and not counted among the outputs.
    QVERIFY(
        writeFileBytes(folder + "/." + QFileInfo(name).completeBaseName() + ".1a2b3c4d.part.mov"));

    QCOMPARE(IsProgramOutputName(name), output);
    QStringList inFolder{source};
    if (!output) {
        inFolder.append(file);
        inFolder.sort();
    }

    int leftOut = -1;
    QCOMPARE(QueueRowsFromDrop({QUrl::fromLocalFile(folder)}), inFolder);
    QueueFromDrop({QUrl::fromLocalFile(folder)}, &leftOut);
    QCOMPARE(leftOut, output ? 1 : 0);

    // Dropped by itself, after its folder or not, a file is queued whatever its name.
    Walked walked;
    QVERIFY(walkToEnd(urlsOf({folder, file}), &walked));
    QCOMPARE(walked.rows(), output ? inFolder + QStringList{file} : inFolder);
    QCOMPARE(walked.leftOutOutputs, output ? 1 : 0);
    QCOMPARE(QueueRowsFromDrop({QUrl::fromLocalFile(file)}), QStringList{file});
}

void TestDropIntake::fileIsQueuedOncePerDrop_data()
{
    // Paths relative to a folder holding F/a.avi, F/b.avi, F/sub/c.avi, loose.avi, hard.avi
    // (a hard link to F/a.avi), link.avi (a link to F/b.avi), clip (no extension) and hardclip
    // (no extension, a hard link to F/a.avi: never renamed, since it is not queued).
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("queued");
    const QStringList folder{"F/a.avi", "F/b.avi", "F/sub/c.avi"};
    QTest::newRow("the same file twice")
        << QStringList{"loose.avi", "loose.avi"} << QStringList{"loose.avi"};
    QTest::newRow("a folder, then a file inside it") << QStringList{"F", "F/b.avi"} << folder;
    QTest::newRow("a file, then its folder")
        << QStringList{"F/sub/c.avi", "F"} << QStringList{"F/sub/c.avi", "F/a.avi", "F/b.avi"};
    QTest::newRow("a subfolder, then its folder")
        << QStringList{"F/sub", "F"} << QStringList{"F/sub/c.avi", "F/a.avi", "F/b.avi"};
    QTest::newRow("a folder twice, once with a slash") << QStringList{"F", "F/"} << folder;
    QTest::newRow("by another path")
        << QStringList{"F/a.avi", "F/sub/../a.avi"} << QStringList{"F/a.avi"};
    QTest::newRow("a hard link") << QStringList{"F", "hard.avi"} << folder;
    QTest::newRow("a hard link without extension") << QStringList{"F", "hardclip"} << folder;
    QTest::newRow("a link to a file")
        << QStringList{"link.avi", "F"} << QStringList{"link.avi", "F/a.avi", "F/sub/c.avi"};
    QTest::newRow("a file without extension twice")
        << QStringList{"clip", "clip"} << QStringList{"clip.mov"};
    QTest::newRow("different files") << QStringList{"loose.avi", "hard.avi", "F/b.avi"}
                                     << QStringList{"loose.avi", "hard.avi", "F/b.avi"};
}

void TestDropIntake::fileIsQueuedOncePerDrop()
{
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, queued);
    QTemporaryDir temporary;
    if (temporary.path().contains('.'))
        QSKIP("the temporary folder's path holds a dot, so every path in it has an extension");
    const QDir dir(temporary.path());
    for (const char* name : {"F/a.avi", "F/b.avi", "F/sub/c.avi", "loose.avi", "clip"})
        QVERIFY(writeFileBytes(dir.filePath(name), name));
    for (const char* name : {"hard.avi", "hardclip"})
        QVERIFY(::link(QFile::encodeName(dir.filePath("F/a.avi")).constData(),
                       QFile::encodeName(dir.filePath(name)).constData()) == 0);
    QVERIFY(QFile::link(dir.filePath("F/b.avi"), dir.filePath("link.avi")));
    QStringList droppedPaths, queuedPaths;
    for (const QString& path : dropped)
        droppedPaths.append(dir.path() + "/" + path);
    for (const QString& path : queued)
        queuedPaths.append(dir.filePath(path));

    Walked walked;
    QVERIFY(walkToEnd(urlsOf(droppedPaths), &walked));
    QCOMPARE(walked.rows(), queuedPaths);
    QVERIFY(QFileInfo::exists(dir.filePath("hardclip")));
}

void TestDropIntake::walkSendsTheFirstFileBeforeItEnds()
{
    QTemporaryDir dir;
    if (dir.path().contains('.'))
        QSKIP("the temporary folder's path holds a dot, so every path in it has an extension");
    const QString first = dir.filePath("first.avi"), last = dir.filePath("last");
    QVERIFY(writeFileBytes(first) && writeFileBytes(last));

    DropWalk walk;
    Walked walked;
    record(&walk, &walked);
    // The file dropped after the tree gets its new name only when the walk reaches it.
    bool lastRenamedAtFirstPiece = true;
    connect(&walk, &DropWalk::found, this, [&] {
        if (walked.pieces.size() == 1)
            lastRenamedAtFirstPiece = !QFileInfo::exists(last);
    });
    QSignalSpy ended(&walk, &DropWalk::finished);
    walk.start(urlsOf({first, m_tree, last}));
    QVERIFY(walk.isWalking());
    QVERIFY(ended.wait(60000));

    QCOMPARE(walked.pieces.value(0).size(), 1);
    QCOMPARE(walked.pieces.value(0).value(0).path, first);
    QVERIFY2(!lastRenamedAtFirstPiece, "the first file came only at the walk's end");
    QCOMPARE(walked.rows(), QStringList{first} + m_treeFiles + QStringList{last + ".mov"});
    QVERIFY2(walked.pieces.size() > 2, qPrintable(QString::number(walked.pieces.size())));
    QCOMPARE(walked.endings, 1);
    QCOMPARE(walked.leftOutOutputs, 0);
    QVERIFY(!walk.isWalking());
    QTest::qWait(100);
    QVERIFY(!walked.pieceAfterEnd);
    QCOMPARE(walked.endings, 1);
}

void TestDropIntake::cancelEndsTheWalk_data()
{
    QTest::addColumn<int>("when");
    QTest::addColumn<bool>("byDeleting"); // the walk is deleted instead of cancelled
    QTest::newRow("cancelled at once") << int(AtOnce) << false;
    QTest::newRow("cancelled after the first piece") << int(AfterFirstPiece) << false;
    QTest::newRow("cancelled with everything sent") << int(AllSent) << false;
    QTest::newRow("deleted at once") << int(AtOnce) << true;
    QTest::newRow("deleted after the first piece") << int(AfterFirstPiece) << true;
    QTest::newRow("deleted with everything sent") << int(AllSent) << true;
}

void TestDropIntake::cancelEndsTheWalk()
{
    QFETCH(int, when);
    QFETCH(bool, byDeleting);
    QTemporaryDir dir;
    if (dir.path().contains('.'))
        QSKIP("the temporary folder's path holds a dot, so every path in it has an extension");
    const QString last = dir.filePath("last");
    QVERIFY(writeFileBytes(last));
    const int threadsBefore = threadCount();

    auto walk = std::make_unique<DropWalk>();
    Walked walked;
    record(walk.get(), &walked);
    // With everything sent: a drop the walk can end while no event is handled, fewer files
    // than a piece holds (with more, it waits for its pieces to be handled).
    const QString folder = when == AllSent ? m_tree + "/d000" : m_tree;
    walk->start(urlsOf({folder, last}));
    if (when == AfterFirstPiece) {
        // Back here as soon as the first piece is in (a QTRY_ loop would look only every 50 ms).
        QEventLoop loop;
        connect(walk.get(), &DropWalk::found, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(walked.pieces.size(), 1);
    } else if (when == AllSent) {
        // Events are not handled meanwhile: what the walk sent waits undelivered.
        QDeadlineTimer deadline(60000);
        while (threadCount() > threadsBefore && !deadline.hasExpired())
            QThread::msleep(5);
        QCOMPARE(threadCount(), threadsBefore);
    }
    const qsizetype piecesAtCancel = walked.pieces.size();
    if (byDeleting) {
        walk.reset(); // returns once the walk's function has returned
    } else {
        walk->cancel();
        QVERIFY(!walk->isWalking());
    }
    // The thread ends by itself (a cancelled walk is not deleted yet), within moments.
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, 5000);
    QTest::qWait(200); // whatever the thread sent before it ended has been delivered now
    QCOMPARE(walked.pieces.size(), piecesAtCancel);
    QCOMPARE(walked.endings, 0);
    if (when != AllSent) {
        QVERIFY2(QFileInfo::exists(last), "the walk went on past the cancel");
        QVERIFY(walked.rows().size() < m_treeFiles.size());
    }
    walk.reset();
}

// A receiver slower than the walk (a window adding each file to its batch) gets the tree in
// pieces of at most PieceFiles, in order: the walk waits for it rather than send pieces of
// whatever it found meanwhile, which queued up before the window's event loop and held it
// for seconds.
void TestDropIntake::slowReceiverGetsSmallPieces()
{
    DropWalk walk;
    Walked walked;
    record(&walk, &walked);
    connect(&walk, &DropWalk::found, [](const QList<QueuedFile>& files) {
        QThread::usleep(5 * files.size()); // 5 us a file
    });
    walk.start(urlsOf({m_tree}));
    QTRY_COMPARE_WITH_TIMEOUT(walked.endings, 1, 60000);
    QCOMPARE(walked.rows(), m_treeFiles);
    qsizetype largest = 0;
    for (const QList<QueuedFile>& piece : walked.pieces)
        largest = qMax(largest, piece.size());
    QVERIFY2(largest <= DropWalk::PieceFiles, qPrintable(QString::number(largest)));
}

QTEST_GUILESS_MAIN(TestDropIntake)
#include "TestDropIntake.moc"
