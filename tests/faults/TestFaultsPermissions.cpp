// What file modes forbid, through the real window and the real encoder: a source nobody may
// read, a destination folder nobody may write into. Each file that cannot be done fails on its
// own and is marked; nothing is written elsewhere and the modes are left as they were.
//
// Modes stop nothing for root: configured as root, this test runs as the user nobody (see
// tq_add_test's UNPRIVILEGED). Where the modes still do not hold, it says so and skips.

#include <QtTest>

#include "FaultWorld.h"

#include <sys/stat.h>

using namespace tq;
using namespace tq::test;

namespace {

// Whether this process is kept out of a file of mode 000, as a user is.
bool modesHold(const QString& folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("mode-probe"));
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    ::chmod(QFile::encodeName(probe).constData(), 0);
    const bool held = !QFile(probe).open(QIODevice::ReadOnly);
    QFile::remove(probe);
    return held;
}

mode_t modeOf(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777)
                                                                     : mode_t(-1);
}

} // namespace

class TestFaultsPermissions : public QObject, protected FaultFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unreadableSourceFails();
    void readOnlyDestinationFailsEveryFile_data();
    void readOnlyDestinationFailsEveryFile();
};

void TestFaultsPermissions::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_clips.isValid());
    if (!modesHold(m_clips.path()))
        QSKIP("this process reads files of mode 000 (root, not run as nobody: setpriv missing "
              "or the build folder closed to nobody): unreadable files and read-only folders "
              "cannot be made here");
    QVERIFY(!makeTestClip("clip.avi").isEmpty());
}

void TestFaultsPermissions::init()
{
    QVERIFY(openWorld());
}

void TestFaultsPermissions::cleanup()
{
    // Modes back, so that the temporary folder can be removed.
    const bool noChildLeft = closeWorld([this] {
        if (m_world) {
            for (const char* path : {"src/locked.avi", "src", "out"})
                ::chmod(QFile::encodeName(m_world->path(path)).constData(), 0755);
        }
    });
    QVERIFY2(noChildLeft, "a child process outlived the window");
}

void TestFaultsPermissions::unreadableSourceFails()
{
    const QStringList sources = {m_world->copy(m_clip, "src/locked.avi"),
                                 m_world->copy(m_clip, "src/open.avi")};
    QVERIFY(!sources.contains(QString()));
    const QByteArray clipHash = fileHash(m_clip);

    main& window = m_driver->open(false, ffmpegProgram());
    m_world->takeSnapshot();
    const QByteArray locked = QFile::encodeName(sources[0]);
    QCOMPARE(::chmod(locked.constData(), 0), 0);
    QVERIFY(!QFile(sources[0]).open(QIODevice::ReadOnly));

    QVERIFY(dropFiles(window, sources));
    QVERIFY(waitForBatchEnd(window));
    QVERIFY2(childProcesses().isEmpty(), "an encoder is left after the batch");

    QCOMPARE(runMarks(window), (QStringList{"Failed", "Completed"}));
    QVERIFY2(consoleText(window).contains("Permission denied"), "the encoder's reason is shown");
    QCOMPARE(window.nfo()->text(), batchOutcome(1));
    QCOMPARE(textColour(window.nfo()), failedColour());
    QCOMPARE(modeOf(sources[0]), mode_t(0));
    QCOMPARE(::chmod(locked.constData(), 0644), 0);
    QCOMPARE(fileHash(sources[0]), clipHash);
    QCOMPARE(fileHash(sources[1]), clipHash);
    QCOMPARE(videoCodecOf(m_world->path("src/open_[MP4].mov")), QString("h264"));
    const QString changes = m_world->changes({"src/open_[MP4].mov"});
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

void TestFaultsPermissions::readOnlyDestinationFailsEveryFile_data()
{
    QTest::addColumn<bool>("chosen"); // a chosen destination, or the sources' own folder

    QTest::newRow("chosen destination folder") << true;
    QTest::newRow("beside the sources") << false;
}

void TestFaultsPermissions::readOnlyDestinationFailsEveryFile()
{
    QFETCH(bool, chosen);

    const QStringList sources = {m_world->copy(m_clip, "src/one.avi"),
                                 m_world->copy(m_clip, "src/two.avi")};
    QVERIFY(!sources.contains(QString()));
    const QByteArray clipHash = fileHash(m_clip);
    const QString out = m_world->path(chosen ? "out" : "src");
    QVERIFY(QDir().mkpath(out));
    QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0555), 0);

    main& window = m_driver->open(false, ffmpegProgram());
    if (chosen)
        QVERIFY(chooseDestination(window, out));
    m_world->takeSnapshot();
    QVERIFY(dropFiles(window, sources));
    QVERIFY(waitForBatchEnd(window));
    QVERIFY2(childProcesses().isEmpty(), "an encoder is left after the batch");

    QCOMPARE(runMarks(window), (QStringList{"Failed", "Failed"}));
    QCOMPARE(window.nfo()->text(), batchOutcome(2));
    QCOMPARE(textColour(window.nfo()), failedColour());
    QCOMPARE(modeOf(out), mode_t(0555));
    for (const QString& source : sources)
        QCOMPARE(fileHash(source), clipHash);
    // Nothing beside the sources, nothing anywhere else.
    const QString changes = m_world->changes({});
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

QTEST_MAIN(TestFaultsPermissions)
#include "TestFaultsPermissions.moc"
