#include <QtTest>

#include "conversion/DropIntake.h"
#include "TestFiles.h"

using namespace tq;
using namespace tq::test;

class TestDropIntake : public QObject
{
    Q_OBJECT

private slots:
    void filesAreQueuedInDropOrder();
    void extensionlessFileGetsMov_data();
    void extensionlessFileGetsMov();
    void takenMovNameIsNeverReplaced();
    void failedRenameQueuesTheFileAsItIs();
    void folderQueuesItsFilesInPathOrder();
    void itemsWithoutAFileAreSkipped();
};

void TestDropIntake::filesAreQueuedInDropOrder()
{
    QTemporaryDir dir;
    const QString b = dir.filePath("b.avi"), a = dir.filePath("a clip.MP4");
    QVERIFY(writeFileBytes(b, "b") && writeFileBytes(a, "a"));
    const auto before = snapshotTree(dir.path());
    QCOMPARE(
        QueueRowsFromDrop({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}),
        (QStringList{b, a, b}));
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
    for (const QString name :
         {"b.avi", "A.mov", "a.avi", "sub/clip", "sub/z.mp4", "sub.avi", "sub/deeper/été.mkv",
          ".hidden.avi", ".cache/x.avi", "sub/.DS_Store"})
        QVERIFY(writeFileBytes(folder + "/" + name, name.toUtf8()));
    QVERIFY(QDir(folder + "/empty").mkpath("."));
    QVERIFY(QFile::link(folder, folder + "/sub/loop")); // a link back up must not stall
    const QString single = dir.filePath("single");
    QVERIFY(writeFileBytes(single, "x"));
    const auto before = snapshotTree(folder);

    const QStringList rows =
        QueueRowsFromDrop({QUrl::fromLocalFile(folder + "/"), QUrl::fromLocalFile(single)});
    const QStringList expected{folder + "/A.mov",     folder + "/a.avi",
                               folder + "/b.avi",     folder + "/sub.avi",
                               folder + "/sub/clip",  folder + "/sub/deeper/été.mkv",
                               folder + "/sub/z.mp4", single + ".mov"};
    QCOMPARE(rows, expected);
    QCOMPARE(snapshotTree(folder), before); // files inside a folder are never renamed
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

QTEST_GUILESS_MAIN(TestDropIntake)
#include "TestDropIntake.moc"
