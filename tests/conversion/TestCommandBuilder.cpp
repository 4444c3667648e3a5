#include <QtTest>

#include "conversion/CommandBuilder.h"
#include "TargetFormats.h"

using namespace tq;
using namespace tq::test;

Q_DECLARE_METATYPE(tq::SourcePicture)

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
    void levelThreeWhereItFits_data();
    void levelThreeWhereItFits();
    void argumentsFollowThePicture_data();
    void argumentsFollowThePicture();
};

namespace {

SourcePicture picture(int width, int height, double rate, const char* pixelFormat,
                      SourcePicture::Fields fields, const char* matrix = "",
                      const char* primaries = "", const char* transfer = "")
{
    SourcePicture made;
    made.width = width;
    made.height = height;
    made.rate = rate;
    made.pixelFormat = pixelFormat;
    made.range = "tv";
    made.matrix = matrix;
    made.primaries = primaries;
    made.transfer = transfer;
    made.fields = fields;
    return made;
}

// The numbering with the names an earlier file of the batch used, compared exactly.
QString UniqueInBatch(const QString& output, const QSet<QString>& usedInBatch)
{
    return UniqueOutput(output, [&](const QString& name) { return usedInBatch.contains(name); });
}

} // namespace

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

void TestCommandBuilder::levelThreeWhereItFits_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("fits");
    QTest::newRow("PAL SD: 1,620 macroblocks, 40,500 a second") << 720 << 576 << 25.0 << true;
    QTest::newRow("NTSC SD at 29.97") << 720 << 480 << 29.97 << true;
    QTest::newRow("PAL SD at 50: too many a second") << 720 << 576 << 50.0 << false;
    QTest::newRow("720p: too many a frame") << 1280 << 720 << 25.0 << false;
    QTest::newRow("a side of 113 macroblocks") << 1808 << 16 << 25.0 << true;
    QTest::newRow("a side of 114 macroblocks") << 1824 << 16 << 25.0 << false;
    QTest::newRow("rate unknown") << 320 << 240 << 0.0 << false;
    QTest::newRow("size unknown") << 0 << 0 << 25.0 << false;
}

void TestCommandBuilder::levelThreeWhereItFits()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, rate);
    QFETCH(bool, fits);
    QCOMPARE(FitsH264Level30(width, height, rate), fits);
    // Fitting, the label is 3.0; otherwise the encoder chooses it.
    const QStringList arguments = FormatArguments(
        "mp4", 0, picture(width, height, rate, "yuv420p", SourcePicture::Fields::Progressive));
    QCOMPARE(arguments.contains("-level"), fits);
    if (fits)
        QCOMPARE(arguments.at(arguments.indexOf("-level") + 1), QString("3.0"));
}

void TestCommandBuilder::argumentsFollowThePicture_data()
{
    using F = SourcePicture::Fields;
    QTest::addColumn<QString>("mode");
    QTest::addColumn<SourcePicture>("source");
    QTest::addColumn<QStringList>("present"); // each found in the joined arguments
    QTest::addColumn<QStringList>("absent");

    const SourcePicture i1080 = picture(1920, 1080, 29.97, "yuv420p", F::TopFirst);
    const SourcePicture swapped = picture(1920, 1080, 25, "yuv420p", F::Interlaced);
    const SourcePicture pal =
        picture(720, 576, 25, "yuv422p", F::Progressive, "bt470bg", "bt470bg", "bt709");
    const SourcePicture hdr =
        picture(3840, 2160, 25, "yuv420p10le", F::Progressive, "bt2020nc", "bt2020", "smpte2084");
    const SourcePicture screen = picture(1280, 720, 25, "rgb24", F::Progressive);
    const SourcePicture smallScreen = picture(640, 480, 25, "bgra", F::Unknown);
    const SourcePicture hd709 =
        picture(1920, 1080, 25, "yuv420p", F::Progressive, "bt709", "bt709", "bt709");

    QTest::newRow("MP4, 1080i: deinterlaced frame by frame, untagged HD taken as BT.709")
        << "mp4" << i1080
        << QStringList{"bwdif=mode=send_frame:parity=auto:deint=interlaced,",
                       "in_color_matrix=bt709:out_color_matrix=bt709",
                       "color_primaries=bt709:color_trc=bt709:colorspace=bt709"}
        << QStringList{"-level", "ildct", "field_order"};
    QTest::newRow("MP4, PAL SD: level 3.0, BT.601 kept, nothing to deinterlace")
        << "mp4" << pal
        << QStringList{"-level 3.0", "in_color_matrix=bt601:out_color_matrix=bt601",
                       "color_primaries=bt470bg:color_trc=bt709:colorspace=bt470bg"}
        << QStringList{"bwdif"};
    QTest::newRow("MP4, HD screen recording: RGB to BT.709")
        << "mp4" << screen << QStringList{"scale=out_color_matrix=bt709:out_range=tv,"}
        << QStringList{"bwdif", "in_color_matrix", "-level"};
    QTest::newRow("MP4, SD screen recording: RGB to BT.601")
        << "mp4" << smallScreen
        << QStringList{"scale=out_color_matrix=bt601:out_range=tv,",
                       "color_primaries=bt709:color_trc=bt709:colorspace=smpte170m"}
        << QStringList{"bwdif", "in_color_matrix"};
    QTest::newRow("MP4, HDR10: tone-mapped to SDR BT.709")
        << "mp4" << hdr
        << QStringList{"zscale=tin=smpte2084:pin=bt2020:min=bt2020nc:rin=limited:t=linear",
                       "tonemap=tonemap=mobius", "zscale=t=bt709:m=bt709:r=limited,format=yuv420p",
                       "colorspace=bt709"}
        << QStringList{"smpte2084,", "color_trc=smpte2084"};
    QTest::newRow("ProRes, 1080i: fields kept, top first in stream and container")
        << "apple" << i1080
        << QStringList{"scale=interl=1:", "field_mode=tff:", "-flags +ildct -field_order tt"}
        << QStringList{"bwdif"};
    QTest::newRow("ProRes, field order in doubt: deinterlaced frame by frame")
        << "apple" << swapped << QStringList{"bwdif=mode=send_frame"}
        << QStringList{"ildct", "field_order", "interl=1"};
    QTest::newRow("ProRes, BT.601 625: a matrix code ProRes has, primaries kept")
        << "apple" << pal
        << QStringList{"color_primaries=bt470bg:color_trc=bt709:colorspace=smpte170m"}
        << QStringList{"colorspace=bt470bg"};
    QTest::newRow("ProRes, HDR10: kept as it is")
        << "apple" << hdr
        << QStringList{"color_primaries=bt2020:color_trc=smpte2084:colorspace=bt2020nc"}
        << QStringList{"tonemap", "zscale"};
    QTest::newRow("DV, 1080i: fields to fields, bottom first")
        << "dv" << i1080 << QStringList{"bwdif=mode=send_field:",
                                        "in_color_matrix=bt709:out_color_matrix=bt601",
                                        "format=yuv422p,",
                                        "fps=50,interlace=scan=bff,scale=interl=1,format=yuv420p",
                                        "field_mode=bff:",
                                        "-field_order bb"}
        << QStringList{"fps=25", "send_frame"};
    QTest::newRow("DV, interlaced in doubt: still fields, each frame says its order")
        << "dv" << swapped << QStringList{"bwdif=mode=send_field:parity=auto", "-field_order bb"}
        << QStringList{"fps=25"};
    QTest::newRow("DV, progressive BT.709: BT.601, progressive frames")
        << "dv" << hd709
        << QStringList{"in_color_matrix=bt709:out_color_matrix=bt601", "format=yuv420p,pad=",
                       "fps=25,setparams=field_mode=prog:", "-field_order progressive"}
        << QStringList{"bwdif", "interlace"};
    QTest::newRow("DV, HDR10: tone-mapped to BT.601")
        << "dv" << hdr
        << QStringList{"tonemap=tonemap=mobius", "zscale=t=bt709:m=bt470bg:r=limited",
                       "colorspace=bt470bg"}
        << QStringList{"color_trc=smpte2084", "out_color_matrix"};
}

void TestCommandBuilder::argumentsFollowThePicture()
{
    QFETCH(QString, mode);
    QFETCH(SourcePicture, source);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QStringList arguments = FormatArguments(mode, 3, source);
    const QString joined = arguments.join(' ');
    for (const QString& text : present)
        QVERIFY2(joined.contains(text), qPrintable("missing " + text + " in " + joined));
    for (const QString& text : absent)
        QVERIFY2(!joined.contains(text), qPrintable("unexpected " + text + " in " + joined));
    // Still the first real video and sound, one argument a word.
    QCOMPARE(arguments.mid(0, 4), (QStringList{"-map", "0:V:0?", "-map", "0:a:0?"}));
    for (const QString& word : arguments)
        QVERIFY2(!word.isEmpty() && !word.contains(' ') && !word.contains('"'), qPrintable(word));
}

QTEST_GUILESS_MAIN(TestCommandBuilder)
#include "TestCommandBuilder.moc"
