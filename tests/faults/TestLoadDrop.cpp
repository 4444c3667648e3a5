// A drop of several hundred items at once on the real window, with the real encoder: loose
// files, a folder of files, files that are no video and an item that carries no file. The
// event loop keeps turning while the drop is taken in and while the batch runs, drags that
// pass over the console during the encode runs change nothing, and every queued file ends
// converted or marked as failed.

#include <QElapsedTimer>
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

constexpr int LooseCount = 250; // files dropped one by one; every tenth is empty
constexpr int FolderCount = 50; // files inside the dropped folder, in two subfolders

QString outputFor(const QString& relativeSource)
{
    const int dot = relativeSource.lastIndexOf(QLatin1Char('.'));
    return relativeSource.left(dot) + QStringLiteral("_[MP4].mov");
}

} // namespace

class TestLoadDrop : public QObject, protected FaultFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void severalHundredAtOnceWithDragsPassingOver();

private:
    QStringList m_loose;       // relative paths, in the order they are dropped
    QStringList m_folderFiles; // relative paths, in path order
    QSet<QString> m_empty;     // relative paths of the files that are no video
};

void TestLoadDrop::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(openWorld());
    QStringList clips; // the files that are copies of the clip

    // Loose files in an order that is not their names' order.
    for (int i = 0; i < LooseCount; ++i) {
        const int number = (i * 7) % LooseCount;
        QString name;
        if (i % 10 == 9) {
            name = QStringLiteral("e%1.mp4").arg(number, 3, 10, QLatin1Char('0'));
            QVERIFY(writeFileBytes(m_world->path("src/" + name)));
            m_empty.insert(name);
        } else {
            name = QStringLiteral("n%1.avi").arg(number, 3, 10, QLatin1Char('0'));
            clips << name;
        }
        m_loose << name;
    }
    QVERIFY(QDir(m_world->path("src")).mkpath("folder/a") &&
            QDir(m_world->path("src")).mkpath("folder/b"));
    for (int i = 0; i < FolderCount; ++i) {
        const QString name = QStringLiteral("folder/%1/c%2.avi")
                                 .arg(i < FolderCount / 2 ? "a" : "b")
                                 .arg(i, 2, 10, QLatin1Char('0'));
        m_folderFiles << name;
    }
    // Hidden entries inside a dropped folder are left out.
    clips << m_folderFiles << QStringLiteral("folder/.hidden.avi");
    QVERIFY(fillWithClips(m_world->path("src"), clips));
}

void TestLoadDrop::cleanupTestCase()
{
    QVERIFY2(closeWorld(), "a child process outlived the window");
}

void TestLoadDrop::severalHundredAtOnceWithDragsPassingOver()
{
    // The drop: half the loose files, an item with no file, the folder, the other half.
    QList<QUrl> urls;
    for (int i = 0; i < LooseCount / 2; ++i)
        urls << QUrl::fromLocalFile(m_world->path("src/" + m_loose.at(i)));
    urls << QUrl(QStringLiteral("https://example.invalid/clip.avi"));
    urls << QUrl::fromLocalFile(m_world->path("src/folder"));
    for (int i = LooseCount / 2; i < LooseCount; ++i)
        urls << QUrl::fromLocalFile(m_world->path("src/" + m_loose.at(i)));
    const QStringList queued =
        m_loose.mid(0, LooseCount / 2) + m_folderFiles + m_loose.mid(LooseCount / 2);
    QStringList expectedRows;
    for (const QString& relative : queued)
        expectedRows << m_world->path("src/" + relative);
    const int rowCount = int(queued.size());

    QMap<QString, QByteArray> sourceHashes;
    for (const QString& path : expectedRows)
        sourceHashes.insert(path, fileHash(path));
    const TreeGuard folder(m_world->path("src"));
    const TreeGuard resources(m_world->path("Resources"));

    main& window = m_driver->open(false, ffmpegProgram());

    // The event loop's pulse: a 10 ms timer, and the longest time between two of its firings.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestGap = 0;
    QTimer pulse;
    pulse.setInterval(10);
    connect(&pulse, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        longestGap = qMax(longestGap, now - lastTick);
        lastTick = now;
    });

    // Each file's end: its row and its mark. During each encode run, a drag passes over the
    // console once, carrying other files: it must change nothing.
    QList<int> endedRows;
    QList<QString> marks;
    int passes = 0;
    QStringList passProblems;
    int passedRow = -1;
    const QList<QUrl> dragged = {QUrl::fromLocalFile(m_world->path("src/" + m_loose.first())),
                                 QUrl::fromLocalFile(m_world->path("src/folder"))};
    connect(window.WinShell(), &WinShellRunner::DataAvailable, this, [&] {
        if (!window.engine()->encoding() || passedRow == window.engine()->current())
            return;
        passedRow = window.engine()->current();
        window.Timer1()->stop();
        const int characters = window.OutputField()->document()->characterCount();
        const QString lastLine = window.OutputField()->document()->lastBlock().text();
        const QString txt = window.txt()->text();
        if (!passOver(window, dragged))
            passProblems << QStringLiteral("row %1: the drag was refused").arg(passedRow);
        if (window.OutputField()->document()->characterCount() != characters ||
            window.OutputField()->document()->lastBlock().text() != lastLine)
            passProblems << QStringLiteral("row %1: the console changed").arg(passedRow);
        if (window.Timer1()->isActive() || window.im()->isVisible() || window.txt()->text() != txt)
            passProblems << QStringLiteral("row %1: the window changed").arg(passedRow);
        if (window.droplst()->count() != rowCount)
            passProblems << QStringLiteral("row %1: the queue changed").arg(passedRow);
        ++passes;
    });
    // Each file's end, from the engine: its row and its mark (the next file's text follows the
    // mark in the console at once now that the next probe runs ahead).
    connect(window.engine(), &BatchEngine::fileEnded, this,
            [&](int index, BatchEngine::Outcome outcome) {
                endedRows << index;
                marks << (outcome == BatchEngine::Outcome::Completed ? QStringLiteral("Completed")
                          : outcome == BatchEngine::Outcome::Failed  ? QStringLiteral("Failed")
                                                                     : QStringLiteral("other"));
            });

    pulse.start();
    QTest::qWait(100);
    QElapsedTimer dropClock;
    dropClock.start();
    QVERIFY(dropUrls(window, urls));
    const qint64 dropMs = dropClock.elapsed();
    QCOMPARE(queueRows(window), expectedRows);
    QCOMPARE(window.txt()->text(), QStringLiteral("Enconding => File 1/%1").arg(rowCount));
    QVERIFY(waitForBatchEnd(window, 540000));
    pulse.stop();

    qInfo("%d rows queued; the drop took %lld ms; longest time between two 10 ms timer firings "
          "during the drop and the batch: %lld ms; %d drags passed over",
          rowCount, dropMs, longestGap, passes);
    QVERIFY2(passProblems.isEmpty(), qPrintable(passProblems.mid(0, 5).join("; ")));
    // A drag passes during each encode run that printed while it ran: nearly all of them.
    QVERIFY2(passes >= rowCount / 2, qPrintable(QString::number(passes)));
    // No stall: the loop went on turning (a generous bound, far above its usual pulse).
    QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap) + " ms"));

    // Every row ended once, in order, marked as it should be.
    QList<int> allRows;
    QStringList expectedMarks;
    QStringList outputs;
    for (int i = 0; i < rowCount; ++i) {
        allRows << i;
        const bool empty = m_empty.contains(queued.at(i));
        expectedMarks << (empty ? QStringLiteral("Failed") : QStringLiteral("Completed"));
        if (!empty)
            outputs << outputFor(queued.at(i));
    }
    QCOMPARE(endedRows, allRows);
    QCOMPARE(marks, expectedMarks);
    QCOMPARE(window.failedInBatch(), int(m_empty.size()));
    QCOMPARE(window.nfo()->text(), QStringLiteral("Done: %1 failed.").arg(m_empty.size()));
    QVERIFY(window.Rad1()->isEnabled() && window.btndest()->isEnabled());

    QString why;
    QVERIFY2(folder.onlyAdded(outputs, &why), qPrintable(why));
    QVERIFY2(resources.unchanged(&why), qPrintable(why));
    for (auto it = sourceHashes.cbegin(); it != sourceHashes.cend(); ++it)
        QVERIFY2(fileHash(it.key()) == it.value(), qPrintable(it.key()));
    for (const QString& output :
         {outputs.first(), outputs.at(outputs.size() / 2), outputs.last()}) {
        const MediaInfo info = probeMedia(m_world->path("src/" + output));
        QVERIFY2(info.valid && info.videoCodec == "h264", qPrintable(output));
    }
    QVERIFY(childProcesses("ffmpeg").isEmpty());
}

QTEST_MAIN(TestLoadDrop)
#include "TestLoadDrop.moc"
