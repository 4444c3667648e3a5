// Batches through the real window and the real encoder: position texts and the controls'
// states, odd file names, failures in the middle of a batch, extension-less files, folders,
// and outputs that would share a name.

#include <QtTest>

#include "TestFiles.h"
#include "TestMedia.h"
#include "WindowDriver.h"

using namespace tq;
using namespace tq::test;

namespace {

// What the window showed after each run of a batch had ended.
struct RunEnd
{
    bool noEncodeAfter;
    QString txt;
    bool consoleEndsCompleted;
    bool controlsDisabled;
};

bool allDisabled(const main& window)
{
    for (const QWidget* control :
         {static_cast<QWidget*>(window.Rad1()), static_cast<QWidget*>(window.Rad2()),
          static_cast<QWidget*>(window.Rad3()), static_cast<QWidget*>(window.btnopt()),
          static_cast<QWidget*>(window.btndest()), static_cast<QWidget*>(window.btnadest())})
        if (control->isEnabled())
            return false;
    return true;
}

} // namespace

class TestConversionBatches : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void batchOfThree_data();
    void batchOfThree();
    void oddNamesConvertAndRunNothing();
    void failuresAreMarkedAndTheBatchGoesOn();
    void extensionLessFileAndFolder();
    void outputsOfOneBatchNeverShareAName();

private:
    // A copy of the test clip at path (under the test folder), folders made as needed.
    QString copyClip(const QString& relativePath);

    QTemporaryDir m_clipDir;
    QString m_clip;
};

void TestConversionBatches::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_resources.isValid() && m_clipDir.isValid());
    m_clip = makeClip(m_clipDir.path(), "clip.avi", 1, 160, 120, true);
    QVERIFY(!m_clip.isEmpty());
}

void TestConversionBatches::init()
{
    QVERIFY(openFixture());
}

void TestConversionBatches::cleanup()
{
    closeFixture();
}

QString TestConversionBatches::copyClip(const QString& relativePath)
{
    return copyInto(m_clip, m_dir->path(), relativePath);
}

void TestConversionBatches::batchOfThree_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("position"); // the position text without its number
    QTest::addColumn<QString>("single");   // the text of a one-file batch
    QTest::addColumn<QString>("done");

    QTest::newRow("English, MP4") << false << 1 << "MP4"
                                  << "h264"
                                  << "Enconding => File "
                                  << "Encoding..."
                                  << "Done!";
    QTest::newRow("French, ProRes") << true << 2 << "VURirUvi"
                                    << "prores"
                                    << "Encodage en cours => Fichier "
                                    << "Encodage en cours..."
                                    << "Opération terminée !";
}

void TestConversionBatches::batchOfThree()
{
    QFETCH(bool, french);
    QFETCH(int, button);
    QFETCH(QString, tag);
    QFETCH(QString, codec);
    QFETCH(QString, position);
    QFETCH(QString, single);
    QFETCH(QString, done);

    const QStringList sources = {copyClip("one.avi"), copyClip("two.mp4"), copyClip("three.mkv")};
    QVERIFY(!sources.contains(QString()));

    main& window = m_driver->open(french, ffmpegProgram());
    QRadioButton* buttons[] = {window.Rad1(), window.Rad2(), window.Rad3()};
    QTest::mouseClick(buttons[button - 1], Qt::LeftButton);
    const QString instruction = window.txt()->text();
    const QString destinationText = window.lchem()->text();

    QList<RunEnd> ends;
    connect(window.WinShell(), &WinShellRunner::Completed, this, [&] {
        // Connected after the window's own handler: this is the state it left.
        ends << RunEnd{!window.engine()->encoding(), window.txt()->text(),
                       consoleText(window).endsWith("[Completed]"), allDisabled(window)};
    });

    QVERIFY(dropFiles(window, sources));
    QCOMPARE(window.txt()->text(), position + "1/3");
    QVERIFY(allDisabled(window));
    QVERIFY(window.engine()->processing());
    QVERIFY(waitForBatchEnd(window));

    // The window's runner: the three encodes; the files' probes ran in one run before the
    // first, so each next encode starts as the one before ends, and each file's probe text
    // shows after the mark of the file before.
    QCOMPARE(ends.size(), 3);
    const QStringList texts = {position + "2/3", position + "3/3", instruction};
    for (int i = 0; i < ends.size(); ++i) {
        QCOMPARE(ends[i].txt, texts[i]);
        QCOMPARE(ends[i].controlsDisabled, i < 2);
        QCOMPARE(ends[i].noEncodeAfter, i == 2);
    }
    QVERIFY(ends[2].consoleEndsCompleted);

    // "[Completed]" follows the encoder's last line and its one line break with nothing added,
    // and the next file's text follows it directly.
    const QString console = consoleText(window);
    QCOMPARE(console.count("[Completed]"), 3);
    QCOMPARE(console.count(QRegularExpression("[^\n]\n\\[Completed\\]")), 3);
    QCOMPARE(console.count("[Completed]ffmpeg version"), 2);
    QVERIFY(console.endsWith("[Completed]"));

    // The final state of every control.
    QVERIFY(window.Rad1()->isEnabled() && window.Rad2()->isEnabled() && window.Rad3()->isEnabled());
    QVERIFY(buttons[button - 1]->isChecked());
    QCOMPARE(window.btnopt()->isEnabled(), button == 2);
    QVERIFY(window.btndest()->isEnabled());
    QVERIFY(window.btnadest()->isEnabled());
    QCOMPARE(window.lchem()->text(), destinationText);
    QCOMPARE(window.txt()->text(), instruction);
    QVERIFY(window.nfo()->isVisible());
    QCOMPARE(window.nfo()->text(), done);
    QCOMPARE(textColour(window.nfo()), QColor(57, 139, 31));
    QVERIFY(!window.im()->isVisible());
    QCOMPARE(window.bar()->maximum(), 100);
    QCOMPARE(window.bar()->value(), 0);
    QCOMPARE(queueRows(window), sources);
    QVERIFY(!window.engine()->running() && !window.engine()->processing() &&
            !window.engine()->encoding());
    QCOMPARE(window.engine()->current(), 2);
    QCOMPARE(window.engine()->queue().size(), 3);
    QVERIFY(window.engine()->progress().Total() > 0.9 && window.engine()->progress().Total() < 1.1);
    for (const char* name : {"one", "two", "three"})
        QVERIFY2(isVideo(m_dir->filePath(QString("%1_[%2].mov").arg(name, tag)), codec), name);

    // A single file next: its own text, and it ends after its one encode run.
    ends.clear();
    QVERIFY(dropFiles(window, {sources[0]}));
    QCOMPARE(window.txt()->text(), single);
    QVERIFY(waitForBatchEnd(window));
    QCOMPARE(ends.size(), 2);
    QCOMPARE(window.engine()->queue().size(), 1);
    QCOMPARE(consoleText(window).count("[Completed]"), 1);
    QCOMPARE(window.txt()->text(), instruction);
    QCOMPARE(window.nfo()->text(), done);
}

void TestConversionBatches::oddNamesConvertAndRunNothing()
{
    // What a shell would run, were these names ever read by one, touches a file named MARK...
    const QStringList names = {
        "with space.avi",         "dou\"ble.avi",      "it's.avi",
        "$(touch MARK1).avi",     "`touch MARK2`.avi", "semi;touch MARK3;.avi",
        "a\";touch MARK4;\".avi", "é accent.avi",      "日本.avi"};
    QStringList sources;
    for (const QString& name : names) {
        sources << copyClip(name);
        QVERIFY2(!sources.last().isEmpty(), qPrintable(name));
    }
    const QByteArray clipHash = fileHash(m_clip);

    main& window = m_driver->open(false, ffmpegProgram());
    QVERIFY(dropFiles(window, sources));
    QVERIFY(waitForBatchEnd(window, 120000));

    QCOMPARE(consoleText(window).count("[Completed]"), names.size());
    QCOMPARE(window.nfo()->text(), QString("Done!"));
    for (const QString& name : names) {
        const QString stem = name.left(name.size() - 4);
        QVERIFY2(isVideo(m_dir->filePath(stem + "_[MP4].mov")), qPrintable(name));
        QCOMPARE(fileHash(m_dir->filePath(name)), clipHash);
    }
    for (const QString& folder : {m_dir->path(), QDir::currentPath(), QDir::homePath()})
        QVERIFY2(QDir(folder).entryList({"MARK*"}).isEmpty(), qPrintable(folder));
}

void TestConversionBatches::failuresAreMarkedAndTheBatchGoesOn()
{
    const QString first = copyClip("first.avi");
    const QString last = copyClip("last.avi");
    QVERIFY(!first.isEmpty() && !last.isEmpty());
    const QDir dir(m_dir->path());
    // Not videos: the encoder fails on them before it opens its output.
    const QString text = dir.filePath("notes.avi"), other = dir.filePath("other.mp4");
    for (const QString& path : {text, other})
        QVERIFY(writeFileBytes(path, "These are notes, not a video.\n"));
    // other.mp4's output name is taken by a file of the user's, which the run never touched.
    const QString usersFile = dir.filePath("other_[MP4].mov");
    QVERIFY(writeFileBytes(usersFile, "the user's own file"));
    const auto before = snapshotTree(m_dir->path());

    main& window = m_driver->open(true, ffmpegProgram());
    QVERIFY(dropFiles(window, {first, text, other, last}));
    QVERIFY(waitForBatchEnd(window));

    // The files' marks, then the summary that names the two failed files with the encoder's
    // reason.
    const QString whole = consoleText(window);
    const qsizetype summaryAt = whole.lastIndexOf("\nNon converti(s) : 2 fichier(s)\n");
    QVERIFY2(summaryAt > 0, qPrintable(whole.right(400)));
    const QString console = whole.left(summaryAt);
    const QString summary = whole.mid(summaryAt);
    QVERIFY2(summary.contains("  [Failed] notes.avi: " + text +
                              ": Invalid data found when processing input") &&
                 summary.contains("  [Failed] other.mp4: " + other +
                                  ": Invalid data found when processing input"),
             qPrintable(summary));
    QCOMPARE(console.count("[Completed]"), 2);
    QCOMPARE(console.count("[Failed]"), 2);
    // In the order of the queue: completed, failed, failed, completed.
    const qsizetype completed1 = console.indexOf("[Completed]");
    const qsizetype failed1 = console.indexOf("[Failed]");
    const qsizetype failed2 = console.indexOf("[Failed]", failed1 + 1);
    const qsizetype completed2 = console.indexOf("[Completed]", completed1 + 1);
    QVERIFY(completed1 < failed1 && failed1 < failed2 && failed2 < completed2);

    QCOMPARE(window.nfo()->text(), QString("Opération terminée : 2 échec(s)."));
    QCOMPARE(textColour(window.nfo()), QColor(200, 30, 30));
    QVERIFY(isVideo(dir.filePath("first_[MP4].mov")));
    QVERIFY(isVideo(dir.filePath("last_[MP4].mov")));
    QVERIFY(!QFileInfo::exists(dir.filePath("notes_[MP4].mov")));
    // Nothing else changed: the sources, the user's file; only the two outputs are new.
    auto after = snapshotTree(m_dir->path());
    QVERIFY(after.remove("first_[MP4].mov") == 1 && after.remove("last_[MP4].mov") == 1);
    QCOMPARE(after, before);
}

void TestConversionBatches::extensionLessFileAndFolder()
{
    // A file without extension is renamed to name.mov first; a dropped folder queues its files
    // in path order, hidden ones left out, none renamed.
    const QString bare = m_dir->filePath("clip");
    QVERIFY(QFile::copy(m_clip, bare));
    // One whose ".mov" name is taken keeps its name, and the other file stays as it was.
    const QString taken = m_dir->filePath("taken");
    QVERIFY(QFile::copy(m_clip, taken));
    QFile other(taken + ".mov");
    QVERIFY(writeFileBytes(other.fileName(), "another file"));
    const QString folder = m_dir->filePath("Holiday");
    const QStringList inFolder = {copyClip("Holiday/b.avi"), copyClip("Holiday/a/z.avi"),
                                  copyClip("Holiday/a/plain")};
    QVERIFY(!copyClip("Holiday/.hidden.avi").isEmpty());
    QVERIFY(!inFolder.contains(QString()));

    main& window = m_driver->open(false, ffmpegProgram());
    QVERIFY(dropFiles(window, {bare, folder, taken}));
    QVERIFY(waitForBatchEnd(window));

    QCOMPARE(queueRows(window),
             (QStringList{bare + ".mov", inFolder[2], inFolder[1], inFolder[0], taken}));
    QVERIFY(!QFileInfo::exists(bare));
    QVERIFY(QFileInfo::exists(bare + ".mov"));
    QVERIFY(QFileInfo::exists(inFolder[2]));
    QCOMPARE(window.nfo()->text(), QString("Done!"));
    QVERIFY(isVideo(m_dir->filePath("clip_[MP4].mov")));
    QVERIFY(isVideo(m_dir->filePath("taken_[MP4].mov")));
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("another file"));
    QVERIFY(isVideo(m_dir->filePath("Holiday/b_[MP4].mov")));
    QVERIFY(isVideo(m_dir->filePath("Holiday/a/z_[MP4].mov")));
    QVERIFY(isVideo(m_dir->filePath("Holiday/a/plain_[MP4].mov")));
    QVERIFY(!QFileInfo::exists(m_dir->filePath("Holiday/.hidden_[MP4].mov")));
}

void TestConversionBatches::outputsOfOneBatchNeverShareAName()
{
    const QStringList sources = {copyClip("one/clip.avi"), copyClip("two/clip.avi"),
                                 copyClip("one/clip.mp4")};
    QVERIFY(!sources.contains(QString()));
    const QDir out(m_dir->filePath("out"));
    QVERIFY(out.mkpath("."));
    // Left from before the batch: overwritten, as every earlier output is.
    QVERIFY(writeFileBytes(out.filePath("clip_[MP4].mov"), "an earlier output"));

    main& window = m_driver->open(false, ffmpegProgram());
    QVERIFY(chooseDestination(window, out.path()));
    QVERIFY(dropFiles(window, sources));
    QVERIFY(waitForBatchEnd(window));

    QCOMPARE(window.nfo()->text(), QString("Done!"));
    QCOMPARE(out.entryList(QDir::Files),
             (QStringList{"clip_[MP4] (2).mov", "clip_[MP4] (3).mov", "clip_[MP4].mov"}));
    for (const QString& name : out.entryList(QDir::Files))
        QVERIFY2(isVideo(out.filePath(name)), qPrintable(name));
    // Nothing was written beside the sources.
    QCOMPARE(QDir(m_dir->filePath("one")).entryList(QDir::Files),
             (QStringList{"clip.avi", "clip.mp4"}));
}

QTEST_MAIN(TestConversionBatches)
#include "TestConversionBatches.moc"
