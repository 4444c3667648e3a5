// Our Blowfish against OpenSSL's, an independent implementation, on random keys, IVs and
// buffers: the keyed tables and the ECB, CBC and CFB-64 output must agree byte for byte.

#include "cipher/Blowfish.h"

#include <openssl/blowfish.h>

#include <QRandomGenerator>
#include <QTest>

#include <cstring>

using tq::Blowfish;

namespace {

QByteArray RandomBytes(QRandomGenerator& random, qsizetype length)
{
    QByteArray bytes(length, '\0');
    for (char& byte : bytes) {
        // The bound is exclusive, so the values run from 0 to 255.
        byte = char(random.bounded(256));
    }
    return bytes;
}

// Random whole blocks whose last byte is at least 8, so that our padding removal leaves
// the decrypted buffer whole.
QByteArray RandomPlain(QRandomGenerator& random)
{
    // 0 to 40 blocks, at most 320 bytes. Zero is included on purpose of the range, so empty
    // buffers are tried as well.
    QByteArray plain = RandomBytes(random, qsizetype(8) * random.bounded(0, 41));
    if (!plain.isEmpty()) {
        // 8 + 0 to 8 + 247 covers 8 to 255.
        plain.back() = char(8 + random.bounded(248));
    }
    return plain;
}

// BF_ecb_encrypt handles a single 8-byte block, hence the loop. The input size must be a multiple
// of 8, or the last call would run past both buffers.
QByteArray OpenSslEcb(const BF_KEY& key, const QByteArray& in, int direction)
{
    QByteArray out(in.size(), '\0');
    for (qsizetype at = 0; at < in.size(); at += 8) {
        BF_ecb_encrypt(reinterpret_cast<const unsigned char*>(in.constData() + at),
                       reinterpret_cast<unsigned char*>(out.data() + at), &key, direction);
    }
    return out;
}

// OpenSSL writes the chaining value back into iv, so the caller passes a copy and can compare it
// afterwards with the IV our object ends on.
QByteArray OpenSslCbc(const BF_KEY& key, const QByteArray& in, QByteArray& iv, int direction)
{
    QByteArray out(in.size(), '\0');
    BF_cbc_encrypt(reinterpret_cast<const unsigned char*>(in.constData()),
                   reinterpret_cast<unsigned char*>(out.data()), long(in.size()), &key,
                   reinterpret_cast<unsigned char*>(iv.data()), direction);
    return out;
}

QByteArray OpenSslCfb(const BF_KEY& key, const QByteArray& in, QByteArray& iv, int direction)
{
    QByteArray out(in.size(), '\0');
    // The position inside the current key stream block. It starts at 0 for each message and need
    // not be returned, as the buffers here are whole blocks.
    int used = 0;
    BF_cfb64_encrypt(reinterpret_cast<const unsigned char*>(in.constData()),
                     reinterpret_cast<unsigned char*>(out.data()), long(in.size()), &key,
                     reinterpret_cast<unsigned char*>(iv.data()), &used, direction);
    return out;
}

} // namespace

class TestBlowfishOpenSsl : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithOpenSsl_data();
    void agreesWithOpenSsl();
};

void TestBlowfishOpenSsl::agreesWithOpenSsl_data()
{
    // Each row has its own seed, so its data is the same on every run and does not depend on which
    // other rows run.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("minKeyLength");
    QTest::addColumn<int>("maxKeyLength");

    QTest::newRow("keys of 1 to 8 bytes") << 1u << 1 << 8;
    QTest::newRow("keys of 9 to 56 bytes") << 2u << 9 << 56;
    QTest::newRow("keys of 57 to 72 bytes") << 3u << 57 << 72;
    // Past 72 bytes, both sides must ignore the rest of the key; this is the random counterpart to
    // the fixed rows in the other Blowfish test.
    QTest::newRow("keys of 73 to 200 bytes") << 4u << 73 << 200;
}

void TestBlowfishOpenSsl::agreesWithOpenSsl()
{
    QFETCH(quint32, seed);
    QFETCH(int, minKeyLength);
    QFETCH(int, maxKeyLength);

    QRandomGenerator random(seed);
    for (int round = 0; round < 100; ++round) {
        // The + 1 makes maxKeyLength itself possible. Key, IV and plaintext are drawn from one
        // generator, so changing the order of these draws changes the data for a seed.
        const QByteArray key = RandomBytes(random, random.bounded(minKeyLength, maxKeyLength + 1));
        const QByteArray iv = RandomBytes(random, 8);
        const QByteArray plain = RandomPlain(random);
        // Names the key, IV and size in a failure message, enough to find the failing round.
        const QByteArray context = "key " + key.toHex() + ", iv " + iv.toHex() + ", " +
                                   QByteArray::number(plain.size()) + " bytes";

        BF_KEY reference;
        BF_set_key(&reference, int(key.size()),
                   reinterpret_cast<const unsigned char*>(key.constData()));
        Blowfish bf;
        bf.Key(key);
        QVERIFY2(std::equal(bf.P.begin(), bf.P.end(), reference.P), context.constData());
        // OpenSSL keeps the four S boxes as one flat array of 1024 words. The byte comparison
        // therefore needs ours to lie in memory box after box, with words of the same width.
        QVERIFY2(std::memcmp(bf.S.data(), reference.S, sizeof reference.S) == 0,
                 context.constData());

        // Relies on the three mode constants being consecutive, with CBC between ECB and CFB; the
        // choice below treats whatever is neither ECB nor CBC as CFB.
        for (int mode = Blowfish::ModeECB; mode <= Blowfish::ModeCFB; ++mode) {
            QByteArray referenceIV = iv;
            const QByteArray expected =
                mode == Blowfish::ModeECB   ? OpenSslEcb(reference, plain, BF_ENCRYPT)
                : mode == Blowfish::ModeCBC ? OpenSslCbc(reference, plain, referenceIV, BF_ENCRYPT)
                                            : OpenSslCfb(reference, plain, referenceIV, BF_ENCRYPT);
            bf.Mode = mode;
            // Set for each mode and again before decrypting, since the previous call has moved the
            // IV on.
            bf.SetIVHex(QString::fromLatin1(iv.toHex()));
            QByteArray buffer = plain;
            bf.Encrypt(buffer);
            // The plaintext is whole blocks, so Encrypt adds no padding and the sizes can match.
            QVERIFY2(buffer == expected,
                     (context + ", mode " + QByteArray::number(mode)).constData());
            // ECB uses no IV. For the other modes, equal IVs mean that a following message would
            // continue the chain as in OpenSSL.
            if (mode != Blowfish::ModeECB) {
                QVERIFY2(bf.IV == referenceIV, context.constData());
            }

            // Decrypting OpenSSL's ciphertext gives the plaintext back, and OpenSSL reads ours.
            referenceIV = iv;
            const QByteArray decrypted =
                mode == Blowfish::ModeECB ? OpenSslEcb(reference, expected, BF_DECRYPT)
                : mode == Blowfish::ModeCBC
                    ? OpenSslCbc(reference, expected, referenceIV, BF_DECRYPT)
                    : OpenSslCfb(reference, expected, referenceIV, BF_DECRYPT);
            // Tests OpenSSL's own round trip; as our ciphertext was found equal to expected, it
            // covers ours too.
            QVERIFY2(decrypted == plain, context.constData());
            bf.SetIVHex(QString::fromLatin1(iv.toHex()));
            buffer = expected;
            bf.Decrypt(buffer);
            QVERIFY2(buffer == plain, (context + ", mode " + QByteArray::number(mode)).constData());
            if (mode != Blowfish::ModeECB) {
                // After decryption the IV must again match OpenSSL's, which shows that it follows
                // the ciphertext and not the decrypted text.
                QVERIFY2(bf.IV == referenceIV, context.constData());
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestBlowfishOpenSsl)
#include "TestBlowfishOpenSsl.moc"
