// What a run's hidden work file leaves behind: nothing once a later run works in its folder,
// and never a complete file hidden without a word. Runs as an unprivileged user where
// permissions matter (a read-only folder means nothing to root).

#include <QtTest>

#include "conversion/BatchEngine.h"
#include "conversion/WinShellRunner.h"
#include "conversion/WorkFiles.h"

#include "FakeEncoder.h"
#include "TestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace tq;
using namespace tq::test;

class TestWorkFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void leftoversGoHeldOnesStay();
    void completeFileThatCannotTakeItsName_data();
    void completeFileThatCannotTakeItsName();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestWorkFiles::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestWorkFiles::cleanup()
{
    clearWindowPlans();
}

void TestWorkFiles::leftoversGoHeldOnesStay()
{
    // Two files left by runs whose programs are gone, one held by a run under way in another
    // program (a process of its own holding its lock), and a user's file of a like name.
    const QDir dir(m_dir->path());
    const QString gone1 = dir.filePath(".clip_[MP4].0a1b2c3d.part.mov");
    const QString gone2 = dir.filePath(".other_[DV].ffffffff.part.mov");
    const QString held = dir.filePath(".busy_[MP4].12345678.part.mov");
    const QString users = dir.filePath(".my notes.part.mov");
    for (const QString& path : {gone1, gone2, held, users})
        QVERIFY(writeFileBytes(path, "partial"));
    QProcess holder;
    holder.start("flock", {"--shared", held, "sleep", "30"});
    QVERIFY(holder.waitForStarted());
    QTest::qWait(300);

    // The next batch that works in that folder.
    FakeRun probe, encode;
    probe.pieces = {"  Duration: 00:00:01.00, start\n"};
    encode.writeOutput = true;
    encode.outputBytes = "a converted film";
    encode.pieces = {"frame=1 time=00:00:01.00 speed=1x\n"};
    QVERIFY(setWindowPlans(m_dir->path(), probe, encode));
    const QString source = dir.filePath("source.avi");
    QVERIFY(writeFileBytes(source, "a film"));
    BatchEngine engine;
    engine.setEncoder(fakeEncoderProgram());
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    engine.add({{source, SourceProblem::None}}, {QStringLiteral("mp4"), 0, QString()});
    QVERIFY(ended.wait(20000));

    QVERIFY(!QFile::exists(gone1));
    QVERIFY(!QFile::exists(gone2));
    QVERIFY(QFile::exists(held));
    QVERIFY(QFile::exists(users));
    QCOMPARE(fileBytes(dir.filePath("source_[MP4].mov")), QByteArray("a converted film"));
    holder.kill();
    holder.waitForFinished();
}

void TestWorkFiles::completeFileThatCannotTakeItsName_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("destination made read-only") << "read-only";
    QTest::newRow("destination renamed") << "renamed";
}

void TestWorkFiles::completeFileThatCannotTakeItsName()
{
    QFETCH(QString, change);
    if (change == "read-only" && ::geteuid() == 0)
        QSKIP("root writes into a read-only folder; the test runs as an unprivileged user");
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkpath("out"));
    const QString source = dir.filePath("film.avi");
    QVERIFY(writeFileBytes(source, "a film"));

    // The encode writes its whole output first, then takes its time to end.
    FakeRun probe, encode;
    probe.pieces = {"  Duration: 00:00:01.00, start\n"};
    encode.writeOutput = true;
    encode.outputBytes = "the whole converted film";
    encode.pieces = {"frame=1 time=00:00:00.50 speed=1x\n", "frame=2 time=00:00:01.00 speed=1x\n"};
    encode.pauseMs = 1500;
    QVERIFY(setWindowPlans(m_dir->path(), probe, encode));

    BatchEngine engine;
    engine.setEncoder(fakeEncoderProgram());
    QString console;
    connect(&engine, &BatchEngine::consoleText, this, [&](const QString& text) { console += text; });
    connect(&engine, &BatchEngine::keptText, this, [&](const QString& text) { console += text; });
    QSignalSpy ended(&engine, &BatchEngine::batchEnded);
    engine.add({{source, SourceProblem::None}},
               {QStringLiteral("mp4"), 0, dir.filePath("out")});
    QTRY_VERIFY_WITH_TIMEOUT(engine.encoding() && fileBytes(engine.currentWorkFile()).size() > 0,
                             10000);
    const QString workName = QFileInfo(engine.currentWorkFile()).fileName();

    // Meanwhile the user (the same user: the run cannot rename into the folder any more)
    // closes the folder or renames it.
    QString keptAt = dir.filePath("out/" + workName);
    if (change == "read-only") {
        QVERIFY(QFile::setPermissions(dir.filePath("out"),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup));
    } else {
        QVERIFY(QDir(m_dir->path()).rename("out", "moved"));
        keptAt = dir.filePath("moved/" + workName);
    }
    QVERIFY(ended.wait(20000));
    QFile::setPermissions(dir.filePath("out"), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner);

    // The complete file stays, and the console says where.
    QVERIFY2(console.contains("Could not give the output its name " + dir.filePath("out/film_[MP4].mov")),
             qPrintable(console));
    QVERIFY2(console.contains("The converted file is kept under its work name: " + keptAt),
             qPrintable(console));
    QCOMPARE(fileBytes(keptAt), QByteArray("the whole converted film"));
    QVERIFY(console.contains("[Failed]"));
}

QTEST_GUILESS_MAIN(TestWorkFiles)
#include "TestWorkFiles.moc"
