#include <QtTest>

#include "conversion/CommandBuilder.h"
#include "TargetFormats.h"

using namespace tq;
using namespace tq::test;

class TestCommandBuilder : public QObject
{
    Q_OBJECT

private slots:
    void extensionOfWholePath_data();
    void extensionOfWholePath();
    void positionSearch_data();
    void positionSearch();
    void outputPath_data();
    void outputPath();
    void outputsOfOneBatchNeverClash();
    void argumentLists_data();
    void argumentLists();
    void oddNamesStayOneArgument_data();
    void oddNamesStayOneArgument();
};

void TestCommandBuilder::extensionOfWholePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "/Users/a/Movies/clip.avi"
                           << "avi";
    QTest::newRow("capitals kept") << "/Users/a/Movies/CLIP.MOV"
                                   << "MOV";
    QTest::newRow("last dot wins") << "/a/clip.tar.gz"
                                   << "gz";
    QTest::newRow("no dot") << "/a/b/clip"
                            << "";
    QTest::newRow("ends with dot") << "/a/clip."
                                   << "";
    QTest::newRow("dot in a folder") << "/a/my.dir/clip"
                                     << "dir/clip";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCommandBuilder::extensionOfWholePath()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QCOMPARE(getextension(path), extension);
}

void TestCommandBuilder::positionSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("position");
    QTest::newRow("last slash") << "/Users/a/clip.avi"
                                << "/" << -1 << 9;
    QTest::newRow("first with start 1") << "/Users/a/clip.avi"
                                        << "/" << 1 << 1;
    QTest::newRow("any other start is first") << "a.b.c"
                                              << "." << 7 << 2;
    QTest::newRow("not found") << "/Users/a"
                               << "." << -1 << 0;
    QTest::newRow("occurrence on the final character is left out") << "/a/b/"
                                                                   << "/" << -1 << 3;
    QTest::newRow("only one, on the final character") << "ab/"
                                                      << "/" << -1 << 3;
    QTest::newRow("letter case ignored") << "x time=1 TIME=2"
                                         << "Time=" << -1 << 10;
    QTest::newRow("letter case ignored, first") << "x time=1 TIME=2"
                                                << "TIME=" << 1 << 3;
    QTest::newRow("non-ASCII letters must match") << "É"
                                                  << "é" << 1 << 0;
    QTest::newRow("empty find") << "abc"
                                << "" << 1 << 0;
    QTest::newRow("empty text") << ""
                                << "/" << -1 << 0;
}

void TestCommandBuilder::positionSearch()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(int, start);
    QFETCH(int, position);
    QCOMPARE(InstrRev(text, find, start), position);
}

void TestCommandBuilder::outputPath_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("output");
    QTest::newRow("MP4 beside the source") << "/Users/a/Movies/clip.avi"
                                           << "mp4"
                                           << ""
                                           << "/Users/a/Movies/clip_[MP4].mov";
    QTest::newRow("capital extension in DV") << "/Users/a/Movies/CLIP.MOV"
                                             << "dv"
                                             << ""
                                             << "/Users/a/Movies/CLIP_[DV].mov";
    QTest::newRow("ProRes into the destination folder") << "/Users/a/clip.mp4"
                                                        << "apple"
                                                        << "/Volumes/Out"
                                                        << "/Volumes/Out/clip_[VURirUvi].mov";
    QTest::newRow("destination with a trailing slash") << "/Users/a/clip.mp4"
                                                       << "dv"
                                                       << "/Volumes/Out/"
                                                       << "/Volumes/Out/clip_[DV].mov";
    QTest::newRow("destination is the root") << "/Users/a/clip.mp4"
                                             << "mp4"
                                             << "/"
                                             << "/clip_[MP4].mov";
    QTest::newRow("folder named like the extension is kept") << "/Users/a/x.avi/clip.avi"
                                                             << "mp4"
                                                             << ""
                                                             << "/Users/a/x.avi/clip_[MP4].mov";
    QTest::newRow("dotted folder, name without extension") << "/a/my.dir/clip"
                                                           << "mp4"
                                                           << ""
                                                           << "/a/my.dir/clip_[MP4].mov";
    QTest::newRow("only the last extension goes") << "/a/clip.tar.gz"
                                                  << "mp4"
                                                  << ""
                                                  << "/a/clip.tar_[MP4].mov";
    QTest::newRow("name ending with a dot") << "/a/clip."
                                            << "mp4"
                                            << ""
                                            << "/a/clip._[MP4].mov";
    QTest::newRow("file in the root") << "/clip.avi"
                                      << "dv"
                                      << ""
                                      << "/clip_[DV].mov";
    QTest::newRow("blanks") << "/a/my clip.avi"
                            << "mp4"
                            << ""
                            << "/a/my clip_[MP4].mov";
    QTest::newRow("quotes and semicolons") << "/a/a\";touch x;\".avi"
                                           << "mp4"
                                           << ""
                                           << "/a/a\";touch x;\"_[MP4].mov";
    QTest::newRow("command substitution") << "/a/$(rm x).mp4"
                                          << "mp4"
                                          << ""
                                          << "/a/$(rm x)_[MP4].mov";
    QTest::newRow("backticks and apostrophe") << "/a/`id` it's.mov"
                                              << "dv"
                                              << ""
                                              << "/a/`id` it's_[DV].mov";
    QTest::newRow("accents") << "/a/été/clé.avi"
                             << "mp4"
                             << ""
                             << "/a/été/clé_[MP4].mov";
    QTest::newRow("Japanese") << "/a/日本/日本.MP4"
                              << "apple"
                              << ""
                              << "/a/日本/日本_[VURirUvi].mov";
    QTest::newRow("newline") << "/a/two\nlines.avi"
                             << "mp4"
                             << ""
                             << "/a/two\nlines_[MP4].mov";
    QTest::newRow("leading dash in an absolute path") << "/a/-y.avi"
                                                      << "mp4"
                                                      << ""
                                                      << "/a/-y_[MP4].mov";
    QTest::newRow("leading dash without a folder") << "-y.avi"
                                                   << "mp4"
                                                   << ""
                                                   << "./-y_[MP4].mov";
    QTest::newRow("destination starting with a dash") << "/a/clip.avi"
                                                      << "mp4"
                                                      << "-out"
                                                      << "./-out/clip_[MP4].mov";
    QTest::newRow("unknown mode is MP4") << "/a/clip.avi"
                                         << ""
                                         << ""
                                         << "/a/clip_[MP4].mov";
    // A file name holds at most 255 bytes: the source's part of a longer output name is cut,
    // between two characters.
    const QString a(245, QLatin1Char('a'));
    QTest::newRow("name that just fits") << "/a/" + a + ".avi"
                                         << "mp4"
                                         << ""
                                         << "/a/" + a + "_[MP4].mov";
    QTest::newRow("255-byte name") << "/a/" + a + "bcdef1.avi"
                                   << "mp4"
                                   << "/Out"
                                   << "/Out/" + a + "_[MP4].mov";
    QTest::newRow("255-byte name of two-byte characters")
        << "/a/" + QString(125, QChar(0xe9)) + "x.avi"
        << "apple"
        << ""
        << "/a/" + QString(120, QChar(0xe9)) + "_[VURirUvi].mov";
    const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80"); // one character, two UTF-16 units
    QTest::newRow("four-byte characters kept whole") << "/a/" + smile.repeated(62) + "xyz.avi"
                                                     << "mp4"
                                                     << ""
                                                     << "/a/" + smile.repeated(61) + "_[MP4].mov";
}

void TestCommandBuilder::outputPath()
{
    QFETCH(QString, source);
    QFETCH(QString, mode);
    QFETCH(QString, destination);
    QFETCH(QString, output);
    QCOMPARE(OutputPathFor(source, mode, destination), output);
}

void TestCommandBuilder::outputsOfOneBatchNeverClash()
{
    // clip.avi and clip.mp4 side by side, and a clip.mp4 from another folder, all into one
    // destination, plus a file whose own name looks like a numbered output.
    const QStringList sources{"/a/clip.avi", "/a/clip.mp4", "/b/clip.mp4", "/b/clip_[MP4] (2).mp4",
                              "/a/other.avi"};
    const QStringList expected{"/Out/clip_[MP4].mov", "/Out/clip_[MP4] (2).mov",
                               "/Out/clip_[MP4] (3).mov", "/Out/clip_[MP4] (2)_[MP4].mov",
                               "/Out/other_[MP4].mov"};
    QSet<QString> used;
    QStringList outputs;
    for (const QString& source : sources) {
        const QString output = UniqueInBatch(OutputPathFor(source, "mp4", "/Out"), used);
        used.insert(output);
        outputs << output;
    }
    QCOMPARE(outputs, expected);

    // Paths are compared exactly: letter case makes another name.
    QCOMPARE(UniqueInBatch("/Out/CLIP_[MP4].mov", used), QString("/Out/CLIP_[MP4].mov"));
    // A numbered name taken by an earlier file is skipped too.
    QCOMPARE(UniqueInBatch("/o/x_[DV].mov", {"/o/x_[DV].mov", "/o/x_[DV] (2).mov"}),
             QString("/o/x_[DV] (3).mov"));
    // Two 255-byte names that differ only past the cut: the number still fits in the name.
    const QString a(250, QLatin1Char('a'));
    const QString first = OutputPathFor("/a/" + a + "1.avi", "mp4");
    const QString second = UniqueInBatch(OutputPathFor("/a/" + a + "2.avi", "mp4"), {first});
    QCOMPARE(first, "/a/" + a.left(245) + "_[MP4].mov");
    QCOMPARE(second, "/a/" + a.left(241) + "_[MP4] (2).mov");
}

void TestCommandBuilder::argumentLists_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("formatWords");
    QTest::newRow("MP4") << "mp4" << 3 << mp4ArgumentWords();
    QTest::newRow("ProRes level 3") << "apple" << 3 << proresArgumentWords("3");
    QTest::newRow("ProRes level 0") << "apple" << 0 << proresArgumentWords("0");
    QTest::newRow("ProRes level 2") << "apple" << 2 << proresArgumentWords("2");
    QTest::newRow("DV, scale without its quotes") << "dv" << 3 << dvArgumentWords();
}

void TestCommandBuilder::argumentLists()
{
    QFETCH(QString, mode);
    QFETCH(int, level);
    QFETCH(QStringList, formatWords);
    const QString source = "/Users/a/Movies/clip.avi";
    const QString output = OutputPathFor(source, mode);

    const QStringList probe{"-y", "-i", source};
    QCOMPARE(ProbeArguments(source), probe);
    QCOMPARE(FormatArguments(mode, level), formatWords);
    QCOMPARE(EncodeArguments(source, output, mode, level),
             probe + formatWords + QStringList{output});
    for (const QString& word : formatWords)
        QVERIFY2(!word.isEmpty() && !word.contains(' ') && !word.contains('"'), qPrintable(word));
}

void TestCommandBuilder::oddNamesStayOneArgument_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("quotes") << "/a/a\";touch x;\".avi";
    QTest::newRow("substitution") << "/a/$(touch x) `touch y`.mp4";
    QTest::newRow("newline and blanks") << "/a/one two\nthree.mov";
    QTest::newRow("leading dash") << "/a/-i.avi";
}

void TestCommandBuilder::oddNamesStayOneArgument()
{
    QFETCH(QString, source);
    const QString output = OutputPathFor(source, "dv");
    const QStringList encode = EncodeArguments(source, output, "dv", 0);
    QCOMPARE(encode.at(2), source);
    QCOMPARE(encode.last(), output);
    QCOMPARE(encode.count(source), 1);
    QVERIFY2(!output.startsWith('-'), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestCommandBuilder)
#include "TestCommandBuilder.moc"
