// A long batch through the real window and the real encoder: two hundred small files
// dropped at once are all converted, one after another in the order of the drop, with the
// right position text at each file's start, and the memory of the process stays flat.

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "conversion/BatchEngine.h"

#include "EncoderProcesses.h"
#include "FaultWorld.h"
#include "LoadChecks.h"
#include "TestFiles.h"
#include "TestMedia.h"

using namespace tq;
using namespace tq::test;

namespace {

constexpr int FileCount = 200;

QString sourceName(int index)
{
    return QStringLiteral("f%1.avi").arg(index + 1, 3, 10, QLatin1Char('0'));
}

QString outputName(int index)
{
    return QStringLiteral("f%1_[MP4].mov").arg(index + 1, 3, 10, QLatin1Char('0'));
}

} // namespace

class TestLoadBatch : public QObject, protected FaultFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void twoHundredFilesInOrder();
};

void TestLoadBatch::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(openWorld());
    QStringList sources;
    for (int i = 0; i < FileCount; ++i)
        sources << sourceName(i);
    QVERIFY(fillWithClips(m_world->path("src"), sources));
}

void TestLoadBatch::cleanupTestCase()
{
    QVERIFY2(closeWorld(), "a child process outlived the window");
}

void TestLoadBatch::twoHundredFilesInOrder()
{
    QStringList sources;
    for (int i = 0; i < FileCount; ++i)
        sources << m_world->path("src/" + sourceName(i));
    const QByteArray sourceHash = fileHash(sources.first()); // every source is the same copy
    const TreeGuard folder(m_world->path("src"));
    const TreeGuard resources(m_world->path("Resources"));

    main& window = m_driver->open(false, ffmpegProgram());

    // At each file's turn: the row, the position text and whether its output was there; at
    // each file's end: the source and output it was encoded from and to, the encoders running
    // (its encode run and at most the next file's probe beside it), and whether its output is
    // there.
    struct Start
    {
        int row;
        QString txt;
        QString source;
        QString output;
        bool outputExisted;
        int encoders;
    };
    QList<Start> starts;
    QList<bool> endsWithOutput;
    QList<bool> endsCompleted; // the console's last line ends with the file's mark
    qint64 rssAtFile20 = 0, rssAtFile100 = 0, rssAtLastFile = 0;
    int consoleAtFile20 = 0, consoleAtLastFile = 0;
    connect(window.engine(), &BatchEngine::fileStarted, this, [&](int index, int) {
        // Connected after the window's handler: the position text is the file's.
        starts << Start{index, window.txt()->text(), QString(), QString(),
                        QFileInfo::exists(m_world->path("src/" + outputName(index))), 0};
    });
    connect(window.WinShell(), &WinShellRunner::DataAvailable, this, [&] {
        if (window.engine()->encoding() && !starts.isEmpty())
            starts.last().encoders =
                qMax(starts.last().encoders, int(childProcesses("ffmpeg").size()));
    });
    connect(window.engine(), &BatchEngine::fileEnded, this, [&](int index, BatchEngine::Outcome) {
        const QStringList& arguments = window.engine()->encodeArguments();
        if (index < starts.size()) {
            starts[index].source = arguments.value(arguments.indexOf("-i") + 1);
            starts[index].output = window.currentOutput();
        }
        const int finished = index + 1;
        endsWithOutput << (QFileInfo(m_world->path("src/" + outputName(index))).size() > 0);
        // The mark is written; the next file's text has not come yet.
        endsCompleted << window.OutputField()->document()->lastBlock().text().endsWith(
            "[Completed]");
        if (finished == 20) {
            rssAtFile20 = residentKiB();
            consoleAtFile20 = window.OutputField()->document()->characterCount();
        } else if (finished == 100) {
            rssAtFile100 = residentKiB();
        } else if (finished == FileCount) {
            rssAtLastFile = residentKiB();
            consoleAtLastFile = window.OutputField()->document()->characterCount();
        }
    });

    QVERIFY(dropFiles(window, sources));
    QCOMPARE(queueRows(window), sources);
    QVERIFY(waitForBatchEnd(window, 540000));

    QCOMPARE(starts.size(), FileCount);
    for (int i = 0; i < FileCount; ++i) {
        const Start& start = starts.at(i);
        const QString where = QStringLiteral("file %1").arg(i + 1);
        QVERIFY2(start.row == i, qPrintable(where));
        QVERIFY2(start.txt == QStringLiteral("Enconding => File %1/%2").arg(i + 1).arg(FileCount),
                 qPrintable(where + ": " + start.txt));
        QVERIFY2(start.source == sources.at(i), qPrintable(where + ": " + start.source));
        QVERIFY2(start.output == m_world->path("src/" + outputName(i)), qPrintable(where));
        QVERIFY2(!start.outputExisted, qPrintable(where + ": its output was there before"));
        QVERIFY2(start.encoders >= 1 && start.encoders <= 2,
                 qPrintable(where + ": " + QString::number(start.encoders) + " encoders"));
    }
    QCOMPARE(endsWithOutput, QList<bool>(FileCount, true));
    QCOMPARE(endsCompleted, QList<bool>(FileCount, true));
    QVERIFY(!consoleText(window).contains("[Failed]"));
    QCOMPARE(window.nfo()->text(), QString("Done!"));
    QCOMPARE(window.failedInBatch(), 0);
    QVERIFY(window.Rad1()->isEnabled() && window.btndest()->isEnabled());

    // Every output is there and nothing else changed; three of them, read in full.
    QStringList outputs;
    for (int i = 0; i < FileCount; ++i)
        outputs << outputName(i);
    QString why;
    QVERIFY2(folder.onlyAdded(outputs, &why), qPrintable(why));
    QVERIFY2(resources.unchanged(&why), qPrintable(why));
    for (const QString& path : sources)
        QVERIFY2(fileHash(path) == sourceHash, qPrintable(path));
    for (const int i : {0, FileCount / 2, FileCount - 1}) {
        const MediaInfo info = probeMedia(m_world->path("src/" + outputName(i)));
        QVERIFY2(info.valid && info.videoCodec == "h264" && info.audioCodec == "aac",
                 qPrintable(outputName(i)));
    }
    QVERIFY(childProcesses("ffmpeg").isEmpty());

    // Memory: what the process holds after files 20, 100 and 200. Until the console has filled
    // up to the lines it keeps (some 45 files of some 67 lines each), it grows; from then on
    // nothing grows with the number of files. The bound is generous: when the console kept
    // every line, the process grew by 10 MB from file 20 to file 200.
    QVERIFY(rssAtFile20 > 0 && rssAtFile100 > 0 && rssAtLastFile > 0);
    qInfo("resident memory after file 20: %lld KiB, after file 100: %lld KiB, after file %d: "
          "%lld KiB; console %d -> %d characters, %d lines at the end",
          rssAtFile20, rssAtFile100, FileCount, rssAtLastFile, consoleAtFile20, consoleAtLastFile,
          window.OutputField()->document()->blockCount());
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back and counts its own bookkeeping as resident,
    // so resident memory says nothing about growth there; the console bound below still holds.
    qInfo("resident memory bound not checked under AddressSanitizer");
#else
    QVERIFY2(rssAtLastFile - rssAtFile100 < 2 * 1024,
             qPrintable(QString::number(rssAtLastFile - rssAtFile100) + " KiB"));
#endif
    // The console holds the newest lines only, however long the batch.
    QVERIFY(window.OutputField()->document()->blockCount() <= ConsoleTextArea::KeptLines * 3 / 2);
    QVERIFY(window.OutputField()->document()->blockCount() >= ConsoleTextArea::KeptLines);
}

QTEST_MAIN(TestLoadBatch)
#include "TestLoadBatch.moc"
