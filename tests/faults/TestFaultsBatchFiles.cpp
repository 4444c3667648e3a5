// A batch never destroys its own files, through the real window and the real encoder: an
// output never lands on a source of the same batch, however the file is named or reached,
// and items that cannot be handed to the encoder (named pipes, devices, names that are not
// UTF-8) fail on their own with a reason instead of blocking the batch or vanishing.

#include <QtTest>

#include <algorithm>

#include "FaultWorld.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tq;
using namespace tq::test;

class TestFaultsBatchFiles : public QObject, protected FaultFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outputsNeverLandOnSources_data();
    void outputsNeverLandOnSources();
    void itemsTheEncoderCannotTakeFail();
};

void TestFaultsBatchFiles::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_clips.isValid());
    QVERIFY(!makeTestClip("clip.mp4").isEmpty());
}

void TestFaultsBatchFiles::init()
{
    QVERIFY(openWorld());
}

void TestFaultsBatchFiles::cleanup()
{
    QVERIFY2(closeWorld(), "a child process outlived the window");
}

void TestFaultsBatchFiles::outputsNeverLandOnSources_data()
{
    // Copies of the clip made under src/, the items dropped (relative to the world; a folder
    // ends in "/"), the destination ("" beside the sources, "dest": a link to src/) and every
    // output expected, in the world's real folders.
    QTest::addColumn<QStringList>("clips");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("outputs");

    QTest::newRow("the user's own output dropped after its source")
        << QStringList{"k.mp4", "k_[MP4].mov"} << QStringList{"src/k.mp4", "src/k_[MP4].mov"} << ""
        << QStringList{"src/k_[MP4] (2).mov", "src/k_[MP4]_[MP4].mov"};
    // Inside a dropped folder a file named as this program's output is taken for an earlier
    // output: left out, and replaced by the new one; the folder twice in one drop is read once.
    QTest::newRow("a folder that holds an output, dropped twice")
        << QStringList{"k.mp4", "k_[MP4].mov"} << QStringList{"src/", "src/"} << ""
        << QStringList{"src/k_[MP4].mov"};
    const QString longName = QString(245, 'a') + "_[MP4].mov"; // 255 bytes
    QTest::newRow("a cut name that is its source's, through a linked destination")
        << QStringList{longName} << QStringList{"src/" + longName} << "dest"
        << QStringList{"src/" + QString(241, 'a') + "_[MP4] (2).mov"};
}

void TestFaultsBatchFiles::outputsNeverLandOnSources()
{
    QFETCH(QStringList, clips);
    QFETCH(QStringList, dropped);
    QFETCH(QString, destination);
    QFETCH(QStringList, outputs);

    QMap<QString, QByteArray> hashes;
    for (const QString& name : clips) {
        const QString path = m_world->copy(m_clip, "src/" + name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        hashes.insert(path, fileHash(path));
    }
    if (!destination.isEmpty())
        QVERIFY(QFile::link(m_world->path("src"), m_world->path(destination)));

    main& window = m_driver->open(false, ffmpegProgram());
    if (!destination.isEmpty())
        QVERIFY(chooseDestination(window, m_world->path(destination)));
    QStringList paths;
    for (const QString& item : dropped)
        paths << m_world->path(item);
    m_world->takeSnapshot();
    QVERIFY(dropFiles(window, paths));
    QVERIFY(waitForBatchEnd(window, 120000));

    QCOMPARE(runMarks(window), QStringList(outputs.size(), QStringLiteral("Completed")));
    QCOMPARE(window.nfo()->text(), batchOutcome(0));
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it)
        QVERIFY2(std::any_of(outputs.cbegin(), outputs.cend(),
                             [&](const QString& o) { return m_world->path(o) == it.key(); }) ||
                     fileHash(it.key()) == it.value(),
                 qPrintable("source changed: " + it.key()));
    for (const QString& output : outputs)
        QVERIFY2(isVideo(m_world->path(output)), qPrintable(output));
    // Nothing else changed; an earlier output inside a dropped folder is replaced, as always.
    QStringList changes = m_world->changes(outputs).split("; ", Qt::SkipEmptyParts);
    changes.removeIf([&](const QString& change) {
        return std::any_of(outputs.cbegin(), outputs.cend(), [&](const QString& output) {
            return hashes.contains(m_world->path(output)) && change.endsWith(": " + output);
        });
    });
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join("; ")));
}

void TestFaultsBatchFiles::itemsTheEncoderCannotTakeFail()
{
    // A named pipe, loose and inside a dropped folder; a device (through a link); a name that is
    // not UTF-8, loose and inside the folder; between them, clips that convert.
    const QString pipe = m_world->path("src/stream.avi");
    const QString folderPipe = m_world->path("src/folder/b pipe.mp4");
    QVERIFY(QDir().mkpath(m_world->path("src/folder")));
    for (const QString& path : {pipe, folderPipe})
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    const QByteArray latin1Name = QFile::encodeName(m_world->path("src")) + "/caf\xe9.mp4";
    const QByteArray folderLatin1 = QFile::encodeName(m_world->path("src/folder")) + "/c\xe9.mp4";
    for (const QByteArray& name : {latin1Name, folderLatin1}) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        const QByteArray bytes = fileBytes(m_clip);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    const QString first = m_world->copy(m_clip, "src/first.mp4");
    const QString inFolder = m_world->copy(m_clip, "src/folder/a.mp4");
    const QString last = m_world->copy(m_clip, "src/last.mp4");
    // The device through a link of the world's own: a program that renames what it is given
    // renames the link, never the system's device.
    const QString device = m_world->path("src/null.mp4");
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), device));
    QVERIFY(!first.isEmpty() && !inFolder.isEmpty() && !last.isEmpty());

    // The loose Latin-1 name as a file manager sends it: its bytes percent-encoded.
    const QUrl latin1Url = QUrl::fromEncoded("file://" + latin1Name.toPercentEncoding("/"));
    QVERIFY(latin1Url.isLocalFile());
    const QList<QUrl> items{QUrl::fromLocalFile(first),
                            QUrl::fromLocalFile(pipe),
                            QUrl::fromLocalFile(device),
                            latin1Url,
                            QUrl::fromLocalFile(m_world->path("src/folder")),
                            QUrl::fromLocalFile(last)};

    main& window = m_driver->open(false, ffmpegProgram());
    m_world->takeSnapshot();
    QVERIFY(dropUrls(window, items));
    // The folder: a.mp4, "b pipe.mp4", then the Latin-1 name (0xE9 sorts after ASCII).
    QCOMPARE(queueRows(window).size(), 8);
    QVERIFY2(waitForBatchEnd(window, 120000), "the batch never ended");

    QCOMPARE(runMarks(window), (QStringList{"Completed", "Failed", "Failed", "Failed", "Completed",
                                            "Failed", "Failed", "Completed"}));
    QCOMPARE(window.nfo()->text(), batchOutcome(5));
    QCOMPARE(window.failedInBatch(), 5);
    const QString console = consoleText(window);
    QCOMPARE(console.count("Not a regular file (folder, named pipe, device or socket), not "
                           "converted: "),
             3);
    QVERIFY2(console.contains("not converted: " + pipe + "\n[Failed]"), qPrintable(console));
    QVERIFY(console.contains("not converted: " + device + "\n[Failed]"));
    QCOMPARE(console.count("File name not in UTF-8, cannot be passed intact to the encoder: "), 2);
    const QString changes =
        m_world->changes({"src/first_[MP4].mov", "src/folder/a_[MP4].mov", "src/last_[MP4].mov"});
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
    for (const QString output :
         {"src/first_[MP4].mov", "src/folder/a_[MP4].mov", "src/last_[MP4].mov"})
        QVERIFY2(isVideo(m_world->path(output)), qPrintable(output));
    // The files with Latin-1 names are there as they were: the snapshot, which reads names
    // as text, cannot see them.
    for (const QByteArray& name : {latin1Name, folderLatin1}) {
        struct stat status;
        QVERIFY(::stat(name.constData(), &status) == 0);
        QCOMPARE(qint64(status.st_size), QFileInfo(m_clip).size());
    }
}

QTEST_MAIN(TestFaultsBatchFiles)
#include "TestFaultsBatchFiles.moc"
