#pragma once

// The plain record of a settings file, for tests that read what the application saved. The
// test target links the settings key header:
//
//     target_link_libraries(TestX PRIVATE tq_settings_key)

#include <QByteArray>
#include <QString>

#include "cipher/Blowfish.h"
#include "settings/SettingsKey.h"
#include "TestFiles.h"

namespace tq::test {

// Encrypted settings bytes, decrypted.
inline QByteArray decryptedRecord(QByteArray bytes)
{
    Blowfish cipher;
    cipher.Key(QByteArrayLiteral(TQ_SETTINGS_KEY));
    cipher.RandomIV = false;
    cipher.SetIVHex(QStringLiteral(TQ_SETTINGS_IV));
    cipher.Mode = Blowfish::ModeCBC;
    cipher.Decrypt(bytes);
    return bytes;
}

} // namespace tq::test
