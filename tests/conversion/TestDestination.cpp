#include "conversion/Destination.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QtTest>

using namespace tq;

namespace {

constexpr int kLabelWidth = 341; // the destination label
constexpr int kLimit = kLabelWidth - 8;

QFont labelFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(12);
    return font;
}

QString firstChars(const QString& text, int count)
{
    return QString::fromStdU32String(text.toStdU32String().substr(0, count));
}

int widthOf(const QString& text)
{
    return int(QFontMetricsF(labelFont()).horizontalAdvance(text));
}

const QString kLongPath =
    QStringLiteral("/Volumes/Archives/Clients/Agence Nord/Campagne 2026/Montage/Exports finaux");
const QString kClapper = QString::fromUtf8("\xF0\x9F\x8E\xAC"); // outside the BMP

} // namespace

class TestDestination : public QObject
{
    Q_OBJECT
private slots:
    void shortPath_data();
    void shortPath();
    void fittingCountOfShortTexts_data();
    void fittingCountOfShortTexts();
    void fittingCountOfLongPath_data();
    void fittingCountOfLongPath();
    void wholeTextIsNeverMeasured();
};

void TestDestination::shortPath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("wsizeInt");
    QTest::addColumn<QString>("expected");

    QTest::newRow("odd count: 21 + (...) + 25")
        << kLongPath << 51 << QStringLiteral("/Volumes/Archives/Cli(...)26/Montage/Exports finaux");
    QTest::newRow("even count: 21 + (...) + 25")
        << kLongPath << 50 << QStringLiteral("/Volumes/Archives/Cli(...)26/Montage/Exports finaux");
    QTest::newRow("count equals length") << kLongPath << 74 << kLongPath;
    QTest::newRow("count above length") << kLongPath << 200 << kLongPath;
    QTest::newRow("one less than length")
        << QStringLiteral("/abcdefghij") << 10 << QStringLiteral("/(...)fghij");
    QTest::newRow("count too small for a head")
        << QStringLiteral("/abcdefghij") << 3 << QStringLiteral("(...)j");
    QTest::newRow("empty text") << QString() << 0 << QString();

    // 65 code points but 125 UTF-16 units: counted in code points it fits.
    const QString emojiPath = QStringLiteral("/tmp/") + kClapper.repeated(60);
    QTest::newRow("code points: fits") << emojiPath << 65 << emojiPath;
    QTest::newRow("code points: cut between characters")
        << emojiPath << 50
        << QStringLiteral("/tmp/") + kClapper.repeated(16) + QStringLiteral("(...)") +
               kClapper.repeated(25);
}

void TestDestination::shortPath()
{
    QFETCH(QString, text);
    QFETCH(int, wsizeInt);
    QFETCH(QString, expected);
    const QString shortened = ShortPath(text, wsizeInt);
    QCOMPARE(shortened, expected);
    // From 8 on the head is not empty and the result has wsizeInt characters,
    // one more when wsizeInt is even.
    if (wsizeInt >= 8 && wsizeInt < int(text.toStdU32String().size()))
        QCOMPARE(int(shortened.toStdU32String().size()), wsizeInt % 2 ? wsizeInt : wsizeInt + 1);
}

void TestDestination::fittingCountOfShortTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty text") << QString() << 0;
    QTest::newRow("one character") << QStringLiteral("/") << 1;
    QTest::newRow("short path") << QStringLiteral("/home/anne/Films") << 16;
    // Two characters outside the BMP count as two, not four.
    QTest::newRow("short path with emoji") << QStringLiteral("/tmp/") + kClapper + kClapper << 7;
}

void TestDestination::fittingCountOfShortTexts()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QVERIFY2(widthOf(text) <= kLimit, "the text must fit the label for this case");
    QCOMPARE(CanvasTxtWidth(text, labelFont(), kLabelWidth), expected);
}

void TestDestination::fittingCountOfLongPath_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain path") << kLongPath;
    QTest::newRow("path of emoji") << QStringLiteral("/tmp/") + kClapper.repeated(60);
}

void TestDestination::fittingCountOfLongPath()
{
    QFETCH(QString, text);
    const int length = int(text.toStdU32String().size());
    const int wsizeInt = CanvasTxtWidth(text, labelFont(), kLabelWidth);

    // Measured independently: the shortest prefix wider than the limit has
    // wsizeInt - 1 characters, in whole pixels.
    int expected = length;
    for (int k = 0; k < length; ++k) {
        if (widthOf(firstChars(text, k)) > kLimit) {
            expected = k + 1;
            break;
        }
    }
    QVERIFY2(expected < length, "the path must be too wide for the label");
    QCOMPARE(wsizeInt, expected);
    QVERIFY(widthOf(firstChars(text, wsizeInt - 1)) > kLimit);
    QVERIFY(widthOf(firstChars(text, wsizeInt - 2)) <= kLimit);
}

void TestDestination::wholeTextIsNeverMeasured()
{
    // Cut the long path so that only its full length is too wide: every prefix
    // measured fits, so the count is the length although the text does not fit.
    const int wsizeInt = CanvasTxtWidth(kLongPath, labelFont(), kLabelWidth);
    const QString justTooWide = firstChars(kLongPath, wsizeInt - 1);
    QVERIFY(widthOf(justTooWide) > kLimit);
    QCOMPARE(CanvasTxtWidth(justTooWide, labelFont(), kLabelWidth), wsizeInt - 1);

    // One character more: the prefix of length - 1 is the first too wide.
    const QString oneMore = firstChars(kLongPath, wsizeInt);
    QCOMPARE(CanvasTxtWidth(oneMore, labelFont(), kLabelWidth), wsizeInt);
    QCOMPARE(ShortPath(oneMore, wsizeInt), oneMore);
}

QTEST_MAIN(TestDestination)
#include "TestDestination.moc"
