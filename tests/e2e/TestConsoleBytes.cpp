// The console and the progress bar on exact encoder bytes, with a scripted stand-in encoder:
// markers cut between pieces, pieces without markers, unknown durations, characters cut
// between pieces; and how a failed encode run is reported and cleaned up. Then the console
// alone under text that never ends its lines, in the pieces a fast encoder's output comes in.

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTextBlock>
#include <QtTest>

#include "conversion/ConsoleTextArea.h"
#include "conversion/ConsoleTexts.h"

#include "FakeEncoder.h"
#include "TestFiles.h"
#include "WindowDriver.h"

using namespace tq;
using namespace tq::test;

namespace {

// The bar as the window showed it after each piece of an encode run.
struct BarSample
{
    int minimum, maximum, value;
    bool operator==(const BarSample&) const = default;
};

QList<QByteArray> bytes(std::initializer_list<const char*> pieces)
{
    QList<QByteArray> list;
    for (const char* piece : pieces)
        list << QByteArray(piece);
    return list;
}

// text, then dots up to size bytes.
QByteArray padded(const char* text, int size)
{
    return QByteArray(text).leftJustified(size, '.');
}

// Numbered words, without a line break, up to size bytes: any stretch of it is found once.
QByteArray wordsWithoutBreak(qsizetype size)
{
    QByteArray text;
    text.reserve(size + 16);
    for (int n = 1; text.size() < size; ++n)
        text += "w" + QByteArray::number(n) + ' ';
    text.truncate(size);
    return text;
}

// The last ConsoleTextArea::KeptLineLength characters of an ASCII line.
QString tailOf(const QByteArray& line)
{
    return QString::fromLatin1(line.right(ConsoleTextArea::KeptLineLength));
}

} // namespace

Q_DECLARE_METATYPE(QList<QByteArray>)
Q_DECLARE_METATYPE(QList<int>)

class TestConsoleBytes : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void consoleAndBar_data();
    void consoleAndBar();
    void encodeOutcome_data();
    void encodeOutcome();
    void encoderThatCannotStart();
    void overlongLinesKeepTheirEnd_data();
    void overlongLinesKeepTheirEnd();

private:
    // Sets the probe and encode runs' plans and returns the source to drop.
    QString prepare(const FakeRun& probe, const FakeRun& encode);
};

void TestConsoleBytes::initTestCase()
{
    QVERIFY(m_resources.isValid());
}

void TestConsoleBytes::init()
{
    QVERIFY(openFixture());
}

void TestConsoleBytes::cleanup()
{
    closeFixture();
    clearWindowPlans();
}

QString TestConsoleBytes::prepare(const FakeRun& probe, const FakeRun& encode)
{
    const QDir dir(m_dir->path());
    const QString source = dir.filePath("clip.avi");
    if (!writeFileBytes(source, "source bytes") || !setWindowPlans(dir.path(), probe, encode))
        return {};
    return source;
}

void TestConsoleBytes::consoleAndBar_data()
{
    QTest::addColumn<QList<QByteArray>>("probe");
    QTest::addColumn<QList<QByteArray>>("encode");
    QTest::addColumn<QString>("console"); // before "[Completed]"
    QTest::addColumn<QList<int>>("bars"); // the bar's values in the encode run, repeats left out
    QTest::addColumn<QString>("shortBy"); // for an output clearly shorter than the probed length:
                                          // the line before "[Incomplete]"; else empty

    const QString head = "Input #0, avi, from 'clip.avi':\n  Duration: 00:00:10.00, start\n";
    QTest::newRow("markers cut between pieces")
        << bytes({"Input #0, avi, from 'clip.avi':\n  Dura", "tion: 00:00:", "10.00, start\n"})
        << bytes({"frame=1 time=00:00:0", "2.50 bitrate=1\n", "frame=2 TIME", "=00:00:05.00 x\n"})
        << head + "frame=1 time=00:00:02.50 bitrate=1\nframe=2 TIME=00:00:05.00 x\n"
        << QList<int>{0, 25, 50} << "Output shorter than its source (5.0 s of 10.0 s)";
    QTest::newRow("pieces without a marker leave the bar")
        << bytes({"  Duration: 00:00:04.00, start\n"})
        << bytes({"frame=1 time=00:00:01.00 x\n", "no position here\n", "Stream mapping:\n",
                  "frame=2 time=00:00:03.00 x\n"})
        << "  Duration: 00:00:04.00, start\nframe=1 time=00:00:01.00 x\nno position here\n"
           "Stream mapping:\nframe=2 time=00:00:03.00 x\n"
        << QList<int>{25, 75} << QString();
    QTest::newRow("a piece without a duration keeps it")
        << bytes({"  Duration: 00:00:04.00, start\n", "  Stream #0:0: Video\n"})
        << bytes({"frame=1 time=00:00:02.00 x\n"})
        << "  Duration: 00:00:04.00, start\n  Stream #0:0: Video\nframe=1 time=00:00:02.00 x\n"
        << QList<int>{50} << "Output shorter than its source (2.0 s of 4.0 s)";
    QTest::newRow("never back, never past 100")
        << bytes({"  Duration: 00:00:02.00, start\n"})
        << bytes({"time=00:00:01.00 a\n", "time=-00:00:00.50 b\n", "time=00:00:00.40 c\n",
                  "time=00:00:09.00 d\n"})
        << "  Duration: 00:00:02.00, start\ntime=00:00:01.00 a\ntime=-00:00:00.50 b\n"
           "time=00:00:00.40 c\ntime=00:00:09.00 d\n"
        << QList<int>{50, 100} << QString();
    // -1 stands for the busy bar.
    QTest::newRow("duration N/A: busy")
        << bytes({"  Duration: N/A, start: 0.000000\n"})
        << bytes({"frame=1 time=00:00:01.00 x\n", "frame=2 time=00:00:02.00 x\n"})
        << "  Duration: N/A, start: 0.000000\nframe=1 time=00:00:01.00 x\n"
           "frame=2 time=00:00:02.00 x\n"
        << QList<int>{-1} << QString();
    QTest::newRow("no duration at all: busy")
        << bytes({"clip.avi: Invalid data found\n"}) << bytes({"frame=1 time=00:00:01.00 x\n"})
        << "clip.avi: Invalid data found\nframe=1 time=00:00:01.00 x\n"
        << QList<int>{-1} << QString();
    QTest::newRow("UTF-8 cut between pieces")
        << bytes({"  Duration: 00:00:01.00, caf\xc3", "\xa9 \xe6\x97", "\xa5\xe6\x9c\xac\n"})
        << bytes({"r\xc3", "\xa9sum\xc3\xa9 time=00:00:01.00\n"})
        << QString::fromUtf8("  Duration: 00:00:01.00, café 日本\nrésumé time=00:00:01.00\n")
        << QList<int>{0, 100} << QString();

    // The console keeps the end of the line, "[Completed]" included; the bar reads it all.
    const QList<QByteArray> endless{padded("frame=1 time=00:00:01.00 ", 3000),
                                    padded("frame=2 time=00:00:02.00 ", 3000),
                                    padded("frame=3 time=00:00:03.00 ", 3000)};
    const QString completed = "[Completed]";
    QTest::newRow("encode text without a line break")
        << bytes({"  Duration: 00:00:04.00, start\n"}) << endless
        << "  Duration: 00:00:04.00, start\n" +
               QString::fromLatin1(
                   endless.join().right(ConsoleTextArea::KeptLineLength - completed.size()))
        << QList<int>{25, 50, 75} << QString();
}

void TestConsoleBytes::consoleAndBar()
{
    QFETCH(QList<QByteArray>, probe);
    QFETCH(QList<QByteArray>, encode);
    QFETCH(QString, console);
    QFETCH(QList<int>, bars);
    QFETCH(QString, shortBy);

    FakeRun probeRun, encodeRun;
    probeRun.pieces = probe;
    probeRun.exitStatus = 1; // as the real encoder ends a run without an output
    probeRun.pauseMs = 150;
    encodeRun.pieces = encode;
    encodeRun.pauseMs = 150;
    const QString source = prepare(probeRun, encodeRun);
    QVERIFY(!source.isEmpty());

    main& window = m_driver->open(false, fakeEncoderProgram());
    QList<BarSample> samples;
    connect(window.WinShell(), &WinShellRunner::DataAvailable, this, [&] {
        if (window.engine()->encoding())
            samples << BarSample{window.bar()->minimum(), window.bar()->maximum(),
                                 window.bar()->value()};
    });

    QVERIFY(dropFiles(window, {source}));
    QVERIFY(waitForBatchEnd(window));

    if (shortBy.isEmpty()) {
        QCOMPARE(consoleText(window), console + "[Completed]");
    } else {
        // Kept, but not called complete: a line says by how much, with the output's name.
        // The batch's summary names it, with the same reason.
        const QString reason = shortBy + ", kept as it is: " + window.currentOutput();
        QCOMPARE(consoleText(window), console + reason +
                                          "\n[Incomplete]\nNot converted: 1 file(s)\n"
                                          "  [Incomplete] clip.avi: " +
                                          reason);
        QVERIFY(QFileInfo(window.currentOutput()).isFile());
        QCOMPARE(window.nfo()->text(), QString("Done: 1 failed."));
    }
    QList<int> seen;
    for (const BarSample& sample : samples) {
        const int shown = sample.maximum == 0 ? -1 : sample.value;
        if (sample.maximum != 0)
            QCOMPARE(sample.maximum, 100);
        if (seen.isEmpty() || seen.last() != shown)
            seen << shown;
    }
    QCOMPARE(seen, bars);
    // The file is over: the bar is back to 0 of 100.
    QCOMPARE(window.bar()->maximum(), 100);
    QCOMPARE(window.bar()->value(), 0);
}

void TestConsoleBytes::encodeOutcome_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<QByteArray>("existingOutput"); // null: none before the run
    QTest::addColumn<bool>("writesOutput");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QByteArray>("signalName");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QByteArray>("outputAfter"); // null: no output left
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("statusColour");

    const QColor green(57, 139, 31), red(200, 30, 30);
    QTest::newRow("success") << false << QByteArray() << true << 0 << QByteArray() << "[Completed]"
                             << QByteArray("encoded") << "Done!" << green;
    QTest::newRow("success over an older output")
        << true << QByteArray("older") << true << 0 << QByteArray() << "[Completed]"
        << QByteArray("encoded") << "Opération terminée !" << green;
    QTest::newRow("exit status 1: partial output removed")
        << false << QByteArray() << true << 1 << QByteArray() << "[Failed]" << QByteArray()
        << "Done: 1 failed." << red;
    QTest::newRow("crash: partial output removed")
        << true << QByteArray() << true << 0 << QByteArray("SEGV") << "[Failed]" << QByteArray()
        << "Opération terminée : 1 échec(s)." << red;
    QTest::newRow("failed before touching an existing file: kept")
        << false << QByteArray("the user's file") << false << 1 << QByteArray() << "[Failed]"
        << QByteArray("the user's file") << "Done: 1 failed." << red;
    // The run wrote a work file of its own: the older output keeps its name and its bytes.
    QTest::newRow("failed after writing: the older output survives")
        << false << QByteArray("older") << true << 1 << QByteArray() << "[Failed]"
        << QByteArray("older") << "Done: 1 failed." << red;
}

void TestConsoleBytes::encodeOutcome()
{
    QFETCH(bool, french);
    QFETCH(QByteArray, existingOutput);
    QFETCH(bool, writesOutput);
    QFETCH(int, exitStatus);
    QFETCH(QByteArray, signalName);
    QFETCH(QString, mark);
    QFETCH(QByteArray, outputAfter);
    QFETCH(QString, status);
    QFETCH(QColor, statusColour);

    FakeRun probeRun, encodeRun;
    probeRun.pieces = bytes({"  Duration: 00:00:01.00, start\n"});
    encodeRun.pieces = bytes({"frame=1 time=00:00:00.50 x\n", "last words"});
    encodeRun.writeOutput = writesOutput;
    encodeRun.outputBytes = "encoded";
    encodeRun.exitStatus = exitStatus;
    encodeRun.signalName = signalName;
    const QString source = prepare(probeRun, encodeRun);
    QVERIFY(!source.isEmpty());
    const QString output = m_dir->filePath("clip_[MP4].mov");
    if (!existingOutput.isNull()) {
        QVERIFY(writeFileBytes(output, existingOutput));
        QFile file(output);
        // An older file, as the user left it: a rewrite shows in its time even at equal size.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
        file.close();
    }
    const QByteArray sourceHash = fileHash(source);

    main& window = m_driver->open(french, fakeEncoderProgram());
    QVERIFY(dropFiles(window, {source}));
    QVERIFY(waitForBatchEnd(window));

    // A failed file is named again at the batch's end, with the encoder's last line.
    const QString summary =
        mark == "[Completed]"
            ? QString()
            : "\n" + SummaryHeadingText(french, 1) + "\n  " + mark + " clip.avi: last words";
    QCOMPARE(consoleText(window), "  Duration: 00:00:01.00, start\nframe=1 time=00:00:00.50 x\n"
                                  "last words" +
                                      mark + summary);
    if (outputAfter.isNull()) {
        QVERIFY2(!QFileInfo::exists(output), "the failed run's output was left");
    } else {
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), outputAfter);
    }
    QCOMPARE(fileHash(source), sourceHash);
    QVERIFY2(QDir(m_dir->path()).entryList({"*.part.mov"}, QDir::Files | QDir::Hidden).isEmpty(),
             "the run's work file was left");
    QCOMPARE(window.nfo()->text(), status);
    QVERIFY(window.nfo()->isVisible());
    QCOMPARE(textColour(window.nfo()), statusColour);
}

void TestConsoleBytes::encoderThatCannotStart()
{
    // An encoder file that is not a program: neither run starts.
    const QString notAProgram = m_dir->filePath("ffmpeg");
    QVERIFY(writeFileBytes(notAProgram, "not a program"));
    const QString first = m_dir->filePath("first.avi"), second = m_dir->filePath("second.avi");
    for (const QString& path : {first, second})
        QVERIFY(writeFileBytes(path));

    main& window = m_driver->open(false, notAProgram);
    QVERIFY(dropFiles(window, {first, second}));
    QVERIFY(waitForBatchEnd(window));
    // Why, once, with the encoder's path; and each file named with it.
    const QString why = "The encoder could not be started: " + notAProgram;
    QCOMPARE(consoleText(window), why + "\n[Failed][Failed]\nNot converted: 2 file(s)\n  [Failed] "
                                        "first.avi: " +
                                      why + "\n  [Failed] second.avi: " + why);
    QCOMPARE(window.nfo()->text(), QString("Done: 2 failed."));
    QCOMPARE(textColour(window.nfo()), QColor(200, 30, 30));
    QCOMPARE(window.failedInBatch(), 2);

    // The encoder file mended (a program again), the next batch that goes well says so, in
    // green again.
    FakeRun probeRun, encodeRun;
    probeRun.pieces = bytes({"  Duration: 00:00:01.00, start\n"});
    encodeRun.pieces = bytes({"time=00:00:01.00\n"});
    QVERIFY(!prepare(probeRun, encodeRun).isEmpty());
    QVERIFY(QFile::remove(notAProgram));
    QVERIFY(QFile::copy(fakeEncoderProgram(), notAProgram));
    QVERIFY(QFile::setPermissions(notAProgram, QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(dropFiles(window, {first}));
    QVERIFY(waitForBatchEnd(window));
    QCOMPARE(window.nfo()->text(), QString("Done!"));
    QCOMPARE(textColour(window.nfo()), QColor(57, 139, 31));
}

void TestConsoleBytes::overlongLinesKeepTheirEnd_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("shortestPiece"); // bytes
    QTest::addColumn<int>("longestPiece");
    QTest::addColumn<QString>("shown");

    const int kept = ConsoleTextArea::KeptLineLength;
    const QByteArray huge = wordsWithoutBreak(20 << 20);
    QTest::newRow("20 MB without a line break") << huge << 4096 << 65536 << tailOf(huge);

    const QByteArray long1 = wordsWithoutBreak(1 << 20);
    QByteArray lines;
    for (int n = 1; n <= 50; ++n)
        lines += "frame=" + QByteArray::number(n) + " time=00:00:01.00\n";
    QTest::newRow("a long line, then lines") << long1 + '\n' + lines << 4096 << 65536
                                             << tailOf(long1) + '\n' + QString::fromLatin1(lines);

    const QByteArray long2 = wordsWithoutBreak(10000);
    QTest::newRow("lines, a long line in small pieces, lines")
        << "Input #0\n  Duration: 00:00:04.00\n" + long2 + "\nframe=1\nframe=2" << 1 << 300
        << "Input #0\n  Duration: 00:00:04.00\n" + tailOf(long2) + "\nframe=1\nframe=2";
    QTest::newRow("lines within one piece, the long one in the middle")
        << "a\n" + long2 + "\nb\n" + long2.left(kept) + "\nc" << 100000 << 100000
        << "a\n" + tailOf(long2) + "\nb\n" + QString::fromLatin1(long2.left(kept)) + "\nc";

    // ffmpeg ends its progress lines with "\r" alone: each is a line of its own, none is cut,
    // and the console keeps the newest.
    QByteArray progress;
    QString newest;
    for (int n = 1; n <= 3000; ++n) {
        const QByteArray line = "frame=" + QByteArray::number(n) + " time=00:00:01.00 speed=2x";
        progress += line + '\r';
        if (n > 3000 - (ConsoleTextArea::KeptLines - 1))
            newest += QString::fromLatin1(line) + '\n';
    }
    QTest::newRow("lines ended by carriage returns") << progress << 4096 << 65536 << newest;

    // U+1F600 is two UTF-16 units; 'a' before them puts a pair's second unit where the kept
    // characters would begin, so one unit fewer is kept.
    const QByteArray pairs = "a" + QByteArray("\xf0\x9f\x98\x80").repeated(5000) + "b";
    const QString keptPairs = QString::fromUtf8("\xf0\x9f\x98\x80").repeated(2047) + "b";
    QTest::newRow("characters of two units, in small pieces") << pairs << 1 << 300 << keptPairs;
    QTest::newRow("characters of two units, in one piece")
        << pairs << 100000 << 100000 << keptPairs;
}

void TestConsoleBytes::overlongLinesKeepTheirEnd()
{
    QFETCH(QByteArray, received);
    QFETCH(int, shortestPiece);
    QFETCH(int, longestPiece);
    QFETCH(QString, shown);

    main& window = m_driver->open(false);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ConsoleTextArea* console = window.OutputField();
    // Decoded piece by piece as the runner decodes: a character may be cut between pieces.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QRandomGenerator sizes(20261213);
    for (qsizetype at = 0; at < received.size();) {
        const qsizetype size = std::min<qsizetype>(sizes.bounded(shortestPiece, longestPiece + 1),
                                                   received.size() - at);
        console->appendText(decoder.decode(QByteArrayView(received).sliced(at, size)));
        at += size;
    }

    QCOMPARE(console->toPlainText(), shown);
    for (QTextBlock line = console->document()->begin(); line.isValid(); line = line.next())
        QVERIFY2(line.length() - 1 <= ConsoleTextArea::KeptLineLength,
                 qPrintable(QString("line %1 holds %2 characters")
                                .arg(line.blockNumber())
                                .arg(line.length() - 1)));
    // The view shows the end, however long the last line.
    QTextCursor end(console->document());
    end.movePosition(QTextCursor::End);
    QTRY_VERIFY(console->viewport()->rect().contains(console->cursorRect(end)));
}

QTEST_MAIN(TestConsoleBytes)
#include "TestConsoleBytes.moc"
