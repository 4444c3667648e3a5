// A Resources folder that cannot be written (mode 0555, run by a user without the power to
// write there anyway): the application reads the settings it finds, converts as always,
// saves nothing, leaves nothing in the folder and says nothing about it.

#include <QtTest>

#include "EncoderProcesses.h"
#include "FaultWorld.h"
#include "LoadChecks.h"
#include "options/opt.h"
#include "TestFiles.h"
#include "TestMedia.h"
#include "WidgetChecks.h"

#include <QMessageBox>

#include <sys/stat.h>
#include <unistd.h>

using namespace tq;
using namespace tq::test;

namespace {

// Closes the window as the user does, inside the application's event loop; false when the
// loop did not end by the close (a message waiting for an answer, for one).
bool closeForReal(main& window)
{
    bool messageDuringClose = false;
    QTimer watch; // a message box shown while closing would hold the loop
    QObject::connect(&watch, &QTimer::timeout, &window,
                     [&] { messageDuringClose |= messageShown(); });
    watch.start(20);
    return closeInEventLoop(window) == 0 && !messageDuringClose;
}

} // namespace

class TestReadOnlyResources : public QObject, protected FaultFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void worksAndSavesNothing();
};

void TestReadOnlyResources::initTestCase()
{
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders; run this test as an ordinary user "
              "(ctest does so through setpriv when configured as root)");
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(openWorld());
}

void TestReadOnlyResources::cleanupTestCase()
{
    // The mode back, so that the world can be removed.
    const bool noChildLeft = closeWorld([this] {
        if (m_world)
            QFile::setPermissions(m_world->path("Resources"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QVERIFY2(noChildLeft, "a child process outlived the window");
}

void TestReadOnlyResources::worksAndSavesNothing()
{
    // A first session, with the folder writable: ProRes at level 3, at another place.
    main& first = m_driver->open(false, ffmpegProgram());
    first.setGeometry(QRect(QPoint(301, 202), first.size()));
    clickIndicator(first.Rad2());
    QTest::mouseClick(first.btnopt(), Qt::LeftButton);
    QVERIFY(opt::existing());
    clickIndicator(opt::existing()->rad3());
    QTest::mouseClick(opt::existing()->BevelButton1(), Qt::LeftButton);
    QVERIFY(closeForReal(first));
    QVERIFY(QFileInfo(m_world->path("Resources/main.ini")).isFile());
    QVERIFY(QFileInfo(m_world->path("Resources/opt.ini")).isFile());

    // From now on the folder is read-only.
    QCOMPARE(::chmod(QFile::encodeName(m_world->path("Resources")).constData(), 0555), 0);
    QFile probe(m_world->path("Resources/probe"));
    QVERIFY2(!probe.open(QIODevice::WriteOnly), "the folder is still writable");
    const TreeGuard resources(m_world->path("Resources"));

    const QString clip = makeClip(m_world->path("src"), "clip.avi", 1, 160, 120, true);
    QVERIFY(!clip.isEmpty());
    const QByteArray clipHash = fileHash(clip);
    const TreeGuard folder(m_world->path("src"));

    // The second session reads what it finds, changes everything and converts.
    main& second = m_driver->open(false, ffmpegProgram());
    QVERIFY(!messageShown());
    QCOMPARE(second.geometry().topLeft(), QPoint(301, 202));
    QVERIFY(second.Rad2()->isChecked());
    QCOMPARE(second.level, 3);
    QTest::mouseClick(second.btnopt(), Qt::LeftButton);
    QVERIFY(opt::existing() && opt::existing()->rad3()->isChecked());
    clickIndicator(opt::existing()->rad1());
    QTest::mouseClick(opt::existing()->BevelButton1(), Qt::LeftButton);
    QCOMPARE(second.level, 0);
    QVERIFY(!messageShown());
    clickIndicator(second.Rad1());
    second.setGeometry(QRect(QPoint(50, 60), second.size()));

    QVERIFY(dropFiles(second, {clip}));
    QVERIFY(waitForBatchEnd(second));
    QVERIFY(consoleText(second).endsWith("[Completed]"));
    QCOMPARE(second.nfo()->text(), QString("Done!"));
    const MediaInfo info = probeMedia(m_world->path("src/clip_[MP4].mov"));
    QVERIFY(info.valid && info.videoCodec == "h264" && info.audioCodec == "aac");
    QVERIFY(!messageShown());
    QVERIFY2(closeForReal(second), "the close did not end the application quietly");

    // Nothing was written to the folder, nothing was left in it, nothing else changed.
    QString why;
    QVERIFY2(resources.unchanged(&why), qPrintable(why));
    QVERIFY2(folder.onlyAdded({"clip_[MP4].mov"}, &why), qPrintable(why));
    QCOMPARE(fileHash(clip), clipHash);
    QVERIFY(childProcesses().isEmpty());

    // The third session starts as the first one left things.
    main& third = m_driver->open(false, ffmpegProgram());
    QCOMPARE(third.geometry().topLeft(), QPoint(301, 202));
    QVERIFY(third.Rad2()->isChecked());
    QCOMPARE(third.level, 3);
    QVERIFY(!messageShown());
}

QTEST_MAIN(TestReadOnlyResources)
#include "TestReadOnlyResources.moc"
