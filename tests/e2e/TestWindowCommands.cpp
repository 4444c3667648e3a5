// What the window hands to the encoder for each file, checked on the arguments that reach the
// program (a scripted stand-in that logs them), and the window's answers to drags that carry
// no batch and to a missing encoder.

#include <QtTest>

#include <QMessageBox>

#include "FakeEncoder.h"
#include "TargetFormats.h"
#include "TestFiles.h"
#include "WindowDriver.h"

using namespace tq;
using namespace tq::test;

namespace {

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestWindowCommands : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void encoderGetsTheFormatsArguments_data();
    void encoderGetsTheFormatsArguments();
    void positionText_data();
    void positionText();
    void dragOverKeepsTheLastBatch_data();
    void dragOverKeepsTheLastBatch();
    void hintStaysAwayOverText();
    void dropWithoutFilesChangesNothing();
    void batchLogHoldsTheConsole();
    void missingEncoderWarnsAndQuits();

private:
};

void TestWindowCommands::initTestCase()
{
    QVERIFY(m_resources.isValid());
}

void TestWindowCommands::init()
{
    QVERIFY(openFixture());
}

void TestWindowCommands::cleanup()
{
    closeFixture();
    clearWindowPlans();
}

void TestWindowCommands::encoderGetsTheFormatsArguments_data()
{
    QTest::addColumn<int>("button"); // 1, 2 or 3: the format button clicked
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("source");      // under the test folder
    QTest::addColumn<QString>("destination"); // "" none; a folder chosen, "gone" then removed
    QTest::addColumn<QString>("output");      // under the test folder
    QTest::addColumn<QStringList>("formatArguments");

    QTest::newRow("MP4") << 1 << 0 << "Movies/clip.avi"
                         << ""
                         << "Movies/clip_[MP4].mov" << mp4ArgumentWords();
    QTest::newRow("ProRes level 0") << 2 << 0 << "Movies/clip.avi"
                                    << ""
                                    << "Movies/clip_[VURirUvi].mov" << proresArgumentWords("0");
    QTest::newRow("ProRes level 3") << 2 << 3 << "Movies/clip.avi"
                                    << ""
                                    << "Movies/clip_[VURirUvi].mov" << proresArgumentWords("3");
    QTest::newRow("DV, capital extension") << 3 << 0 << "Movies/CLIP.MOV"
                                           << ""
                                           << "Movies/CLIP_[DV].mov" << dvArgumentWords();
    QTest::newRow("level is ProRes only") << 3 << 3 << "Movies/clip.avi"
                                          << ""
                                          << "Movies/clip_[DV].mov" << dvArgumentWords();
    QTest::newRow("destination folder") << 2 << 2 << "Movies/clip.mp4"
                                        << "out"
                                        << "out/clip_[VURirUvi].mov" << proresArgumentWords("2");
    // A chosen folder that has gone stays the destination: nothing lands beside the source.
    QTest::newRow("destination gone") << 1 << 0 << "Movies/clip.mp4"
                                      << "gone"
                                      << "gone/clip_[MP4].mov" << mp4ArgumentWords();
    QTest::newRow("dotted folder names kept")
        << 1 << 0 << "x.avi/my.dir/clip.avi"
        << ""
        << "x.avi/my.dir/clip_[MP4].mov" << mp4ArgumentWords();
}

void TestWindowCommands::encoderGetsTheFormatsArguments()
{
    QFETCH(int, button);
    QFETCH(int, level);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, output);
    QFETCH(QStringList, formatArguments);

    const QDir dir(m_dir->path());
    const QString sourcePath = dir.filePath(source);
    QVERIFY(dir.mkpath(QFileInfo(sourcePath).path()));
    QVERIFY(writeFileBytes(sourcePath));
    if (!destination.isEmpty())
        QVERIFY(dir.mkpath(destination));

    // The probe and the encode run log the arguments they were given.
    FakeRun probe, encode;
    probe.argumentsLog = dir.filePath("probe.args");
    encode.argumentsLog = dir.filePath("encode.args");
    QVERIFY(setWindowPlans(dir.path(), probe, encode));

    main& window = m_driver->open(false, fakeEncoderProgram());
    QVERIFY(chooseTarget(window, button, level));
    if (!destination.isEmpty())
        QVERIFY(chooseDestination(window, dir.filePath(destination)));
    if (destination == "gone")
        QVERIFY(QDir(dir.filePath(destination)).removeRecursively());

    QVERIFY(dropFiles(window, {sourcePath}));
    QVERIFY(waitForBatchEnd(window));

    const QString outputPath = dir.filePath(output);
    const QStringList expected =
        QStringList{"-y", "-i", sourcePath} + formatArguments + QStringList{outputPath};
    QCOMPARE(window.engine()->encodeArguments(), expected);
    QCOMPARE(readLines(dir.filePath("probe.args")), (QStringList{"-y", "-i", sourcePath}));
    // The encoder wrote a hidden work file beside the output, of the same ending, that then
    // took the output's name.
    QStringList given = readLines(dir.filePath("encode.args"));
    QCOMPARE(given.size(), expected.size());
    const QFileInfo work(given.takeLast());
    QCOMPARE(given, expected.mid(0, expected.size() - 1));
    QCOMPARE(work.absolutePath(), QFileInfo(outputPath).absolutePath());
    QVERIFY2(work.fileName().startsWith('.') && work.fileName().endsWith(".mov"),
             qPrintable(work.fileName()));
    QVERIFY(!work.exists());
    QCOMPARE(QFileInfo::exists(outputPath), QFileInfo(outputPath).dir().exists());
    QCOMPARE(window.currentOutput(), outputPath);
}

void TestWindowCommands::positionText_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("text");

    QTest::newRow("first of three") << false << 0 << 2 << "Enconding => File 1/3";
    QTest::newRow("second of five") << false << 1 << 4 << "Enconding => File 2/5";
    QTest::newRow("French, last of twelve")
        << true << 11 << 11 << "Encodage en cours => Fichier 12/12";
}

void TestWindowCommands::positionText()
{
    QFETCH(bool, french);
    QFETCH(int, current);
    QFETCH(int, last);
    QFETCH(QString, text);

    const main& window = m_driver->open(french, fakeEncoderProgram());
    QCOMPARE(window.ShNfo(current, last), text);
}

void TestWindowCommands::dragOverKeepsTheLastBatch_data()
{
    QTest::addColumn<bool>("lastBatch"); // the console holds a batch's text and outcome
    QTest::newRow("after a batch") << true;
    QTest::newRow("empty console") << false;
}

void TestWindowCommands::dragOverKeepsTheLastBatch()
{
    QFETCH(bool, lastBatch);
    main& window = m_driver->open(false, fakeEncoderProgram());
    if (lastBatch) {
        window.OutputField()->appendText("the last batch's text[Completed]");
        window.im()->setVisible(false);
        window.nfo()->setVisible(true);
    }

    QWidget* console = window.OutputField()->viewport();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m_dir->filePath("clip.avi"))});
    QDragEnterEvent enter(console->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(console, &enter);
    QVERIFY(enter.isAccepted());

    // A drag passing over erases nothing: the last batch's text and outcome stay until a drop
    // starts another batch. Over an empty console the hint picture makes way for the drop.
    QCOMPARE(consoleText(window), lastBatch ? QString("the last batch's text[Completed]") : QString());
    QCOMPARE(window.nfo()->isVisible(), lastBatch);
    QVERIFY(!window.im()->isVisible());
    QCOMPARE(window.Timer1()->isActive(), !lastBatch);

    // The drag leaves without a drop: the hint picture returns with the timer, over an empty
    // console only.
    QDragLeaveEvent leave;
    QApplication::sendEvent(console, &leave);
    QTest::qWait(window.Timer1()->interval() + 100);
    QCOMPARE(window.im()->isVisible(), !lastBatch);
    QCOMPARE(consoleText(window).isEmpty(), !lastBatch);
    QVERIFY(!window.WinShell()->IsRunning());
}

void TestWindowCommands::hintStaysAwayOverText()
{
    main& window = m_driver->open(false, fakeEncoderProgram());
    window.OutputField_DragOver(QPoint(10, 10), {}, Qt::CopyAction);
    QVERIFY(!window.im()->isVisible());
    window.OutputField()->appendText("text that arrived meanwhile");
    QTRY_VERIFY(!window.Timer1()->isActive());
    QVERIFY(!window.im()->isVisible());

    // Nor while a file is being worked on: a probe run that takes its time.
    FakeRun slowProbe;
    slowProbe.pieces = {"Duration: 00:00:01.00, start", " "};
    slowProbe.pauseMs = 3000;
    QVERIFY(setWindowPlans(m_dir->path(), slowProbe, FakeRun{}));
    const QString clip = m_dir->filePath("clip.avi");
    QVERIFY(writeFileBytes(clip));
    QVERIFY(dropFiles(window, {clip}));
    QVERIFY(window.engine()->processing());
    window.OutputField()->clear();
    window.OutputField_DragOver(QPoint(10, 10), {}, Qt::CopyAction);
    QTRY_VERIFY(!window.Timer1()->isActive());
    QVERIFY(!window.im()->isVisible());
}

void TestWindowCommands::dropWithoutFilesChangesNothing()
{
    main& window = m_driver->open(false, fakeEncoderProgram());
    window.droplst()->addItem("/an/earlier/batch.avi");
    const QString instruction = window.txt()->text();

    // Nothing to convert: the drag source is told the drop was not taken. A folder is taken
    // before it is read; an empty one queues nothing.
    QVERIFY(!dropUrls(window, {QUrl("https://example.org/clip.avi"), QUrl()}));
    QVERIFY(dropUrls(window, fileUrls({m_dir->path()})));

    QCOMPARE(queueRows(window), QStringList{"/an/earlier/batch.avi"});
    QVERIFY(!window.engine()->processing());
    QVERIFY(!window.WinShell()->IsRunning());
    QCOMPARE(window.txt()->text(), instruction);
    QVERIFY(window.Rad1()->isEnabled());
    QVERIFY(window.btndest()->isEnabled());
}

void TestWindowCommands::batchLogHoldsTheConsole()
{
    QTemporaryDir state;
    QVERIFY(state.isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    FakeRun probe, encode, failing;
    probe.pieces = {"  Duration: 00:00:01.00, start\n"};
    encode.pieces = {"frame=1 time=00:00:01.00 speed=1x\n", "last words\n"};
    encode.exitStatus = 1;
    QVERIFY(setWindowPlans(m_dir->path(), probe, encode));
    const QString clip = m_dir->filePath("clip.avi");
    QVERIFY(writeFileBytes(clip));

    main& window = m_driver->open(false, fakeEncoderProgram());
    QVERIFY(dropFiles(window, {clip}));
    QVERIFY(waitForBatchEnd(window));
    qunsetenv("XDG_STATE_HOME");

    // The batch's log file holds what the console shows, the summary included.
    const QDir logs(state.filePath("trevalo-quelvane/logs"));
    const QStringList files = logs.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString logged = QString::fromUtf8(fileBytes(logs.filePath(files.first())));
    QCOMPARE(logged, consoleText(window));
    QVERIFY2(logged.endsWith("[Failed]\nNot converted: 1 file(s)\n  [Failed] clip.avi: last words"),
             qPrintable(logged));
}

void TestWindowCommands::missingEncoderWarnsAndQuits()
{
    const QString clip = m_dir->filePath("clip.avi");
    QVERIFY(writeFileBytes(clip));
    const QString settings = QDir(m_resources.path()).filePath("main.ini");
    QFile::remove(settings);

    main& window = m_driver->open(true, QString());
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString warning;
    bool windowHidden = false;
    QTimer::singleShot(0, &window, [&] { dropFiles(window, {clip}); });
    // Answers the warning as a user would, once it shows.
    QTimer answer;
    connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer.stop();
        warning = box->text();
        windowHidden = !window.isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start(20);
    QCOMPARE(execGuarded(20000), 0); // 1: it did not quit

    QCOMPARE(warning, QString("Warning : FFMPEG binary not found."));
    QVERIFY2(windowHidden, "the window shows behind the warning");
    QVERIFY(!window.isVisible());
    QVERIFY(!window.WinShell()->IsRunning());
    QVERIFY2(QFileInfo::exists(settings), "the settings were not saved as the application quit");
    QVERIFY(QFileInfo::exists(clip));
}

QTEST_MAIN(TestWindowCommands)
#include "TestWindowCommands.moc"
