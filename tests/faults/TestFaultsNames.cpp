// File names that a careless program mangles, through the real window and the real encoder:
// control characters, a backslash, a leading "-", names as long as a file name may be, and
// the two Unicode forms of one accented word, which are two different files here.

#include <QtTest>

#include "FaultWorld.h"

using namespace tq;
using namespace tq::test;

class TestFaultsNames : public QObject, protected FaultFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oddNamesConvertToTheirOwnOutputs();
};

void TestFaultsNames::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_clips.isValid());
    QVERIFY(!makeTestClip("clip.avi").isEmpty());
}

void TestFaultsNames::init()
{
    QVERIFY(openWorld());
}

void TestFaultsNames::cleanup()
{
    QVERIFY2(closeWorld(), "a child process outlived the window");
}

void TestFaultsNames::oddNamesConvertToTheirOwnOutputs()
{
    const QString nfc = QStringLiteral("\u00e9t\u00e9");   // "été", precomposed
    const QString nfd = QStringLiteral("e\u0301te\u0301"); // "été", letters and accents
    QVERIFY(nfc != nfd && nfc.normalized(QString::NormalizationForm_C) ==
                              nfd.normalized(QString::NormalizationForm_C));
    // Names of 255 bytes, the longest a file name may be: the outputs' names are shortened at
    // a character boundary to fit. The last two differ only past the shortened part.
    const QString longAccents = QStringLiteral("\u00e9").repeated(125) + QStringLiteral("x.avi");
    const QString longA = QStringLiteral("a").repeated(250) + QStringLiteral("1.avi");
    const QString longB = QStringLiteral("a").repeated(250) + QStringLiteral("2.avi");
    for (const QString& name : {longAccents, longA, longB})
        QCOMPARE(name.toUtf8().size(), 255);

    // Each source name and the output expected beside it.
    const QList<QPair<QString, QString>> cases = {
        {"two\nlines.avi", "two\nlines_[MP4].mov"},
        {"tab\there.avi", "tab\there_[MP4].mov"},
        {"back\\slash\\.avi", "back\\slash\\_[MP4].mov"},
        {"-y.avi", "-y_[MP4].mov"},
        {"-i -version.avi", "-i -version_[MP4].mov"},
        {nfc + ".avi", nfc + "_[MP4].mov"},
        {nfd + ".avi", nfd + "_[MP4].mov"},
        {longAccents, QStringLiteral("\u00e9").repeated(122) + "_[MP4].mov"},
        {longA, QStringLiteral("a").repeated(245) + "_[MP4].mov"},
        {longB, QStringLiteral("a").repeated(241) + "_[MP4] (2).mov"},
    };
    QStringList sources, outputs;
    for (const auto& [name, output] : cases) {
        sources << m_world->copy(m_clip, "src/" + name);
        QVERIFY2(!sources.last().isEmpty(), qPrintable(name));
        QVERIFY(output.toUtf8().size() <= 255);
        outputs << "src/" + output;
    }
    QCOMPARE(QDir(m_world->path("src")).entryList(QDir::Files).size(), cases.size());
    const QByteArray clipHash = fileHash(m_clip);

    main& window = m_driver->open(false, ffmpegProgram());
    m_world->takeSnapshot();
    QVERIFY(dropFiles(window, sources));
    QCOMPARE(queueRows(window), sources);
    QVERIFY(waitForBatchEnd(window, 180000));
    QVERIFY2(childProcesses().isEmpty(), "an encoder is left after the batch");

    QCOMPARE(runMarks(window), QStringList(cases.size(), QStringLiteral("Completed")));
    QCOMPARE(window.nfo()->text(), batchOutcome(0));
    for (int i = 0; i < cases.size(); ++i) {
        QVERIFY2(fileHash(sources[i]) == clipHash, qPrintable(cases[i].first));
        QVERIFY2(videoCodecOf(m_world->path(outputs[i])) == "h264", qPrintable(outputs[i]));
    }
    // Every output where expected, and nothing else anywhere: no file named after an option,
    // no output of the one accented form written over the other's.
    const QString changes = m_world->changes(outputs);
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

QTEST_MAIN(TestFaultsNames)
#include "TestFaultsNames.moc"
