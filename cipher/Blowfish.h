#pragma once

#include "cipher/BlowfishHelper.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

class QRandomGenerator;

namespace tq {

// Layer: cipher (tq_cipher, Qt Core only); used by the settings record.
// The Blowfish block cipher with its buffer operations: ECB (ModeECB), CBC (ModeCBC) and
// CFB with 64-bit feedback (ModeCFB), a fixed or per-message random IV, padding of the last
// block with n bytes of value n, and hexadecimal and Base64 text forms. Errors are raised
// as RuntimeException.
//
// Usage: construct, assign Key, set Mode (and RandomIV, and the IV with SetIVHex or
// ResetIV for a chained mode), then Encrypt or Decrypt. In chained modes the object carries
// the chain across calls: IV holds the last chaining value afterwards.
class Blowfish
{
public:
    // The values of Mode.
    static constexpr int ModeECB = 0;
    static constexpr int ModeCBC = 1;
    static constexpr int ModeCFB = 2;

    Blowfish();

    // Runs the key schedule. Only the first 72 key bytes take part; an empty key raises.
    void Key(const QByteArray& key);

    // Pads and encrypts the buffer in place; with RandomIV in a chained mode the IV used
    // is appended. Raises before touching anything when Mode is none of the three.
    void Encrypt(QByteArray& data);
    // Decrypts in place and removes the padding. Any Mode other than ModeECB and ModeCBC
    // decrypts as CFB.
    // Raises before touching anything when the length is not a multiple of 8.
    void Decrypt(QByteArray& data);

    void ResetIV();
    void SetIVHex(const QString& value);
    QString GetIVHex() const;
    QString BlockToHex(const QByteArray& data, int lineLength) const;
    QString EncryptToHex(QByteArray& data, int lineLength);
    QByteArray DecryptFromHex(const QString& text);
    QString EncryptToBase64(QByteArray& data, int lineLength);
    QByteArray DecryptFromBase64(const QString& text);

    // Known-answer self-test on this object: replaces the key and expects ModeECB.
    // Nothing in the program runs it; it is public so that tests can.
    bool UnitTest();

    BlowfishHelper::PArray P{};
    BlowfishHelper::SBoxes S{};

    QByteArray IV;
    int Mode = 0;
    bool RandomIV = false;

private:
    void EncryptLong(std::uint32_t& L, std::uint32_t& R) const;
    void DecryptLong(std::uint32_t& L, std::uint32_t& R) const;

    static quint8 HexToByte(QStringView value);

    void UpdateRandomIV();
    void InitRandomIV();

    QByteArray RndIV;
    QRandomGenerator* Randomizer;
    int RndIVOffset = 0;
};

} // namespace tq
