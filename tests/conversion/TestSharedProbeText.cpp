// One probe run for several files, cut into each file's text: held against the real
// encoder's run of each file alone, on files of several kinds (streams, chapters, cover art, a
// channel layout guessed as the file is opened) and a file it cannot open.

#include <QtTest>

#include "conversion/CommandBuilder.h"
#include "conversion/SharedProbeText.h"

#include "TestFiles.h"
#include "TestMedia.h"

using namespace tq;
using namespace tq::test;

namespace {

// The encoder's whole text for a probe run of sources, whatever its exit status.
QString probeRun(const QStringList& sources)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ffmpegProgram(), ProbeArguments(sources));
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAll());
}

// Two runs differ in the addresses of the encoder's objects ("[mov,mp4 @ 0x55d1...]") only.
QString withoutAddresses(QString text)
{
    static const QRegularExpression address(QStringLiteral("@ 0x[0-9a-f]+"));
    return text.replace(address, QStringLiteral("@ 0x"));
}

// Makes path with the encoder's arguments (words without blanks, the temporary folder's paths
// among them).
bool makeWith(const QString& path, const QString& arguments)
{
    return !runToEnd(ffmpegProgram(), QStringList{"-nostdin", "-y", "-loglevel", "error"} +
                                          arguments.split(' ') + QStringList{path})
                .isNull();
}

} // namespace

class TestSharedProbeText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachFileAsItsOwnRun_data();
    void eachFileAsItsOwnRun();

private:
    QTemporaryDir m_dir;
    QString m_trailer; // the closing text of a run that went through all its files
};

void TestSharedProbeText::initTestCase()
{
    if (!haveEncoder())
        QSKIP("ffmpeg is not installed");
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    QVERIFY(!makeClip(m_dir.path(), "clip.mp4", 1.0, 160, 120, true).isEmpty());
    QVERIFY(!makeClip(m_dir.path(), "clip.mov", 1.0, 320, 240, false).isEmpty());
    // Stereo PCM without a channel mask: the encoder guesses its layout as it opens it.
    QVERIFY(makeWith(dir.filePath("tone.wav"), "-f lavfi -i sine=duration=1 -ac 2 -c:a pcm_s16le"));
    // Two chapters, two sound streams and subtitles.
    QVERIFY(writeFileBytes(dir.filePath("chapters.txt"),
                           ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\n"
                           "title=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\n"
                           "title=Two\n"));
    QVERIFY(writeFileBytes(dir.filePath("cue.srt"), "1\n00:00:00,000 --> 00:00:00,500\nHi\n"));
    QVERIFY(makeWith(dir.filePath("chapters.mkv"),
                     QString("-f lavfi -i testsrc2=size=160x120:duration=1 -f lavfi -i "
                             "sine=duration=1 -i %1 -i %2 -map 0 -map 1 -map 1 -map 3 "
                             "-map_chapters 2 -c:v mpeg4 -c:a aac -c:s srt")
                         .arg(dir.filePath("chapters.txt"), dir.filePath("cue.srt"))));
    // Sound with a cover picture.
    QVERIFY(makeWith(dir.filePath("song.mp3"),
                     "-f lavfi -i sine=duration=1 -f lavfi -i testsrc2=size=64x64:duration=0.04 "
                     "-map 0 -map 1 -c:v png -frames:v 1 -disposition:v attached_pic "
                     "-c:a libmp3lame -id3v2_version 3"));
    QVERIFY(writeFileBytes(dir.filePath("notes.avi"), "not a video"));
    // What the kinds are for: numbered lines the shared run numbers by file.
    const QString kinds = probeRun(
        {dir.filePath("chapters.mkv"), dir.filePath("song.mp3"), dir.filePath("tone.wav")});
    QVERIFY2(kinds.contains("    Chapter #0:1: start 0.5") && kinds.contains("(attached pic)") &&
                 kinds.contains("Guessed Channel Layout for Input Stream #2.0") &&
                 kinds.contains("  Stream #0:3: Subtitle: subrip"),
             qPrintable(kinds));

    SharedProbeText text({dir.filePath("clip.mp4"), dir.filePath("tone.wav")});
    text.Read(probeRun({dir.filePath("clip.mp4"), dir.filePath("tone.wav")}));
    text.Finish();
    QVERIFY(text.Trailer());
    m_trailer = *text.Trailer();
    QVERIFY2(m_trailer.contains("output file"), qPrintable(m_trailer));
}

void TestSharedProbeText::eachFileAsItsOwnRun_data()
{
    QTest::addColumn<QStringList>("names");
    // The file the encoder cannot open (-1: none), and whether the closing text of an earlier
    // run is known.
    QTest::addColumn<int>("stopsAt");
    QTest::addColumn<bool>("trailerKnown");

    const QStringList kinds{"clip.mp4", "tone.wav", "chapters.mkv", "song.mp3", "clip.mov"};
    QTest::newRow("every file opens") << kinds << -1 << false;
    QTest::newRow("one file") << QStringList{"chapters.mkv"} << -1 << false;
    QTest::newRow("a file it cannot open, earlier closing text known")
        << QStringList{"clip.mp4", "tone.wav", "notes.avi", "clip.mov"} << 2 << true;
    QTest::newRow("a file it cannot open, no closing text known")
        << QStringList{"clip.mp4", "tone.wav", "notes.avi", "clip.mov"} << 2 << false;
    QTest::newRow("the first file cannot be opened")
        << QStringList{"notes.avi", "clip.mp4"} << 0 << false;
}

void TestSharedProbeText::eachFileAsItsOwnRun()
{
    QFETCH(QStringList, names);
    QFETCH(int, stopsAt);
    QFETCH(bool, trailerKnown);

    QStringList sources;
    for (const QString& name : names)
        sources << m_dir.filePath(name);
    const QString run = probeRun(sources);
    QVERIFY(!run.isEmpty());

    // Read in pieces of 1 to 7 characters, cut anywhere, as they come from a pipe.
    SharedProbeText shared(sources);
    QStringList texts(sources.size());
    const auto keep = [&](const QList<SharedProbeText::Piece>& pieces) {
        for (const SharedProbeText::Piece& piece : pieces)
            texts[piece.file] += piece.text;
    };
    for (qsizetype at = 0, size = 1; at < run.size(); at += size, size = size % 7 + 1)
        keep(shared.Read(run.mid(at, size)));
    keep(shared.Finish(trailerKnown ? std::optional<QString>(m_trailer) : std::nullopt));

    for (int file = 0; file < sources.size(); ++file) {
        const bool reached = stopsAt < 0 || file <= stopsAt;
        const bool whole = stopsAt < 0 || file == stopsAt || (file < stopsAt && trailerKnown);
        QVERIFY2(shared.Whole(file) == whole, qPrintable(QString("%1: whole %2, expected %3")
                                                             .arg(names[file])
                                                             .arg(shared.Whole(file))
                                                             .arg(whole)));
        if (!reached)
            QVERIFY2(texts[file].isEmpty(), qPrintable(names[file] + ": " + texts[file]));
        if (!whole)
            continue;
        const QString alone = probeRun({sources[file]});
        QCOMPARE(withoutAddresses(texts[file]).split('\n'), withoutAddresses(alone).split('\n'));
    }
    QCOMPARE(shared.Trailer().has_value(), stopsAt < 0);
}

QTEST_GUILESS_MAIN(TestSharedProbeText)
#include "TestSharedProbeText.moc"
