// Output names checked against the batch's own files as the file system sees them, and the
// work file an encode run writes before it takes the output's name.

#include <QtTest>

#include "conversion/CommandBuilder.h"
#include "conversion/OutputFiles.h"
#include "TestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace tq;
using namespace tq::test;

// Every test builds its own temporary folder, and so does every data row, so none depends on files
// left by another. No encoder is run: short texts stand for movies, which is enough to tell whose
// bytes ended up under which name.
class TestOutputFiles : public QObject
{
    Q_OBJECT

private slots:
    void sameFileHowever_data();
    void sameFileHowever();
    void cutNameThatIsTheSourceTakesTheNextNumber();
    void workFileIsHiddenBesideTheOutput_data();
    void workFileIsHiddenBesideTheOutput();
    void workFileInAFolderThatIsGone();
    void publishReplacesTheOutputInOneStep();
    void publishFailureLeavesBothFiles();
    void incompleteOutputNeverReplacesAFile_data();
    void incompleteOutputNeverReplacesAFile();
    void incompleteNamesKeepTheTagAndFit_data();
    void incompleteNamesKeepTheTagAndFit();
    void incompletePublishFailureKeepsTheWorkFile();
};

void TestOutputFiles::sameFileHowever_data()
{
    // Paths relative to a folder holding src/a.mp4 (a source of the batch), src/other.mp4
    // (not in the batch), out/x.mov (an output named earlier in the batch), the link
    // "linked" to src, a hard link and a symbolic link to the source.
    QTest::addColumn<QString>("candidate");
    // True when the path leads to a file added to the batch, not when a file merely exists there:
    // src/other.mp4 exists and is still expected to be free.
    QTest::addColumn<bool>("taken");
    QTest::newRow("the source itself") << "src/a.mp4" << true;
    QTest::newRow("the source through a linked folder") << "linked/a.mp4" << true;
    QTest::newRow("the source through a path with ..") << "out/../src/a.mp4" << true;
    // A hard link has a path of its own with no link to follow, so comparing resolved paths would
    // miss it; only the identity of the file itself gives it away.
    QTest::newRow("a hard link to the source") << "src/hard.mov" << true;
    QTest::newRow("a symbolic link to the source") << "src/soft.mov" << true;
    QTest::newRow("an earlier output") << "out/x.mov" << true;
    QTest::newRow("an earlier output not written yet, through the link") << "linked/y.mov" << true;
    QTest::newRow("a file of the folder not in the batch") << "src/other.mp4" << false;
    QTest::newRow("a free name") << "src/a_[MP4].mov" << false;
    QTest::newRow("a free name in a folder that is gone") << "gone/a.mp4" << false;
}

void TestOutputFiles::sameFileHowever()
{
    QFETCH(QString, candidate);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    // The source must be on disk before IdentityOf is asked about it below. The links need it too,
    // since a hard link can only be made to an existing file.
    QVERIFY(writeFileBytes(dir.filePath("src/a.mp4"), "source"));
    QVERIFY(writeFileBytes(dir.filePath("src/other.mp4"), "other"));
    QVERIFY(QDir(dir.path()).mkpath("out"));
    QVERIFY(QFile::link(dir.filePath("src"), dir.filePath("linked")));
    QVERIFY(::link(QFile::encodeName(dir.filePath("src/a.mp4")).constData(),
                   QFile::encodeName(dir.filePath("src/hard.mov")).constData()) == 0);
    QVERIFY(QFile::link(dir.filePath("src/a.mp4"), dir.filePath("src/soft.mov")));

    BatchFiles files;
    files.addSource(dir.filePath("src/a.mp4"), IdentityOf(dir.filePath("src/a.mp4")));
    files.addOutput(dir.filePath("out/x.mov"));
    // This file is never written, so it has no identity of its own to compare. The row
    // "linked/y.mov" must still find it through its folder.
    files.addOutput(dir.filePath("src/y.mov"));
    QCOMPARE(files.taken(dir.filePath(candidate)), taken);

    // The files are all still on disk here, so this shows that taken() follows the batch's list
    // and forgets it on clear().
    files.clear();
    QVERIFY(!files.taken(dir.filePath(candidate)));
}

void TestOutputFiles::cutNameThatIsTheSourceTakesTheNextNumber()
{
    // A name of 255 bytes whose shortened output name is the name itself, written through a
    // destination that is a link to the source's folder: the text differs, the file does not.
    QTemporaryDir dir;
    // The 245 letters and the 10 bytes of "_[MP4].mov" make 255. Adding the tag to the part before
    // ".mov" would give 261 bytes, so the letters are cut back to 245 and the same name comes out
    // again.
    const QString name = QString(245, 'a') + "_[MP4].mov";
    QCOMPARE(name.toUtf8().size(), 255);
    const QString source = dir.filePath("src/" + name);
    QVERIFY(writeFileBytes(source, "the user's movie"));
    QVERIFY(QFile::link(dir.filePath("src"), dir.filePath("dest")));

    BatchFiles files;
    files.addSource(source, IdentityOf(source));
    const QString cut = OutputPathFor(source, "mp4", dir.filePath("dest"));
    QCOMPARE(cut, dir.filePath("dest/" + name));
    // The first path is the source seen through the link, so it counts as taken and the number 2
    // is tried. " (2)" needs 4 bytes, so 4 more letters go: 241 + 14 = 255.
    const QString output =
        UniqueOutput(cut, [&files](const QString& path) { return files.taken(path); });
    QCOMPARE(output, dir.filePath("dest/" + QString(241, 'a') + "_[MP4] (2).mov"));
}

void TestOutputFiles::workFileIsHiddenBesideTheOutput_data()
{
    QTest::addColumn<QString>("outputName");
    QTest::newRow("short") << "clip_[MP4].mov";
    QTest::newRow("255 bytes") << QString(122, QChar(0xe9)) + "x_[DV].mov";
    QTest::newRow("ending in capitals") << "clip_[DV].MOV";
}

void TestOutputFiles::workFileIsHiddenBesideTheOutput()
{
    QFETCH(QString, outputName);
    QTemporaryDir dir;
    const QString output = dir.filePath(outputName);
    QVERIFY(writeFileBytes(output, "an older output"));

    // With this mask a plain new file gets 0666 less 022, that is 0644: others may read but not
    // write. The mask belongs to the whole process, so it is put back before the first check, as a
    // failing check returns from the function at once.
    const mode_t mask = ::umask(022);
    const QString work = CreateWorkFile(output);
    const QString second = CreateWorkFile(output);
    ::umask(mask);

    const QFileInfo info(work);
    QCOMPARE(info.absolutePath(), QFileInfo(output).absolutePath());
    QVERIFY2(info.fileName().startsWith('.') && info.fileName().endsWith(".mov"),
             qPrintable(info.fileName()));
    QVERIFY(info.fileName().toUtf8().size() <= 255);
    QVERIFY(info.isFile());
    QCOMPARE(info.size(), 0);
    // The permissions of any new file, not a private temporary file's.
    QCOMPARE(int(info.permissions() & (QFile::ReadOther | QFile::WriteOther)),
             int(QFile::ReadOther));
    // The first work file still exists at the second call, so two runs for one output must not
    // share a file.
    QVERIFY(second != work && QFileInfo(second).isFile());
    QCOMPARE(fileBytes(output), QByteArray("an older output"));
}

void TestOutputFiles::workFileInAFolderThatIsGone()
{
    QTemporaryDir dir;
    const QString output = dir.filePath("gone/clip_[MP4].mov");
    // Even when the file cannot be created, a usable path comes back instead of an empty one, and
    // the missing folder is not made.
    const QString work = CreateWorkFile(output);
    QVERIFY(work.startsWith(dir.filePath("gone/.")) && work.endsWith(".mov"));
    QVERIFY(!QFileInfo::exists(dir.filePath("gone")));
}

void TestOutputFiles::publishReplacesTheOutputInOneStep()
{
    QTemporaryDir dir;
    const QString output = dir.filePath("clip_[MP4].mov");
    QVERIFY(writeFileBytes(output, "older"));
    const QString work = CreateWorkFile(output);
    QVERIFY(writeFileBytes(work, "newer"));
    QString why;
    QVERIFY(PublishWorkFile(work, output, &why));
    QCOMPARE(fileBytes(output), QByteArray("newer"));
    QVERIFY(!QFileInfo::exists(work));
}

void TestOutputFiles::publishFailureLeavesBothFiles()
{
    QTemporaryDir dir;
    const QString output = dir.filePath("clip_[MP4].mov");
    // Writing "inside" makes a folder under the output's own name. A file cannot be renamed over a
    // folder, so publishing is sure to fail here, whatever rights the user running the test has.
    QVERIFY(writeFileBytes(output + "/inside", "a folder of that name, not empty"));
    const QString work = CreateWorkFile(output);
    QVERIFY(writeFileBytes(work, "newer"));
    QString why;
    QVERIFY(!PublishWorkFile(work, output, &why));
    QVERIFY2(!why.isEmpty(), "no reason given");
    QCOMPARE(fileBytes(work), QByteArray("newer"));
    QCOMPARE(fileBytes(output + "/inside"), QByteArray("a folder of that name, not empty"));
}

void TestOutputFiles::incompleteOutputNeverReplacesAFile_data()
{
    // A name with "/inside" makes a folder called "x_[MP4].mov", which blocks the name just as a
    // file would.
    QTest::addColumn<QStringList>("existing"); // names in the folder before the run ends
    QTest::addColumn<QString>("published");
    QTest::newRow("the name is free") << QStringList{} << "x_[MP4].mov";
    QTest::newRow("a complete output from an earlier run")
        << QStringList{"x_[MP4].mov"} << "x_[MP4] (incomplete).mov";
    QTest::newRow("and an earlier incomplete one")
        << QStringList{"x_[MP4].mov", "x_[MP4] (incomplete).mov"} << "x_[MP4] (incomplete 2).mov";
    QTest::newRow("a folder of the output's name")
        << QStringList{"x_[MP4].mov/inside"} << "x_[MP4] (incomplete).mov";
}

void TestOutputFiles::incompleteOutputNeverReplacesAFile()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, published);
    QTemporaryDir dir;
    // Each file holds its own name as its content, so the last loop notices if one was overwritten
    // or swapped.
    for (const QString& name : existing)
        QVERIFY(writeFileBytes(dir.filePath(name), name.toUtf8()));
    const QString output = dir.filePath("x_[MP4].mov");
    const QString work = CreateWorkFile(output);
    QVERIFY(writeFileBytes(work, "cut short"));

    QString got, why;
    QVERIFY2(PublishIncompleteWorkFile(work, output, &got, &why), qPrintable(why));
    QCOMPARE(got, dir.filePath(published));
    QCOMPARE(fileBytes(got), QByteArray("cut short"));
    QVERIFY(!QFileInfo::exists(work));
    for (const QString& name : existing)
        QCOMPARE(fileBytes(dir.filePath(name)), name.toUtf8());
}

void TestOutputFiles::incompleteNamesKeepTheTagAndFit_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << "/a/clip_[DV].mov" << 1 << "/a/clip_[DV] (incomplete).mov";
    QTest::newRow("third") << "/a/clip_[DV].mov" << 3 << "/a/clip_[DV] (incomplete 3).mov";
    // The batch's number belongs to the output's name and stays; the incomplete mark goes after
    // it.
    QTest::newRow("a batch's numbered name")
        << "/a/clip_[VURirUvi] (2).mov" << 1 << "/a/clip_[VURirUvi] (2) (incomplete).mov";
    // "_[MP4] (incomplete 2).mov" takes 25 bytes, which leaves 230 of the 255 for the letters.
    QTest::newRow("255 bytes: the source's part gives way")
        << "/a/" + QString(245, 'a') + "_[MP4].mov" << 2
        << "/a/" + QString(230, 'a') + "_[MP4] (incomplete 2).mov";
    // Each é is 2 bytes in UTF-8. The ending takes 22 bytes, so 116 letters give 232 + 22 = 254;
    // one more would make 256, and half a letter must not be used to fill the last byte.
    QTest::newRow("two-byte letters cut between letters")
        << "/a/" + QString(122, QChar(0xe9)) + "x_[DV].mov" << 1
        << "/a/" + QString(116, QChar(0xe9)) + "_[DV] (incomplete).mov";
}

void TestOutputFiles::incompleteNamesKeepTheTagAndFit()
{
    QFETCH(QString, output);
    QFETCH(int, n);
    QFETCH(QString, name);
    const QString got = IncompleteOutputName(output, n);
    QCOMPARE(got, name);
    // The limit counts UTF-8 bytes, not characters, so the length of the QString would not show an
    // overlong name.
    QVERIFY(QFileInfo(got).fileName().toUtf8().size() <= 255);
}

void TestOutputFiles::incompletePublishFailureKeepsTheWorkFile()
{
    // The folder went away with the work file in it: nothing is made, a reason is given.
    QTemporaryDir dir;
    // Only a path: no file is created under it, so there is nothing to publish.
    const QString work = dir.filePath(".x_[MP4].12345678.part.mov");
    QString got, why;
    QVERIFY(!PublishIncompleteWorkFile(work, dir.filePath("gone/x_[MP4].mov"), &got, &why));
    QVERIFY2(!why.isEmpty(), "no reason given");
    QVERIFY(got.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("gone")));
}

QTEST_GUILESS_MAIN(TestOutputFiles)
#include "TestOutputFiles.moc"
