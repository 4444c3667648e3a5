#include "cipher/Blowfish.h"
#include "cipher/RuntimeException.h"

#include <QTest>

#include <functional>

using tq::Blowfish;

namespace {

const QByteArray TestKey = QByteArrayLiteral("buffer test key");
const QString TestIV = QStringLiteral("0123456789ABCDEF");

// A text of the given length: never ends in a byte from 1 to 7, so it survives the padding
// removal whatever its length.
QByteArray Text(int length)
{
    QByteArray text(length, '\0');
    for (int i = 0; i < length; ++i) {
        text[i] = char('a' + (i * 7) % 26);
    }
    return text;
}

// A keyed cipher in the given mode with the fixed test IV.
struct Keyed
{
    explicit Keyed(int mode, bool randomIV = false)
    {
        bf.Key(TestKey);
        bf.SetIVHex(TestIV);
        bf.Mode = mode;
        bf.RandomIV = randomIV;
    }
    Blowfish bf;
};

// The message of the RuntimeException the call raises; empty when it raises none.
QString RaisedMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const tq::RuntimeException& e) {
        return e.Message();
    }
    return QString();
}

const QString NotMultipleOf8 =
    QStringLiteral("The input should be a multiple of 8 bytes. The data has been corrupted!");

} // namespace

class TestBlowfishBuffer : public QObject
{
    Q_OBJECT

private slots:
    void roundTripAndPadding_data();
    void roundTripAndPadding();
    void shortBlockIsPaddedWithItsCount();
    void bulkEqualsBlockByBlock_data();
    void bulkEqualsBlockByBlock();
    void equalBlocks_data();
    void equalBlocks();
    void chainCarriesAcrossCalls_data();
    void chainCarriesAcrossCalls();
    void randomIVTravelsWithTheMessage_data();
    void randomIVTravelsWithTheMessage();
    void emptyAfterRemovingTheIV();
    void unknownModeOnEncrypt_data();
    void unknownModeOnEncrypt();
    void otherModesDecryptAsCfb();
    void decryptRefusesPartialBlocks();
    void ivHexForms();
    void setIVHexErrors_data();
    void setIVHexErrors();
    void blockToHexLineBreaks_data();
    void blockToHexLineBreaks();
    void hexRoundTripAcrossLineBreaks_data();
    void hexRoundTripAcrossLineBreaks();
    void base64RoundTrip_data();
    void base64RoundTrip();
    void decryptFromTextErrors_data();
    void decryptFromTextErrors();
};

void TestBlowfishBuffer::roundTripAndPadding_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("encryptedLength");
    QTest::addColumn<QByteArray>("decrypted");

    for (int mode = Blowfish::ModeECB; mode <= Blowfish::ModeCFB; ++mode) {
        for (const auto& [length, encrypted] :
             {std::pair{0, 0}, {1, 8}, {5, 8}, {7, 8}, {8, 8}, {13, 16}, {16, 16}, {61, 64}}) {
            QTest::addRow("mode %d, %d bytes", mode, length)
                << mode << Text(length) << encrypted << Text(length);
        }
        // A text of whole blocks gets no padding, yet decryption still takes a last byte from
        // 1 to 7 for padding and removes that many bytes; a last byte of 8 is text.
        for (int last : {1, 7, 8}) {
            const QByteArray plain = Text(15) + char(last);
            QTest::addRow("mode %d, 16 bytes ending in %d", mode, last)
                << mode << plain << 16 << (last <= 7 ? plain.chopped(last) : plain);
        }
    }
}

void TestBlowfishBuffer::roundTripAndPadding()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, plain);
    QFETCH(int, encryptedLength);
    QFETCH(QByteArray, decrypted);

    QByteArray buffer = plain;
    Keyed(mode).bf.Encrypt(buffer);
    QCOMPARE(buffer.size(), encryptedLength);
    if (!plain.isEmpty()) {
        QVERIFY(buffer.left(plain.size()) != plain);
    }
    Keyed(mode).bf.Decrypt(buffer);
    QCOMPARE(buffer, decrypted);
}

void TestBlowfishBuffer::shortBlockIsPaddedWithItsCount()
{
    for (int mode = Blowfish::ModeECB; mode <= Blowfish::ModeCFB; ++mode) {
        QByteArray fiveBytes("abcde");
        Keyed(mode).bf.Encrypt(fiveBytes);
        QByteArray padded("abcde\x03\x03\x03");
        Keyed(mode).bf.Encrypt(padded);
        QCOMPARE(fiveBytes, padded);
    }
}

void TestBlowfishBuffer::bulkEqualsBlockByBlock_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("ecb") << Blowfish::ModeECB;
    QTest::newRow("cbc") << Blowfish::ModeCBC;
    QTest::newRow("cfb") << Blowfish::ModeCFB;
}

void TestBlowfishBuffer::bulkEqualsBlockByBlock()
{
    QFETCH(int, mode);
    // 13 blocks: whole groups of interleaved blocks and a tail of one.
    const QByteArray plain = Text(13 * 8);

    QByteArray bulk = plain;
    Keyed bulkWriter(mode);
    bulkWriter.bf.Encrypt(bulk);

    Keyed blockWriter(mode);
    QByteArray blockByBlock;
    for (int at = 0; at < plain.size(); at += 8) {
        QByteArray block = plain.mid(at, 8);
        blockWriter.bf.Encrypt(block);
        blockByBlock += block;
    }
    QCOMPARE(bulk.toHex(), blockByBlock.toHex());
    QCOMPARE(bulkWriter.bf.IV, blockWriter.bf.IV);

    Keyed bulkReader(mode);
    bulkReader.bf.Decrypt(bulk);
    QCOMPARE(bulk, plain);

    Keyed blockReader(mode);
    QByteArray decrypted;
    for (int at = 0; at < blockByBlock.size(); at += 8) {
        QByteArray block = blockByBlock.mid(at, 8);
        blockReader.bf.Decrypt(block);
        decrypted += block;
    }
    QCOMPARE(decrypted, plain);
    QCOMPARE(bulkReader.bf.IV, blockReader.bf.IV);
}

void TestBlowfishBuffer::equalBlocks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("equal");
    QTest::newRow("ecb repeats them") << Blowfish::ModeECB << true;
    QTest::newRow("cbc hides them") << Blowfish::ModeCBC << false;
    QTest::newRow("cfb hides them") << Blowfish::ModeCFB << false;
}

void TestBlowfishBuffer::equalBlocks()
{
    QFETCH(int, mode);
    QFETCH(bool, equal);
    QByteArray buffer = QByteArray("8 bytes!").repeated(6);
    Keyed(mode).bf.Encrypt(buffer);
    for (int at = 8; at < buffer.size(); at += 8) {
        QCOMPARE(buffer.mid(at, 8) == buffer.left(8), equal);
    }
}

void TestBlowfishBuffer::chainCarriesAcrossCalls_data()
{
    bulkEqualsBlockByBlock_data();
}

void TestBlowfishBuffer::chainCarriesAcrossCalls()
{
    QFETCH(int, mode);
    const QByteArray plain = Text(24);
    QByteArray whole = plain;
    Keyed(mode).bf.Encrypt(whole);

    Keyed writer(mode);
    QByteArray first = plain.left(8);
    QByteArray rest = plain.mid(8);
    writer.bf.Encrypt(first);
    writer.bf.Encrypt(rest);
    QCOMPARE(first + rest, whole);

    // A fresh chain needs the IV set again.
    QByteArray again = plain;
    writer.bf.Encrypt(again);
    QCOMPARE(again == whole, mode == Blowfish::ModeECB);
    writer.bf.SetIVHex(TestIV);
    again = plain;
    writer.bf.Encrypt(again);
    QCOMPARE(again, whole);
}

void TestBlowfishBuffer::randomIVTravelsWithTheMessage_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("cbc") << Blowfish::ModeCBC;
    QTest::newRow("cfb") << Blowfish::ModeCFB;
}

void TestBlowfishBuffer::randomIVTravelsWithTheMessage()
{
    QFETCH(int, mode);
    const QByteArray plain = Text(21);
    Keyed writer(mode, true);
    QByteArray first = plain;
    writer.bf.Encrypt(first);
    QByteArray second = plain;
    writer.bf.Encrypt(second);

    QCOMPARE(first.size(), 24 + 8);
    QVERIFY(first != second);
    QVERIFY(first.right(8) != second.right(8));

    // The last 8 bytes are the IV the message was encrypted with.
    Keyed fixedReader(mode);
    fixedReader.bf.SetIVHex(QString::fromLatin1(first.right(8).toHex()));
    QByteArray body = first.left(24);
    fixedReader.bf.Decrypt(body);
    QCOMPARE(body, plain);

    // A reader with RandomIV takes it from there, whatever its own IV holds.
    for (const QByteArray& message : {first, second}) {
        Blowfish reader;
        reader.Key(TestKey);
        reader.Mode = mode;
        reader.SetIVHex(QStringLiteral("FFFFFFFFFFFFFFFF"));
        reader.RandomIV = true;
        QByteArray buffer = message;
        reader.Decrypt(buffer);
        QCOMPARE(buffer, plain);
    }

    // In ECB there is no IV to append.
    Keyed ecb(Blowfish::ModeECB, true);
    QByteArray ecbBuffer = plain;
    ecb.bf.Encrypt(ecbBuffer);
    QCOMPARE(ecbBuffer.size(), 24);
}

void TestBlowfishBuffer::emptyAfterRemovingTheIV()
{
    for (int mode = Blowfish::ModeCBC; mode <= Blowfish::ModeCFB; ++mode) {
        Keyed writer(mode, true);
        QByteArray onlyIV;
        writer.bf.Encrypt(onlyIV);
        QCOMPARE(onlyIV.size(), 8);

        Keyed reader(mode, true);
        reader.bf.Decrypt(onlyIV);
        QVERIFY(onlyIV.isEmpty());

        Keyed emptyReader(mode, true);
        QByteArray empty;
        emptyReader.bf.Decrypt(empty);
        QVERIFY(empty.isEmpty());
        QCOMPARE(emptyReader.bf.GetIVHex(), TestIV);
        QVERIFY(emptyReader.bf.DecryptFromHex(QString()).isEmpty());
        QVERIFY(emptyReader.bf.DecryptFromBase64(QString()).isEmpty());
    }
}

void TestBlowfishBuffer::unknownModeOnEncrypt_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("3") << 3;
    QTest::newRow("-1") << -1;
}

void TestBlowfishBuffer::unknownModeOnEncrypt()
{
    QFETCH(int, mode);
    Keyed keyed(mode, true);
    Blowfish& bf = keyed.bf;
    const QString unknownMode = QStringLiteral("Blowfish set to unknown mode!");
    const QByteArray plain = Text(5);

    QByteArray buffer = plain;
    QCOMPARE(RaisedMessage([&] { bf.Encrypt(buffer); }), unknownMode);
    QCOMPARE(buffer, plain);
    QCOMPARE(bf.GetIVHex(), TestIV);
    QCOMPARE(RaisedMessage([&] { bf.EncryptToHex(buffer, 0); }), unknownMode);
    QCOMPARE(RaisedMessage([&] { bf.EncryptToBase64(buffer, 0); }), unknownMode);
    QCOMPARE(buffer, plain);
}

void TestBlowfishBuffer::otherModesDecryptAsCfb()
{
    QByteArray cfb = Text(40);
    Keyed(Blowfish::ModeCFB).bf.Encrypt(cfb);
    for (int mode : {3, 7, -1}) {
        QByteArray buffer = cfb;
        Keyed reader(mode);
        reader.bf.Decrypt(buffer);
        QCOMPARE(buffer, Text(40));
    }
}

void TestBlowfishBuffer::decryptRefusesPartialBlocks()
{
    for (int mode = Blowfish::ModeECB; mode <= Blowfish::ModeCFB; ++mode) {
        Keyed keyed(mode, mode != Blowfish::ModeECB);
        QByteArray buffer = Text(12);
        QCOMPARE(RaisedMessage([&] { keyed.bf.Decrypt(buffer); }), NotMultipleOf8);
        QCOMPARE(buffer, Text(12));
        QCOMPARE(keyed.bf.GetIVHex(), TestIV);
    }
}

void TestBlowfishBuffer::ivHexForms()
{
    Blowfish bf;
    QCOMPARE(bf.GetIVHex(), QStringLiteral("0000000000000000"));
    bf.RandomIV = true;
    bf.SetIVHex(QStringLiteral("a1b2c3d4e5f60718"));
    QVERIFY(!bf.RandomIV);
    QCOMPARE(bf.IV, QByteArray::fromHex("A1B2C3D4E5F60718"));
    QCOMPARE(bf.GetIVHex(), QStringLiteral("A1B2C3D4E5F60718"));

    bf.RandomIV = true;
    bf.ResetIV();
    QCOMPARE(bf.GetIVHex(), QStringLiteral("0000000000000000"));
    QVERIFY(bf.RandomIV);
}

void TestBlowfishBuffer::setIVHexErrors_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("ivAfter");

    const QString length =
        QStringLiteral("Blowfish SetIV(value) requires the value to be 16 hexadecimal characters.");
    const QString digit =
        QStringLiteral("Blowfish HexToByte(value) received a non-hexadecimal character: ");
    const QString before = QStringLiteral("FFFFFFFFFFFFFFFF");
    QTest::newRow("15 characters") << QStringLiteral("0123456789ABCDE") << length << before;
    QTest::newRow("17 characters") << QStringLiteral("0123456789ABCDEF0") << length << before;
    // The bytes before the bad digit are already written.
    QTest::newRow("G in position 5")
        << QStringLiteral("1234G6789ABCDEF0") << digit + QLatin1Char('G')
        << QStringLiteral("1234FFFFFFFFFFFF");
    QTest::newRow("space last") << QStringLiteral("0123456789ABCDE ") << digit + QLatin1Char(' ')
                                << QStringLiteral("0123456789ABCDFF");
}

void TestBlowfishBuffer::setIVHexErrors()
{
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, ivAfter);

    Blowfish bf;
    bf.SetIVHex(QStringLiteral("FFFFFFFFFFFFFFFF"));
    bf.RandomIV = true;
    QCOMPARE(RaisedMessage([&] { bf.SetIVHex(value); }), message);
    QCOMPARE(bf.GetIVHex(), ivAfter);
    QVERIFY(bf.RandomIV);
}

void TestBlowfishBuffer::blockToHexLineBreaks_data()
{
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<QString>("text");

    QTest::newRow("16: one line and a break") << 16 << QStringLiteral("00017F80ABCDEFFF\n");
    QTest::newRow("0: one line") << 0 << QStringLiteral("00017F80ABCDEFFF");
    QTest::newRow("-3: one line") << -3 << QStringLiteral("00017F80ABCDEFFF");
    QTest::newRow("4: four lines") << 4 << QStringLiteral("0001\n7F80\nABCD\nEFFF\n");
    QTest::newRow("6: last line short") << 6 << QStringLiteral("00017F\n80ABCD\nEFFF");
    QTest::newRow("76: one line") << 76 << QStringLiteral("00017F80ABCDEFFF");
}

void TestBlowfishBuffer::blockToHexLineBreaks()
{
    QFETCH(int, lineLength);
    QFETCH(QString, text);
    Blowfish bf;
    QCOMPARE(bf.BlockToHex(QByteArray::fromHex("00017F80ABCDEFFF"), lineLength), text);
}

void TestBlowfishBuffer::hexRoundTripAcrossLineBreaks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("lineBreak");
    for (int mode = Blowfish::ModeECB; mode <= Blowfish::ModeCFB; ++mode) {
        QTest::addRow("mode %d, LF", mode) << mode << QStringLiteral("\n");
        QTest::addRow("mode %d, CR LF", mode) << mode << QStringLiteral("\r\n");
        QTest::addRow("mode %d, CR", mode) << mode << QStringLiteral("\r");
    }
}

void TestBlowfishBuffer::hexRoundTripAcrossLineBreaks()
{
    QFETCH(int, mode);
    QFETCH(QString, lineBreak);

    const QByteArray plain = Text(45);
    QByteArray buffer = plain;
    const QString hex = Keyed(mode).bf.EncryptToHex(buffer, 10);
    QCOMPARE(buffer.size(), 48);
    QCOMPARE(hex, Blowfish().BlockToHex(buffer, 10));

    QString text = hex;
    text.replace(QLatin1Char('\n'), lineBreak);
    QCOMPARE(Keyed(mode).bf.DecryptFromHex(text), plain);
}

void TestBlowfishBuffer::base64RoundTrip_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<QString>("lineBreak");
    for (int mode = Blowfish::ModeECB; mode <= Blowfish::ModeCFB; ++mode) {
        QTest::addRow("mode %d, one line", mode) << mode << 0 << QStringLiteral("\n");
        QTest::addRow("mode %d, lines of 20, LF", mode) << mode << 20 << QStringLiteral("\n");
        QTest::addRow("mode %d, lines of 20, CR LF", mode) << mode << 20 << QStringLiteral("\r\n");
    }
}

void TestBlowfishBuffer::base64RoundTrip()
{
    QFETCH(int, mode);
    QFETCH(int, lineLength);
    QFETCH(QString, lineBreak);

    const QByteArray plain = Text(53);
    QByteArray buffer = plain;
    const QString text = Keyed(mode).bf.EncryptToBase64(buffer, lineLength);
    QCOMPARE(buffer.size(), 56);

    QString joined = text;
    joined.remove(QLatin1Char('\n'));
    QCOMPARE(joined, QString::fromLatin1(buffer.toBase64()));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QVERIFY2(lineLength <= 0 || line.size() <= lineLength, qPrintable(line));
    }
    QCOMPARE(lines.size(), lineLength > 0 ? (joined.size() + lineLength - 1) / lineLength : 1);

    QString received = text;
    received.replace(QLatin1Char('\n'), lineBreak);
    QCOMPARE(Keyed(mode).bf.DecryptFromBase64(received), plain);
}

void TestBlowfishBuffer::decryptFromTextErrors_data()
{
    QTest::addColumn<bool>("base64");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("hex, 15 digits")
        << false << QStringLiteral("0123456789ABCDE")
        << QStringLiteral(
               "The input should be a multiple of 16 characters! The data has been corrupted!");
    QTest::newRow("hex, 24 digits")
        << false << QStringLiteral("0123456789ABCDEF01234567")
        << QStringLiteral(
               "The input should be a multiple of 16 characters! The data has been corrupted!");
    QTest::newRow("hex, lower-case digits")
        << false << QStringLiteral("0123456789ABCDEF0123456789aBcDeF")
        << QStringLiteral("Blowfish HexToByte(value) received a non-hexadecimal character: a");
    QTest::newRow("base64, not a multiple of 4")
        << true << QStringLiteral("QUJDREVGR0h")
        << QStringLiteral(
               "The input should be a multiple of 4 characters! The data has been corrupted!");
    QTest::newRow("base64, decodes to 9 bytes")
        << true << QStringLiteral("QUJDREVGR0hJ") << NotMultipleOf8;
}

void TestBlowfishBuffer::decryptFromTextErrors()
{
    QFETCH(bool, base64);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Keyed keyed(Blowfish::ModeCBC);
    QCOMPARE(RaisedMessage([&] {
                 if (base64)
                     keyed.bf.DecryptFromBase64(text);
                 else
                     keyed.bf.DecryptFromHex(text);
             }),
             message);
    QCOMPARE(keyed.bf.GetIVHex(), TestIV);
}

QTEST_APPLESS_MAIN(TestBlowfishBuffer)
#include "TestBlowfishBuffer.moc"
