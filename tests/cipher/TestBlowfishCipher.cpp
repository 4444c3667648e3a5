/*
 * Checks the Blowfish class against published ciphertexts, then checks how its key setup treats
 * long, short, repeated and empty keys. Qt Test runs the private slots as tests; a slot ending in
 * _data first fills the rows that its namesake then reads with QFETCH. The vectors are kept as hex
 * text and become bytes through Hex when rows are built or buffers prepared. Encrypt and Decrypt
 * work in place on a QByteArray and deal with padding themselves, so the expected sizes and the
 * decryption helper allow for that. The keying tests compare the P and S tables of two objects and
 * need no ciphertext.
 */
#include "cipher/Blowfish.h"
#include "cipher/BlowfishHelper.h"
#include "cipher/RuntimeException.h"

#include <QTest>

using tq::Blowfish;

namespace {

struct Vector
{
    // Hex digits in EcbVectors but the literal key text in TextKeyVectors, so the code that builds
    // the rows has to know which array it reads before calling Hex.
    const char* key;
    const char* plain;
    const char* cipher;
};

// Bruce Schneier's published Blowfish test vectors (vectors.txt, by Eric Young): the ECB
// set taken from the DES validation tests. Key, plaintext and ciphertext in hexadecimal.
constexpr Vector EcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// Bruce Schneier's published Blowfish test vectors (vectors.txt, by Eric Young): the
// set_key set. Key k[n] is the first n bytes of VariableKey; the plaintext is always
// FEDCBA9876543210.
constexpr const char* VariableKey = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
// Entry i belongs to the key of i + 1 bytes: the first goes with the single byte F0, the last with
// all 24 bytes of VariableKey.
constexpr const char* VariableKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
    "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
    "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
    "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
    "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// Published Blowfish test data with text keys (Bruce Schneier's reference test data,
// repeated in the usual libraries' test suites): the key as text, plaintext and
// ciphertext in hexadecimal.
constexpr Vector TextKeyVectors[] = {
    {"abcdefghijklmnopqrstuvwxyz", "424C4F5746495348" /* "BLOWFISH" */, "324ED0FEF413A203"},
    {"Who is John Galt?", "FEDCBA9876543210", "CC91732B8022F684"},
};

// Bruce Schneier's published Blowfish test vectors (vectors.txt, by Eric Young): the
// chaining-mode set, 29 bytes "7654321 Now is the time for " with the terminating NUL.
constexpr const char* ChainKey = "0123456789ABCDEFF0E1D2C3B4A59687";
constexpr const char* ChainIV = "FEDCBA9876543210";
// 58 digits make 29 bytes, which is three whole 8-byte blocks and five bytes over. The incomplete
// last block is what brings padding into the chaining test.
constexpr const char* ChainPlain = "37363534333231204E6F77206973207468652074696D6520666F722000";
// 32 bytes, because CBC output comes in whole blocks, while the CFB text below has the 29 bytes of
// the plaintext.
constexpr const char* ChainCbcCipher =
    "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC";
constexpr const char* ChainCfbCipher = "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3";

QByteArray Hex(const char* digits)
{
    // fromHex skips characters that are not hex digits, so a mistyped vector yields other bytes
    // and a failing comparison, not a parse error.
    return QByteArray::fromHex(digits);
}

// ECB decryption of a single block whose plaintext may end in a byte from 1 to 7: a guard
// block decrypting to zeros keeps the padding removal away from it.
QByteArray DecryptKeepingLastByte(Blowfish& bf, QByteArray cipher)
{
    // The third ECB vector, for instance, ends in 01, which Decrypt would take for one byte of
    // padding. With the guard appended, the last decrypted byte is 0 and nothing is removed.
    QByteArray guard(8, '\0');
    // Encrypted with the same object, so the guard has the same key. This works for ECB, where a
    // block does not depend on its neighbours; in a chaining mode the guard would not decrypt to
    // zeros.
    bf.Encrypt(guard);
    cipher += guard;
    bf.Decrypt(cipher);
    // Drops the guard's 8 zero bytes again. This relies on Decrypt having left the buffer at its
    // full length.
    cipher.chop(8);
    return cipher;
}

// Compares just the key-dependent state. Mode and IV are left out, so two objects set up for
// different modes still count as equal.
bool SameTables(const Blowfish& a, const Blowfish& b)
{
    return a.P == b.P && a.S == b.S;
}

QByteArray Sequence(int length)
{
    QByteArray key(length, '\0');
    for (int i = 0; i < length; ++i) {
        // The cast keeps the low 8 bits: 41, DE, 7B and so on in hex. Because 0x9D is odd, no
        // value recurs within 256 bytes, so a key cut or wrapped at the wrong place gives
        // different bytes and cannot pass by coincidence.
        key[i] = char(0x9D * i + 0x41);
    }
    return key;
}

} // namespace

class TestBlowfishCipher : public QObject
{
    Q_OBJECT

private slots:
    void initialTablesHoldThePublishedWords();
    void knownAnswers_data();
    void knownAnswers();
    void chainingVector_data();
    void chainingVector();
    void selfTestPasses();
    void keyBytesTakingPart_data();
    void keyBytesTakingPart();
    void keyingAgainRebuildsTheTables();
    void emptyKeyIsRefusedAndChangesNothing();
};

void TestBlowfishCipher::initialTablesHoldThePublishedWords()
{
    // Not used further down; it is here so that a constructor has run before the flag and the
    // shared tables are read.
    Blowfish bf;
    const auto& p = tq::BlowfishHelper::ORIG_P;
    const auto& s = tq::BlowfishHelper::ORIG_S;
    QVERIFY(tq::BlowfishHelper::isBlowfishInitialized);
    // Two words at each end of P and of the S boxes are compared, so a table that is shifted or
    // cut short is noticed. The words between are exercised by the known answers.
    QCOMPARE(p[0], 0x243F6A88u);
    QCOMPARE(p[1], 0x85A308D3u);
    QCOMPARE(p[16], 0x9216D5D9u);
    QCOMPARE(p[17], 0x8979FB1Bu);
    QCOMPARE(s[0][0], 0xD1310BA6u);
    QCOMPARE(s[0][1], 0x98DFB5ACu);
    QCOMPARE(s[3][254], 0x578FDFE3u);
    QCOMPARE(s[3][255], 0x3AC372E6u);
}

void TestBlowfishCipher::knownAnswers_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");

    int row = 0;
    for (const Vector& v : EcbVectors) {
        // Names count from 1, so "ecb 3" is EcbVectors[2]. The number also keeps the first and
        // seventh rows apart, which hold the same vector.
        QTest::addRow("ecb %d", ++row) << Hex(v.key) << Hex(v.plain) << Hex(v.cipher);
    }
    const QByteArray variableKey = Hex(VariableKey);
    for (int length = 1; length <= 24; ++length) {
        QTest::addRow("key of %d bytes", length)
            << variableKey.left(length) << Hex("FEDCBA9876543210")
            << Hex(VariableKeyCiphers[length - 1]);
    }
    for (const Vector& v : TextKeyVectors) {
        // The key goes in as its characters, without Hex: 26 bytes for the alphabet, 17 for the
        // question.
        QTest::addRow("key \"%s\"", v.key) << QByteArray(v.key) << Hex(v.plain) << Hex(v.cipher);
    }
}

void TestBlowfishCipher::knownAnswers()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);

    Blowfish bf;
    // Mode is left as constructed, and the expected blocks are ECB, so this test also depends on
    // ECB being the mode of a new object.
    bf.Key(key);
    QByteArray buffer = plain;
    bf.Encrypt(buffer);
    // Comparing whole buffers checks the size as well: a full 8-byte block must come out as 8
    // bytes, with no padding block added. Hex text makes a failure readable.
    QCOMPARE(buffer.toHex().toUpper(), cipher.toHex().toUpper());
    QCOMPARE(DecryptKeepingLastByte(bf, cipher).toHex().toUpper(), plain.toHex().toUpper());
}

void TestBlowfishCipher::chainingVector_data()
{
    QTest::addColumn<int>("mode");
    // How many leading ciphertext bytes do not depend on the padding and can be compared with the
    // published text.
    QTest::addColumn<int>("untouchedBytes");
    QTest::addColumn<QByteArray>("cipher");

    // Our padding differs from the zero bytes the published text was filled with: in CBC
    // the last block depends on it, in CFB only the bytes beyond the text do.
    QTest::newRow("cbc") << Blowfish::ModeCBC << 24 << Hex(ChainCbcCipher);
    // In CFB a ciphertext byte is the plaintext byte XORed with key stream made from the block
    // before, so bytes 25 to 29 match whatever fills bytes 30 to 32. In CBC the whole fourth block
    // changes, which leaves 24.
    QTest::newRow("cfb-64") << Blowfish::ModeCFB << 29 << Hex(ChainCfbCipher);
}

void TestBlowfishCipher::chainingVector()
{
    QFETCH(int, mode);
    QFETCH(int, untouchedBytes);
    QFETCH(QByteArray, cipher);

    Blowfish bf;
    bf.Key(Hex(ChainKey));
    bf.Mode = mode;
    bf.SetIVHex(QString::fromLatin1(ChainIV));
    QByteArray buffer = Hex(ChainPlain);
    bf.Encrypt(buffer);
    // The 29 bytes are filled up to four blocks in CFB too, although that mode could stop at any
    // byte.
    QCOMPARE(buffer.size(), 32);
    QCOMPARE(buffer.left(untouchedBytes).toHex().toUpper(),
             cipher.left(untouchedBytes).toHex().toUpper());

    // A second object, so decryption has to succeed from key, mode and IV alone, with nothing
    // carried over from the encrypting one.
    Blowfish reader;
    reader.Key(Hex(ChainKey));
    reader.Mode = mode;
    reader.SetIVHex(QString::fromLatin1(ChainIV));
    reader.Decrypt(buffer);
    // Equality with the full text also shows that the three padding bytes are gone and that the
    // NUL at the end of the text is kept.
    QCOMPARE(buffer.toHex().toUpper(), QByteArray(ChainPlain));

    // The published prefix decrypts on its own, block for block.
    QByteArray prefix = cipher.left(24);
    // Decrypting has moved the IV on, so it must be set again before a new message; otherwise the
    // first block would come out wrong.
    reader.SetIVHex(QString::fromLatin1(ChainIV));
    reader.Decrypt(prefix);
    // 48 digits are 24 bytes. The last of them is a space, 0x20, which is too large to be taken
    // for padding, so no guard block is needed.
    QCOMPARE(prefix.toHex().toUpper(), QByteArray(ChainPlain).left(48));
}

void TestBlowfishCipher::selfTestPasses()
{
    Blowfish bf;
    QVERIFY(bf.UnitTest());
}

void TestBlowfishCipher::keyBytesTakingPart_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<bool>("sameTables");

    const QByteArray long100 = Sequence(100);
    QTest::newRow("73 bytes act as their first 72") << long100.left(73) << long100.left(72) << true;
    QTest::newRow("100 bytes act as their first 72") << long100 << long100.left(72) << true;
    // Key bytes are used cyclically to fill the 18 words of P, 72 bytes in all, so a short key
    // equals its own repetition.
    QTest::newRow("one byte acts as 72 copies of it")
        << QByteArray(1, '\xA7') << QByteArray(72, '\xA7') << true;
    QTest::newRow("3 bytes act as their 8-fold repeat")
        << QByteArray("\x01\x82\xF3") << QByteArray("\x01\x82\xF3").repeated(8) << true;

    QByteArray changed60 = long100.left(64);
    // Index 59 is byte 60. It lies past 56 bytes, so key setup that stopped there would give equal
    // tables and fail this row.
    changed60[59] = char(changed60[59] ^ 0x01);
    QTest::newRow("byte 60 of a 64-byte key counts") << long100.left(64) << changed60 << false;
    QByteArray changed72 = long100.left(72);
    changed72[71] = char(changed72[71] ^ 0x80);
    QTest::newRow("byte 72 of a 72-byte key counts") << long100.left(72) << changed72 << false;
    // Wrapping the 56-byte key puts its first byte, 0x41, at position 57, where the longer key has
    // 0x99, so the tables must differ.
    QTest::newRow("57 bytes are not cut to 56") << long100.left(57) << long100.left(56) << false;
}

void TestBlowfishCipher::keyBytesTakingPart()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, other);
    QFETCH(bool, sameTables);

    Blowfish a;
    Blowfish b;
    a.Key(key);
    b.Key(other);
    // Rows with false demand different tables, so equality is a failure there.
    QCOMPARE(SameTables(a, b), sameTables);
}

void TestBlowfishCipher::keyingAgainRebuildsTheTables()
{
    Blowfish first;
    first.Key("first key");
    Blowfish rekeyed;
    rekeyed.Key("first key");
    rekeyed.Key(Sequence(72));
    // Shows that the key in between really changed the tables; without this, the final comparison
    // would also pass if later calls to Key did nothing.
    QVERIFY(!SameTables(first, rekeyed));
    rekeyed.Key("first key");
    // Holds only if Key starts again from the initial words. Mixing the key into the tables left
    // by the previous one would give another result.
    QVERIFY(SameTables(first, rekeyed));
}

void TestBlowfishCipher::emptyKeyIsRefusedAndChangesNothing()
{
    Blowfish bf;
    bf.Key("kept key");
    Blowfish reference;
    reference.Key("kept key");

    // Stays empty if nothing is thrown, so the one comparison below checks both that Key refuses
    // and what it says.
    QString message;
    try {
        bf.Key(QByteArray());
    } catch (const tq::RuntimeException& e) {
        message = e.Message();
    }
    QCOMPARE(message, QStringLiteral("Blowfish Key(value) requires a key of at least one byte."));
    // The object must remain usable with its earlier key after the refusal.
    QVERIFY(SameTables(bf, reference));
}

QTEST_APPLESS_MAIN(TestBlowfishCipher)
#include "TestBlowfishCipher.moc"
