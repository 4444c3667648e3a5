#include "cipher/Blowfish.h"

#include "cipher/AsciiCase.h"
#include "cipher/BigEndian.h"
#include "cipher/RuntimeException.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

namespace tq {

namespace {

using BlowfishHelper::PArray;
using BlowfishHelper::SBoxes;

constexpr qsizetype BlockSize = 8;
// Independent blocks kept in flight by the bulk loops: enough to hide the latency of the
// S-box loads of one block behind the others.
constexpr int Lanes = 4;
constexpr QLatin1Char EndOfLine('\n');

QString InsufficientMemoryMessage()
{
    return QStringLiteral("Insufficient memory to continue!");
}

QString UnknownModeMessage()
{
    return QStringLiteral("Blowfish set to unknown mode!");
}

QString NotMultipleOf8BytesMessage()
{
    return QStringLiteral(
        "The input should be a multiple of 8 bytes. The data has been corrupted!");
}

QString EmptyKeyMessage()
{
    return QStringLiteral("Blowfish Key(value) requires a key of at least one byte.");
}

struct Block
{
    std::uint32_t L;
    std::uint32_t R;
};

inline Block LoadBlock(const char* bytes)
{
    return {LoadBigEndian<std::uint32_t>(bytes), LoadBigEndian<std::uint32_t>(bytes + 4)};
}

inline void StoreBlock(char* bytes, Block block)
{
    StoreBigEndian<std::uint32_t>(bytes, block.L);
    StoreBigEndian<std::uint32_t>(bytes + 4, block.R);
}

inline Block operator^(Block a, Block b)
{
    return {a.L ^ b.L, a.R ^ b.R};
}

// The round function.
inline std::uint32_t Round(const SBoxes& S, std::uint32_t x)
{
    return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
}

// Calls step(0), ..., step(N - 1) written out one after the other, so that the lanes of the
// block kernels become separate registers.
template <int N, typename Step> inline void ForEachLane(Step step)
{
    [&]<int... lane>(std::integer_sequence<int, lane...>)
    {
        (step(lane), ...);
    }
    (std::make_integer_sequence<int, N>());
}

// Encrypts N independent blocks with their rounds interleaved. Two rounds per step, the
// halves trading roles instead of being exchanged; the final exchange is folded into the
// output whitening.
template <int N> inline void EncryptBlocks(const PArray& P, const SBoxes& S, Block* blocks)
{
    std::uint32_t l[N];
    std::uint32_t r[N];
    ForEachLane<N>([&](int b) {
        l[b] = blocks[b].L;
        r[b] = blocks[b].R;
    });
#pragma GCC unroll 8
    for (int i = 0; i < 16; i += 2) {
        ForEachLane<N>([&](int b) {
            l[b] ^= P[i];
            r[b] ^= Round(S, l[b]);
        });
        ForEachLane<N>([&](int b) {
            r[b] ^= P[i + 1];
            l[b] ^= Round(S, r[b]);
        });
    }
    ForEachLane<N>([&](int b) { blocks[b] = {r[b] ^ P[17], l[b] ^ P[16]}; });
}

// The same with the P-array taken in reverse.
template <int N> inline void DecryptBlocks(const PArray& P, const SBoxes& S, Block* blocks)
{
    std::uint32_t l[N];
    std::uint32_t r[N];
    ForEachLane<N>([&](int b) {
        l[b] = blocks[b].L;
        r[b] = blocks[b].R;
    });
#pragma GCC unroll 8
    for (int i = 17; i > 1; i -= 2) {
        ForEachLane<N>([&](int b) {
            l[b] ^= P[i];
            r[b] ^= Round(S, l[b]);
        });
        ForEachLane<N>([&](int b) {
            r[b] ^= P[i - 1];
            l[b] ^= Round(S, r[b]);
        });
    }
    ForEachLane<N>([&](int b) { blocks[b] = {r[b] ^ P[0], l[b] ^ P[1]}; });
}

inline Block Encrypted(const PArray& P, const SBoxes& S, Block block)
{
    EncryptBlocks<1>(P, S, &block);
    return block;
}

// Runs P and S through the cipher as they stand, the output of each encryption feeding the
// next: first the P-array, then the four S-boxes.
void ExpandKey(PArray& P, SBoxes& S)
{
    Block c{0, 0};
    for (std::size_t i = 0; i < P.size(); i += 2) {
        c = Encrypted(P, S, c);
        P[i] = c.L;
        P[i + 1] = c.R;
    }
    for (auto& box : S) {
        for (std::size_t k = 0; k < box.size(); k += 2) {
            c = Encrypted(P, S, c);
            box[k] = c.L;
            box[k + 1] = c.R;
        }
    }
}

template <bool Decrypting>
void ProcessEcb(const PArray& P, const SBoxes& S, char* bytes, qsizetype blocks)
{
    qsizetype i = 0;
    for (; i + Lanes <= blocks; i += Lanes) {
        char* at = bytes + i * BlockSize;
        Block group[Lanes];
        for (int b = 0; b < Lanes; ++b) {
            group[b] = LoadBlock(at + b * BlockSize);
        }
        if constexpr (Decrypting) {
            DecryptBlocks<Lanes>(P, S, group);
        } else {
            EncryptBlocks<Lanes>(P, S, group);
        }
        for (int b = 0; b < Lanes; ++b) {
            StoreBlock(at + b * BlockSize, group[b]);
        }
    }
    for (; i < blocks; ++i) {
        char* at = bytes + i * BlockSize;
        Block block = LoadBlock(at);
        if constexpr (Decrypting) {
            DecryptBlocks<1>(P, S, &block);
        } else {
            EncryptBlocks<1>(P, S, &block);
        }
        StoreBlock(at, block);
    }
}

// Each block depends on the previous ciphertext: one block at a time.
Block CbcEncrypt(const PArray& P, const SBoxes& S, char* bytes, qsizetype blocks, Block c)
{
    for (qsizetype i = 0; i < blocks; ++i) {
        char* at = bytes + i * BlockSize;
        c = Encrypted(P, S, LoadBlock(at) ^ c);
        StoreBlock(at, c);
    }
    return c;
}

Block CbcDecrypt(const PArray& P, const SBoxes& S, char* bytes, qsizetype blocks, Block c)
{
    qsizetype i = 0;
    for (; i + Lanes <= blocks; i += Lanes) {
        char* at = bytes + i * BlockSize;
        Block cipher[Lanes];
        Block plain[Lanes];
        for (int b = 0; b < Lanes; ++b) {
            cipher[b] = plain[b] = LoadBlock(at + b * BlockSize);
        }
        DecryptBlocks<Lanes>(P, S, plain);
        StoreBlock(at, plain[0] ^ c);
        for (int b = 1; b < Lanes; ++b) {
            StoreBlock(at + b * BlockSize, plain[b] ^ cipher[b - 1]);
        }
        c = cipher[Lanes - 1];
    }
    for (; i < blocks; ++i) {
        char* at = bytes + i * BlockSize;
        const Block cipher = LoadBlock(at);
        Block plain = cipher;
        DecryptBlocks<1>(P, S, &plain);
        StoreBlock(at, plain ^ c);
        c = cipher;
    }
    return c;
}

Block CfbEncrypt(const PArray& P, const SBoxes& S, char* bytes, qsizetype blocks, Block c)
{
    for (qsizetype i = 0; i < blocks; ++i) {
        char* at = bytes + i * BlockSize;
        c = Encrypted(P, S, c) ^ LoadBlock(at);
        StoreBlock(at, c);
    }
    return c;
}

// The keystream of each block is the encryption of the previous ciphertext, all known in
// advance: several blocks at a time.
Block CfbDecrypt(const PArray& P, const SBoxes& S, char* bytes, qsizetype blocks, Block c)
{
    qsizetype i = 0;
    for (; i + Lanes <= blocks; i += Lanes) {
        char* at = bytes + i * BlockSize;
        Block cipher[Lanes];
        Block stream[Lanes];
        stream[0] = c;
        for (int b = 0; b < Lanes; ++b) {
            cipher[b] = LoadBlock(at + b * BlockSize);
            if (b + 1 < Lanes) {
                stream[b + 1] = cipher[b];
            }
        }
        EncryptBlocks<Lanes>(P, S, stream);
        for (int b = 0; b < Lanes; ++b) {
            StoreBlock(at + b * BlockSize, cipher[b] ^ stream[b]);
        }
        c = cipher[Lanes - 1];
    }
    for (; i < blocks; ++i) {
        char* at = bytes + i * BlockSize;
        const Block cipher = LoadBlock(at);
        StoreBlock(at, cipher ^ Encrypted(P, S, c));
        c = cipher;
    }
    return c;
}

// IV is a public member; read it as 8 bytes whatever its size, missing bytes as zero.
Block LoadIV(const QByteArray& iv)
{
    char bytes[BlockSize] = {};
    std::memcpy(bytes, iv.constData(), std::min(iv.size(), BlockSize));
    return LoadBlock(bytes);
}

void StoreIV(QByteArray& iv, Block c)
{
    iv.resize(BlockSize);
    StoreBlock(iv.data(), c);
}

QString WithoutLineBreaks(const QString& text)
{
    QString result = text;
    result.remove(QLatin1Char('\r'));
    result.remove(QLatin1Char('\n'));
    return result;
}

} // namespace

Blowfish::Blowfish() : Randomizer(QRandomGenerator::system())
{
    BlowfishHelper::InitializeIfNeeded();
    try {
        IV = QByteArray(BlockSize, '\0');
        RndIV = QByteArray(BlockSize, '\0');
    } catch (const std::bad_alloc&) {
        throw RuntimeException(InsufficientMemoryMessage());
    }
    InitRandomIV();
}

void Blowfish::Key(const QByteArray& key)
{
    // Checked first, so that a rejected key leaves the previous tables intact.
    if (key.isEmpty()) {
        throw RuntimeException(EmptyKeyMessage());
    }
    UpdateRandomIV();
    S = BlowfishHelper::ORIG_S;
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.constData());
    const qsizetype length = key.size();
    qsizetype j = 0;
    for (std::size_t i = 0; i < P.size(); ++i) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k) {
            word = (word << 8) | bytes[j];
            if (++j == length) {
                j = 0;
            }
        }
        P[i] = BlowfishHelper::ORIG_P[i] ^ word;
    }
    ExpandKey(P, S);
}

void Blowfish::EncryptLong(std::uint32_t& L, std::uint32_t& R) const
{
    Block block{L, R};
    EncryptBlocks<1>(P, S, &block);
    L = block.L;
    R = block.R;
}

void Blowfish::DecryptLong(std::uint32_t& L, std::uint32_t& R) const
{
    Block block{L, R};
    DecryptBlocks<1>(P, S, &block);
    L = block.L;
    R = block.R;
}

void Blowfish::Encrypt(QByteArray& data)
{
    if (Mode < ModeECB || Mode > ModeCFB) {
        throw RuntimeException(UnknownModeMessage());
    }
    if (RandomIV) {
        UpdateRandomIV();
    }
    const qsizetype remainder = data.size() % BlockSize;
    if (remainder != 0) {
        const qsizetype padding = BlockSize - remainder;
        data.append(padding, char(padding));
    }
    const qsizetype blocks = data.size() / BlockSize;
    if (Mode == ModeECB) {
        ProcessEcb<false>(P, S, data.data(), blocks);
        return;
    }
    if (RandomIV) {
        IV = RndIV;
    }
    const Block start = LoadIV(IV);
    const Block last = Mode == ModeCBC ? CbcEncrypt(P, S, data.data(), blocks, start)
                                       : CfbEncrypt(P, S, data.data(), blocks, start);
    StoreIV(IV, last);
    if (RandomIV) {
        data.append(RndIV);
        InitRandomIV();
    }
}

void Blowfish::Decrypt(QByteArray& data)
{
    if (data.size() % BlockSize != 0) {
        throw RuntimeException(NotMultipleOf8BytesMessage());
    }
    if (Mode == ModeECB) {
        ProcessEcb<true>(P, S, data.data(), data.size() / BlockSize);
    } else {
        // With nothing appended there is no IV to take: the result is empty and IV stays.
        if (RandomIV && !data.isEmpty()) {
            IV = data.last(BlockSize);
            data.chop(BlockSize);
        }
        const qsizetype blocks = data.size() / BlockSize;
        const Block start = LoadIV(IV);
        const Block last = Mode == ModeCBC ? CbcDecrypt(P, S, data.data(), blocks, start)
                                           : CfbDecrypt(P, S, data.data(), blocks, start);
        StoreIV(IV, last);
    }
    if (!data.isEmpty()) {
        const auto padding = static_cast<unsigned char>(data.back());
        if (padding >= 1 && padding <= 7) {
            data.chop(padding);
        }
    }
}

void Blowfish::ResetIV()
{
    IV.fill('\0', BlockSize);
    InitRandomIV();
}

void Blowfish::SetIVHex(const QString& value)
{
    if (value.size() != 2 * BlockSize) {
        throw RuntimeException(QStringLiteral(
            "Blowfish SetIV(value) requires the value to be 16 hexadecimal characters."));
    }
    const QString digits = ascii::upper(value);
    IV.resize(BlockSize);
    for (qsizetype i = 0; i < BlockSize; ++i) {
        IV[i] = char(HexToByte(QStringView(digits).mid(2 * i, 2)));
    }
    RandomIV = false;
}

QString Blowfish::GetIVHex() const
{
    return BlockToHex(IV, 76);
}

QString Blowfish::BlockToHex(const QByteArray& data, int lineLength) const
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(data.size() * 2 + (lineLength > 0 ? data.size() * 2 / lineLength : 0));
    qsizetype count = 0;
    for (const char byte : data) {
        const auto value = static_cast<unsigned char>(byte);
        text += QLatin1Char(Digits[value >> 4]);
        text += QLatin1Char(Digits[value & 0x0F]);
        count += 2;
        if (lineLength > 0 && count % lineLength == 0) {
            text += EndOfLine;
        }
    }
    return text;
}

QString Blowfish::EncryptToHex(QByteArray& data, int lineLength)
{
    Encrypt(data);
    return BlockToHex(data, lineLength);
}

QByteArray Blowfish::DecryptFromHex(const QString& text)
{
    const QString digits = WithoutLineBreaks(text);
    if (digits.size() % (2 * BlockSize) != 0) {
        throw RuntimeException(QStringLiteral(
            "The input should be a multiple of 16 characters! The data has been corrupted!"));
    }
    QByteArray buffer;
    try {
        buffer.resize(digits.size() / 2);
    } catch (const std::bad_alloc&) {
        throw RuntimeException(InsufficientMemoryMessage());
    }
    for (qsizetype i = 0; i < buffer.size(); ++i) {
        buffer[i] = char(HexToByte(QStringView(digits).mid(2 * i, 2)));
    }
    Decrypt(buffer);
    return buffer;
}

QString Blowfish::EncryptToBase64(QByteArray& data, int lineLength)
{
    Encrypt(data);
    QString encoded = QString::fromLatin1(data.toBase64());
    if (lineLength <= 0 || encoded.size() <= lineLength) {
        return encoded;
    }
    QString text;
    text.reserve(encoded.size() + encoded.size() / lineLength);
    for (qsizetype at = 0; at < encoded.size(); at += lineLength) {
        if (at > 0) {
            text += EndOfLine;
        }
        text += QStringView(encoded).mid(at, lineLength);
    }
    return text;
}

QByteArray Blowfish::DecryptFromBase64(const QString& text)
{
    const QString encoded = WithoutLineBreaks(text);
    if (encoded.size() % 4 != 0) {
        throw RuntimeException(QStringLiteral(
            "The input should be a multiple of 4 characters! The data has been corrupted!"));
    }
    QByteArray buffer = QByteArray::fromBase64(encoded.toLatin1());
    Decrypt(buffer);
    return buffer;
}

quint8 Blowfish::HexToByte(QStringView value)
{
    if (value.size() != 2) {
        throw RuntimeException(QStringLiteral(
            "Blowfish HexToByte(value) requires the value to be 2 hexadecimal characters."));
    }
    const auto digit = [](QChar c) -> int {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            return c.unicode() - '0';
        }
        if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) {
            return c.unicode() - 'A' + 10;
        }
        throw RuntimeException(
            QStringLiteral("Blowfish HexToByte(value) received a non-hexadecimal character: ") + c);
    };
    const int high = digit(value[0]);
    return quint8(16 * high + digit(value[1]));
}

void Blowfish::UpdateRandomIV()
{
    RndIV[RndIVOffset] = char(Randomizer->bounded(256));
    RndIVOffset = int(Randomizer->bounded(8));
}

void Blowfish::InitRandomIV()
{
    using Clock = std::chrono::steady_clock;
    const auto microseconds = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   Clock::now().time_since_epoch())
            .count();
    };
    char scratch[8];
    StoreBigEndian<quint64>(scratch, quint64(microseconds()));
    const QByteArray digest = QCryptographicHash::hash(QByteArray::number(qint64(microseconds())),
                                                       QCryptographicHash::Md5);

    RndIV.resize(BlockSize);
    char* rnd = RndIV.data();
    StoreBigEndian<quint64>(rnd, std::bit_cast<quint64>(Randomizer->generateDouble()));
    StoreBigEndian<quint32>(rnd + 1,
                            LoadBigEndian<quint32>(rnd + 2) ^ LoadBigEndian<quint32>(scratch));
    StoreBigEndian<quint32>(rnd, LoadBigEndian<quint32>(rnd) ^ LoadBigEndian<quint32>(rnd + 4));
    for (int i = 0; i < 8; ++i) {
        rnd[i] = char(rnd[i] ^ digest[i] ^ digest[i + 8]);
    }
    RndIVOffset = int(Randomizer->bounded(8));
    UpdateRandomIV();
    UpdateRandomIV();
}

bool Blowfish::UnitTest()
{
    // The reference implementation's own check.
    Key(QByteArrayLiteral("TESTKEY"));
    std::uint32_t L = 1;
    std::uint32_t R = 2;
    EncryptLong(L, R);
    if (L != 0xDF333FD2 || R != 0x30A71BB4) {
        return false;
    }
    DecryptLong(L, R);
    if (L != 1 || R != 2) {
        return false;
    }

    // A buffer of four equal blocks: each must be the single-block encryption.
    const QByteArray group = QByteArrayLiteral("BLOWFSH ");
    const QByteArray text = group.repeated(4);
    QByteArray buffer = text;
    Encrypt(buffer);
    std::uint32_t groupL = LoadBigEndian<std::uint32_t>(group.constData());
    std::uint32_t groupR = LoadBigEndian<std::uint32_t>(group.constData() + 4);
    EncryptLong(groupL, groupR);
    if (buffer.size() != text.size()) {
        return false;
    }
    for (qsizetype at = 0; at < buffer.size(); at += BlockSize) {
        if (LoadBigEndian<std::uint32_t>(buffer.constData() + at) != groupL ||
            LoadBigEndian<std::uint32_t>(buffer.constData() + at + 4) != groupR) {
            return false;
        }
    }
    Decrypt(buffer);
    if (buffer != text) {
        return false;
    }

    // Published text-key vectors.
    Key(QByteArrayLiteral("abcdefghijklmnopqrstuvwxyz"));
    buffer = QByteArrayLiteral("BLOWFISH");
    Encrypt(buffer);
    if (buffer.size() != BlockSize ||
        LoadBigEndian<std::uint32_t>(buffer.constData()) != 0x324ED0FE ||
        LoadBigEndian<std::uint32_t>(buffer.constData() + 4) != 0xF413A203) {
        return false;
    }
    Decrypt(buffer);
    if (buffer != QByteArrayLiteral("BLOWFISH")) {
        return false;
    }

    Key(QByteArrayLiteral("Who is John Galt?"));
    buffer.resize(BlockSize);
    StoreBigEndian<std::uint32_t>(buffer.data(), 0xFEDCBA98);
    StoreBigEndian<std::uint32_t>(buffer.data() + 4, 0x76543210);
    Encrypt(buffer);
    return buffer.size() == BlockSize &&
           LoadBigEndian<std::uint32_t>(buffer.constData()) == 0xCC91732B &&
           LoadBigEndian<std::uint32_t>(buffer.constData() + 4) == 0x8022F684;
}

} // namespace tq
