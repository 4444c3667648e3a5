/*
 * Runs the real ffmpeg on generated clips with the arguments and output paths that the command
 * builder makes, and checks what lands on disk. One test takes a single shared clip through the
 * target format rows and compares the probed result with what each row's format expects. The other
 * gives its sources names full of shell characters and compares the folder before and after the
 * run. Both go through encode(), which must return 0, and both need the setup step to have found
 * ffmpeg and ffprobe first.
 */
#include <QtTest>

#include "conversion/CommandBuilder.h"
#include "TargetFormats.h"
#include "TestFiles.h"
#include "TestMedia.h"

using namespace tq;
using namespace tq::test;

namespace {

// Runs the real encoder with arguments in folder; returns its exit code (-1: did not end).
int encode(const QStringList& arguments, const QString& folder, QByteArray* console)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(ffmpegProgram(), arguments);
    // The wait also fails when the program cannot be started, so -1 covers that as well as two
    // minutes running out. The second wait lets the killed process end before its QProcess is
    // destroyed. console is not filled on this path.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    *console = process.readAll();
    // After a crash the exit code means nothing, so a crash is reported as -1 too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestEncoderArguments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatsComeOutAsChosen_data();
    void formatsComeOutAsChosen();
    void oddNamesConvertAndRunNothing_data();
    void oddNamesConvertAndRunNothing();

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

void TestEncoderArguments::initTestCase()
{
    // A skip in initTestCase skips the class's other tests as well, so they can rely on m_clip.
    if (!haveEncoder())
        QSKIP("ffmpeg and ffprobe were not found at configure time");
    QVERIFY(m_dir.isValid());
    m_clip = makeStandardSource(m_dir.path(), "source.avi");
    QVERIFY(!m_clip.isEmpty());
}

void TestEncoderArguments::formatsComeOutAsChosen_data()
{
    addTargetFormatRows();
}

void TestEncoderArguments::formatsComeOutAsChosen()
{
    QFETCH(int, format);
    const TargetFormat& target = targetFormats().at(format);

    const QString output = OutputPathFor(m_clip, target.mode);
    QCOMPARE(QFileInfo(output).fileName(), "source_[" + target.tag + "].mov");
    QByteArray console;
    QCOMPARE(
        encode(EncodeArguments(m_clip, output, target.mode, target.level), m_dir.path(), &console),
        0);
    const QString wrong = mediaMismatch(probeMedia(output), target.expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong + '\n' + QString::fromUtf8(console)));
}

void TestEncoderArguments::oddNamesConvertAndRunNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quotes and semicolons") << "a\";touch x;\".avi";
    QTest::newRow("apostrophe and blanks") << "it's a clip.avi";
    QTest::newRow("command substitution") << "$(touch y).avi";
    QTest::newRow("backticks") << "`touch z`.avi";
    QTest::newRow("accents and Japanese") << "été 日本.avi";
    QTest::newRow("leading dash") << "-y.avi";
}

void TestEncoderArguments::oddNamesConvertAndRunNothing()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString source = makeClip(dir.path(), name, 1, 160, 120, true);
    QVERIFY(!source.isEmpty());
    const auto before = snapshotTree(dir.path());

    const QString output = OutputPathFor(source, "mp4");
    QByteArray console;
    // The working folder is the folder being compared, so a "touch x" run by a shell would leave x
    // where the snapshot below finds it.
    QCOMPARE(encode(EncodeArguments(source, output, "mp4", 0), dir.path(), &console), 0);

    // Exactly one new file, the output; the source is unchanged; nothing else ran.
    auto after = snapshotTree(dir.path());
    QVERIFY2(after.contains(QFileInfo(output).fileName()), console.constData());
    after.remove(QFileInfo(output).fileName());
    QCOMPARE(after, before);
    QCOMPARE(probeMedia(output).videoCodec, QString("h264"));
}

QTEST_GUILESS_MAIN(TestEncoderArguments)
#include "TestEncoderArguments.moc"
