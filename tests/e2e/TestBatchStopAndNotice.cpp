// Stopping a batch with Esc, the time left on the status line, and what the desktop is told
// when a batch ends: the real window, the real encoder (a scripted one where the test sets
// the encoder's time= and speed=), and a private D-Bus session bus with a small listener in
// the place of the desktop's notification service and dock.

#include <QtTest>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

#include <sys/stat.h>

#include "conversion/DesktopNotice.h"
#include "conversion/WindowTexts.h"
#include "DesktopSide.h"
#include "EncoderProcesses.h"
#include "FakeEncoder.h"
#include "TestFiles.h"
#include "TestMedia.h"
#include "WindowDriver.h"

using namespace tq;
using namespace tq::test;

namespace {

// A test's rows in each interface language.
void languageRows()
{
    QTest::addColumn<bool>("french");
    QTest::newRow("English") << false;
    QTest::newRow("French") << true;
}

} // namespace

class TestBatchStopAndNotice : public QObject, public WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void escStopsTheBatch_data();
    void escStopsTheBatch();
    void escWithoutABatchDoesNothing();
    void wrapperEncoderLeavesNoProcess_data();
    void wrapperEncoderLeavesNoProcess();
    void timeLeftFollowsTheEncoder_data();
    void timeLeftFollowsTheEncoder();
    void noTimeLeftWithoutALength();
    void statusLineBetweenFilesAndAfterAJoin_data();
    void statusLineBetweenFilesAndAfterAJoin();
    void outcomeBoldAfterADropDuringALaterProbe();
    void unseenBatchEndIsNotified_data();
    void unseenBatchEndIsNotified();
    void noServiceNothingPrinted();

private:
    // This test's children but its bus: the encoder and what it ran.
    QList<qint64> encoderChildren() const
    {
        QList<qint64> children = childProcesses();
        children.removeAll(m_bus.processId());
        return children;
    }
    QString makeClips(const QString& folder, const QStringList& names, double seconds);
    // The scripted encoder's runs for every file: a probe of 0.6 s (long enough for a drop
    // during it) saying the file holds `seconds` of media, and an encode run reporting each
    // second of it at `speed`, pauseMs apart.
    bool setScriptedFile(int seconds, int speed, int pauseMs);

    QProcess m_bus;
    QString m_busAddress;
};

void TestBatchStopAndNotice::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    // The desktop entry's name, as the application sets it.
    QGuiApplication::setDesktopFileName("org.trevalo.quelvane");
    // A session bus of the test's own, before anything in this process asks for one.
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (m_bus.waitForStarted(5000) && m_bus.waitForReadyRead(5000))
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (!m_busAddress.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
}

void TestBatchStopAndNotice::cleanupTestCase()
{
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.kill();
        m_bus.waitForFinished();
    }
}

void TestBatchStopAndNotice::init()
{
    QVERIFY(openFixture());
}

void TestBatchStopAndNotice::cleanup()
{
    closeFixture();
    clearWindowPlans();
    QTRY_VERIFY(encoderChildren().isEmpty());
}

bool TestBatchStopAndNotice::setScriptedFile(int seconds, int speed, int pauseMs)
{
    FakeRun probe;
    probe.pauseMs = 300;
    probe.pieces = {"Input #0, avi, from 'x':\n",
                    QString("  Duration: 00:00:%1.00, start: 0.000000, bitrate: 1 kb/s\n")
                        .arg(seconds, 2, 10, QChar('0'))
                        .toUtf8(),
                    "  Stream #0:0: Video: mpeg4, yuv420p, 320x240, 25 fps\n"};
    FakeRun encode;
    encode.pauseMs = pauseMs;
    for (int t = 1; t <= seconds; ++t)
        encode.pieces << QString("frame=%1 fps=%2 size=1kB time=00:00:%3.00 bitrate=1k "
                                 "speed=%4x\r")
                             .arg(t * 25)
                             .arg(25 * speed)
                             .arg(t, 2, 10, QChar('0'))
                             .arg(speed)
                             .toUtf8();
    encode.pieces.last().replace('\r', '\n');
    return setWindowPlans(m_dir->path(), probe, encode);
}

QString TestBatchStopAndNotice::makeClips(const QString& folder, const QStringList& names,
                                          double seconds)
{
    for (const QString& name : names)
        if (makeClip(folder, name, seconds, 640, 480, true).isEmpty())
            return name;
    return QString();
}

void TestBatchStopAndNotice::escStopsTheBatch_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("french");
    QTest::addColumn<int>("converted");
    QTest::newRow("during the first probe") << "probe" << false << 0;
    QTest::newRow("during an encode") << "encode" << false << 0;
    QTest::newRow("during an encode, French") << "encode" << true << 0;
    QTest::newRow("as the next file starts") << "between" << false << 1;
    QTest::newRow("a file failing without a run") << "failing" << false << 0;
}

void TestBatchStopAndNotice::escStopsTheBatch()
{
    QFETCH(QString, phase);
    QFETCH(bool, french);
    QFETCH(int, converted);

    const QString dir = m_dir->path();
    QStringList sources{dir + "/a.avi", dir + "/b.avi", dir + "/c.avi"};
    QCOMPARE(makeClips(dir, {"a.avi"}, phase == "encode" ? 30 : 0.5), QString());
    QCOMPARE(makeClips(dir, {"b.avi", "c.avi"}, 0.5), QString());
    QTemporaryDir scripts;
    QString encoder = ffmpegProgram();
    if (phase == "probe")
        encoder = encoderWithSlowProbe(scripts.path(), "a.avi");
    if (phase == "between")
        encoder = encoderWithSlowProbe(scripts.path(), "b.avi");
    if (phase == "failing") {
        QVERIFY(::mkfifo(QFile::encodeName(dir + "/pipe.avi").constData(), 0600) == 0);
        sources.prepend(dir + "/pipe.avi");
    }
    QVERIFY(!encoder.isEmpty());
    const auto before = snapshotTree(dir);
    const auto resourcesBefore = snapshotTree(m_resources.path());

    main& window = m_driver->open(french, encoder);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(window.Rad2(), Qt::LeftButton); // ProRes: the slowest to write
    const QString instruction = window.txt()->text();
    // Between two files: the later files join during the first one's encode, so that their
    // probe runs beside it (and is slow), and the second file's turn comes while it runs.
    QVERIFY(dropFiles(window, phase == "between" ? sources.mid(0, 1) : sources));
    QVERIFY(window.batchRunning());
    if (phase == "probe")
        QTRY_VERIFY(!encoderChildren().isEmpty() && !window.engine()->encoding());
    if (phase == "encode")
        QTRY_VERIFY_WITH_TIMEOUT(
            window.engine()->encoding() && QFileInfo(window.currentWorkFile()).size() > 0, 30000);
    if (phase == "between") {
        QTRY_VERIFY_WITH_TIMEOUT(window.engine()->encoding(), 30000);
        QVERIFY(dropFiles(window, sources.mid(1)));
        QTRY_VERIFY_WITH_TIMEOUT(consoleText(window).contains("[Completed]") &&
                                     window.engine()->processing() &&
                                     !window.engine()->encoding() && !encoderChildren().isEmpty(),
                                 30000);
    }

    QTest::keyClick(&window, Qt::Key_Escape);

    QVERIFY(!window.batchRunning());
    // The stopped file's mark, then the summary: the stopped file, and the files not started.
    const int notStarted = int(sources.size()) - converted - 1;
    const QString summary = QString("[Stopped]\n%1\n  [Stopped] %2: %3\n  %4")
                                .arg(SummaryHeadingText(french, notStarted + 1),
                                     QFileInfo(sources.at(converted)).fileName(),
                                     StoppedByUserText(french), NotStartedText(french, notStarted));
    QVERIFY2(consoleText(window).endsWith(summary), qPrintable(consoleText(window).right(300)));
    QCOMPARE(window.nfo()->text(), StoppedText(french, converted, sources.size() - converted));
    QVERIFY(window.nfo()->isVisible());
    QCOMPARE(window.txt()->text(), instruction);
    QCOMPARE(window.bar()->value(), 0);
    for (QWidget* control :
         {(QWidget*)window.Rad1(), (QWidget*)window.Rad2(), (QWidget*)window.Rad3(),
          (QWidget*)window.btndest(), (QWidget*)window.btnopt()})
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    QVERIFY(encoderChildren().isEmpty()); // the encoder was waited for

    // Nothing started after the stop, nothing of the stopped file left, sources intact, and
    // the settings untouched.
    QTest::qWait(300);
    QStringList added;
    if (converted > 0)
        added << "a_[VURirUvi].mov";
    const QStringList changes = treeChanges(before, snapshotTree(dir), added);
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join('\n')));
    QVERIFY(treeChanges(resourcesBefore, snapshotTree(m_resources.path()), {}).isEmpty());

    // The window takes the next batch as usual.
    if (phase != "probe" && phase != "between") {
        QVERIFY(dropFiles(window, {sources.last()}));
        QVERIFY(waitForBatchEnd(window, 120000));
        QVERIFY(consoleText(window).endsWith("[Completed]"));
    }
}

void TestBatchStopAndNotice::escWithoutABatchDoesNothing()
{
    main& window = m_driver->open(false, ffmpegProgram());
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.nfo()->isVisible());
    QVERIFY(consoleText(window).isEmpty());
    QVERIFY(window.isVisible());
}

void TestBatchStopAndNotice::wrapperEncoderLeavesNoProcess_data()
{
    QTest::addColumn<bool>("close"); // the window closed, or Esc
    QTest::newRow("Esc") << false;
    QTest::newRow("window closed") << true;
}

void TestBatchStopAndNotice::wrapperEncoderLeavesNoProcess()
{
    QFETCH(bool, close);
    // An encoder that is a wrapper script: the real encoder runs as its child, and the script
    // waits for it. Each run's child writes its process id down.
    const QString dir = m_dir->path();
    QCOMPARE(makeClips(dir, {"long.avi"}, 30), QString());
    const QString source = dir + "/long.avi";
    QTemporaryDir scripts;
    const QString pids = scripts.filePath("children");
    const QString wrapper = scripts.filePath("ffmpeg");
    QFile script(wrapper);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n'" + QFile::encodeName(ffmpegProgram()) + "' \"$@\" &\necho $! >> '" +
                 QFile::encodeName(pids) + "'\nwait\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto before = snapshotTree(dir);

    main& window = m_driver->open(false, wrapper);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(window.Rad2(), Qt::LeftButton);
    QVERIFY(dropFiles(window, {source}));
    QTRY_VERIFY_WITH_TIMEOUT(
        window.engine()->encoding() && QFileInfo(window.currentWorkFile()).size() > 0, 30000);
    QFile file(pids);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 2); // the probe's child, then the encode's
    const qint64 encoder = lines.last().toLongLong();
    QVERIFY(encoder > 0 && processAlive(encoder));

    if (close)
        QCOMPARE(closeInEventLoop(window), 0);
    else
        QTest::keyClick(&window, Qt::Key_Escape);

    // The wrapper's child went with it; nothing of the run is left.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(encoder), 3000);
    QTRY_VERIFY(encoderChildren().isEmpty());
    const QStringList changes = treeChanges(before, snapshotTree(dir), {});
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join('\n')));
}

void TestBatchStopAndNotice::statusLineBetweenFilesAndAfterAJoin_data()
{
    languageRows();
}

// The status line of a two-file batch whose second file is dropped while the first is probed:
// when the second file starts, the first's last figure ("Time left: 0 s (batch: ...)") is no
// longer shown; at the end, the outcome has its bold weight although the plain time-left line
// was shown while the drop joined the batch.
void TestBatchStopAndNotice::statusLineBetweenFilesAndAfterAJoin()
{
    QFETCH(bool, french);
    QVERIFY(setScriptedFile(10, 5, 40)); // 10 s of media at 5x
    const QString first = m_dir->filePath("a.avi");
    const QString second = m_dir->filePath("b.avi");
    QVERIFY(writeFileBytes(first, "not read by the scripted encoder"));
    QVERIFY(writeFileBytes(second, "not read by the scripted encoder"));

    main& window = m_driver->open(french, fakeEncoderProgram());
    // Connected after the window's own handlers: what the line shows once the window has
    // taken the second file's start.
    QStringList shownAtSecondStart;
    connect(window.engine(), &BatchEngine::fileStarted, this, [&](int index, int) {
        if (index == 1)
            shownAtSecondStart << (window.nfo()->isVisible() ? window.nfo()->text() : QString());
    });
    QVERIFY(dropFiles(window, {first}));
    QVERIFY(window.engine()->processing() && !window.engine()->encoding());
    QVERIFY(dropFiles(window, {second}));
    QCOMPARE(window.engine()->queue().size(), 2);
    bool timeLeftShown = false;
    QElapsedTimer clock;
    clock.start();
    while (window.batchRunning() && clock.elapsed() < 20000) {
        timeLeftShown =
            timeLeftShown ||
            (window.nfo()->isVisible() && !window.nfo()->font().bold() &&
             window.nfo()->text().startsWith(
                 TimeLeftText(french, 1.0, std::nullopt).section(QLatin1Char(' '), 0, 1)));
        QTest::qWait(5);
    }
    QVERIFY(waitForBatchEnd(window));
    QVERIFY2(timeLeftShown, "the time left was never shown");
    QCOMPARE(shownAtSecondStart, QStringList{QString()});
    QCOMPARE(window.nfo()->text(), french ? QString("Opération terminée !") : QString("Done!"));
    QVERIFY(window.nfo()->font().bold());
}

// A third file dropped while the second is probed, the status line still in the plain weight
// of the first file's time left: the batch's outcome is shown in the line's own bold weight.
void TestBatchStopAndNotice::outcomeBoldAfterADropDuringALaterProbe()
{
    QVERIFY(setScriptedFile(4, 4, 60)); // 4 s of media at 4x
    QStringList files;
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
        files << m_dir->filePath(name);
        QVERIFY(writeFileBytes(files.last(), "not read by the scripted encoder"));
    }

    main& window = m_driver->open(false, fakeEncoderProgram());
    QVERIFY(dropFiles(window, {files[0], files[1]}));
    QTRY_VERIFY_WITH_TIMEOUT(window.engine()->current() == 1 && window.engine()->processing() &&
                                 !window.engine()->encoding(),
                             20000);
    QVERIFY(!window.nfo()->font().bold()); // the first file's plain time left
    QVERIFY(dropFiles(window, {files[2]}));
    QVERIFY(waitForBatchEnd(window));
    QCOMPARE(window.engine()->completed(), 3);
    QCOMPARE(window.nfo()->text(), QString("Done!"));
    QVERIFY(window.nfo()->font().bold());
}

void TestBatchStopAndNotice::timeLeftFollowsTheEncoder_data()
{
    languageRows();
}

void TestBatchStopAndNotice::timeLeftFollowsTheEncoder()
{
    QFETCH(bool, french);
    // 100 s of media; the encoder reports a position a second further every 50 ms, at 2x.
    FakeRun probe;
    probe.pieces = {"  Duration: 00:01:40.00, start: 0.000000, bitrate: 1 kb/s\n",
                    "  Stream #0:0: Video: mpeg4, yuv420p, 320x240, 25 fps\n"};
    FakeRun encode;
    encode.pauseMs = 50;
    QSet<QString> truthful{QString()};
    for (int t = 1; t <= 40; ++t) {
        encode.pieces << QString("frame=%1 fps=50 size=1kB time=00:00:%2.00 bitrate=1k "
                                 "speed=2x\r")
                             .arg(t * 25)
                             .arg(t, 2, 10, QChar('0'))
                             .toUtf8();
        truthful << TimeLeftText(french, (100.0 - t) / 2, std::nullopt);
    }
    encode.pieces << "frame=2500 fps=50 size=1kB time=00:01:40.00 bitrate=1k speed=2x\n";
    truthful << TimeLeftText(french, 0.0, std::nullopt);
    QVERIFY(setWindowPlans(m_dir->path(), probe, encode));
    const QString source = m_dir->filePath("a.avi");
    QVERIFY(writeFileBytes(source, "not read by the scripted encoder"));

    main& window = m_driver->open(french, fakeEncoderProgram());
    QVERIFY(dropFiles(window, {source}));
    const QString folder = qEnvironmentVariable("TQ_SCREENSHOTS");
    bool shot = folder.isEmpty();
    // What the status line shows, and when it changed.
    QList<QPair<qint64, QString>> shown;
    QElapsedTimer clock;
    clock.start();
    while (window.batchRunning() && clock.elapsed() < 20000) {
        const QString text = window.nfo()->isVisible() ? window.nfo()->text() : QString();
        if (shown.isEmpty() || shown.last().second != text) {
            shown.append({clock.elapsed(), text});
            if (!text.isEmpty() && !shot && text.contains("4")) {
                shot = window.grab().save(
                    QDir(folder).filePath(QString("time-left-%1.png").arg(french ? "fr" : "en")));
            }
            if (!text.isEmpty()) {
                QCOMPARE(window.nfo()->palette().color(QPalette::WindowText), TimeLeftColour);
                QVERIFY(!window.nfo()->font().bold());
            }
        }
        QTest::qWait(5);
    }
    QVERIFY(waitForBatchEnd(window));
    QCOMPARE(window.nfo()->text(), french ? QString("Opération terminée !") : QString("Done!"));
    QVERIFY(window.nfo()->font().bold());

    // The longest status lines fit the line's box: time left in its plain font, a stop's
    // counts in the outcome's bold one.
    QFont plain = window.nfo()->font();
    plain.setBold(false);
    const int box = window.nfo()->contentsRect().width();
    const QString longest = TimeLeftText(french, 3599.0, 359999.0);
    QVERIFY2(QFontMetrics(plain).horizontalAdvance(longest) <= box, qPrintable(longest));
    const QString stopped = StoppedText(french, 999, 999);
    QVERIFY2(window.nfo()->fontMetrics().horizontalAdvance(stopped) <= box, qPrintable(stopped));

    QStringList texts;
    for (const auto& [at, text] : shown)
        if (!text.isEmpty())
            texts << QString("%1 ms: %2").arg(at).arg(text);
    // Two seconds of reports: several updates, but never two within half a second, and each
    // one what a report said.
    QVERIFY2(texts.size() >= 3, qPrintable(texts.join('\n')));
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].second.isEmpty())
            continue;
        QVERIFY2(truthful.contains(shown[i].second), qPrintable(shown[i].second));
        for (int j = i + 1; j < shown.size(); ++j)
            if (!shown[j].second.isEmpty()) {
                QVERIFY2(shown[j].first - shown[i].first >= 450, qPrintable(texts.join('\n')));
                break;
            }
    }
}

void TestBatchStopAndNotice::noTimeLeftWithoutALength()
{
    FakeRun probe;
    probe.pieces = {"  Duration: N/A, start: 0.000000, bitrate: N/A\n",
                    "  Stream #0:0: Video: mjpeg, yuvj420p, 320x240, 25 fps\n"};
    FakeRun encode;
    encode.pauseMs = 50;
    for (int t = 1; t <= 20; ++t)
        encode.pieces << QString("size=1kB time=00:00:%1.00 bitrate=1k speed=3x\r")
                             .arg(t, 2, 10, QChar('0'))
                             .toUtf8();
    QVERIFY(setWindowPlans(m_dir->path(), probe, encode));
    const QString source = m_dir->filePath("live.avi");
    QVERIFY(writeFileBytes(source, "x"));

    main& window = m_driver->open(false, fakeEncoderProgram());
    QVERIFY(dropFiles(window, {source}));
    while (window.batchRunning()) {
        QVERIFY2(!window.nfo()->isVisible() || window.nfo()->text().isEmpty(),
                 qPrintable(window.nfo()->text()));
        QTest::qWait(5);
    }
    QCOMPARE(window.nfo()->text(), QString("Done!"));
}

void TestBatchStopAndNotice::unseenBatchEndIsNotified_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<bool>("watched");
    QTest::newRow("another window active") << false << false;
    QTest::newRow("another window active, French") << true << false;
    QTest::newRow("the window active") << false << true;
}

void TestBatchStopAndNotice::unseenBatchEndIsNotified()
{
    QFETCH(bool, french);
    QFETCH(bool, watched);
    if (m_busAddress.isEmpty())
        QSKIP("dbus-daemon could not start a session bus");

    QDBusConnection desktop = QDBusConnection::connectToBus(m_busAddress, "desktop");
    QVERIFY(desktop.isConnected());
    DesktopSide side;
    QVERIFY(side.serveNotifications(desktop));
    QVERIFY(side.listenToLauncher(desktop));

    const QString dir = m_dir->path();
    QCOMPARE(makeClips(dir, {"a.avi", "b.avi"}, 1), QString());
    QVERIFY(writeFileBytes(dir + "/c.avi", "not a video")); // fails

    main& window = m_driver->open(french, ffmpegProgram());
    QWidget elsewhere;
    elsewhere.resize(200, 100);
    elsewhere.show();
    QWidget* active = watched ? static_cast<QWidget*>(&window) : &elsewhere;
    active->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(active));

    QVERIFY(dropFiles(window, {dir + "/a.avi", dir + "/b.avi", dir + "/c.avi"}));
    QVERIFY(waitForBatchEnd(window, 60000));
    QTest::qWait(300); // the bus's messages

    // The launcher saw the batch go forward, then no more progress.
    QVERIFY(!side.launcher.isEmpty());
    QCOMPARE(side.launcher.last().second, false);
    double last = 0.0;
    for (int i = 0; i + 1 < side.launcher.size(); ++i) {
        QVERIFY(side.launcher[i].second);
        QVERIFY(side.launcher[i].first >= last && side.launcher[i].first <= 1.0);
        last = side.launcher[i].first;
    }
    QVERIFY2(last > 0.0, qPrintable(QString::number(last)));

    if (watched) {
        QVERIFY(side.notices.isEmpty());
        return;
    }
    QCOMPARE(side.notices.size(), 1);
    const DesktopSide::Notice notice = side.notices.first();
    QCOMPARE(notice.body,
             french ? QString("2 converti(s), 1 en échec") : QString("2 converted, 1 failed"));
    QCOMPARE(notice.app, QString("Trevalo Quelvane"));
    QVERIFY(notice.actions.contains("default"));
    QCOMPARE(notice.hints.value("desktop-entry").toString(), QString("org.trevalo.quelvane"));

    // A click on it brings the window back.
    window.hide();
    QSignalSpy clicked(window.desktopNotice(), &DesktopNotice::clicked);
    QVERIFY(DesktopSide::click(desktop, 99)); // another program's notification
    QVERIFY(DesktopSide::click(desktop, 41));
    QTRY_COMPARE(clicked.count(), 1);
    QVERIFY(window.isVisible());
    desktop.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("desktop");
}

void TestBatchStopAndNotice::noServiceNothingPrinted()
{
    if (m_busAddress.isEmpty())
        QSKIP("dbus-daemon could not start a session bus");
    // A bus, but no notification service and no dock on it.
    QTest::failOnWarning(QRegularExpression(".*"));
    const QString dir = m_dir->path();
    QCOMPARE(makeClips(dir, {"a.avi"}, 1), QString());
    main& window = m_driver->open(false, ffmpegProgram());
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QVERIFY(dropFiles(window, {dir + "/a.avi"}));
    QVERIFY(waitForBatchEnd(window));
    QTest::qWait(500);
    QCOMPARE(window.nfo()->text(), QString("Done!"));
}

QTEST_MAIN(TestBatchStopAndNotice)
#include "TestBatchStopAndNotice.moc"
