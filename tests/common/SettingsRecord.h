#pragma once

// The plain record of a settings file, for tests that read what the application saved. The
// test target needs the settings key and IV as compile definitions:
//
//     target_compile_definitions(TestX PRIVATE "TQ_SETTINGS_KEY=\"${TQ_SETTINGS_KEY}\""
//                                              "TQ_SETTINGS_IV=\"${TQ_SETTINGS_IV}\"")

#include <QByteArray>
#include <QString>

#include "cipher/Blowfish.h"
#include "TestFiles.h"

#if !defined(TQ_SETTINGS_KEY) || !defined(TQ_SETTINGS_IV)
#error "SettingsRecord.h needs TQ_SETTINGS_KEY and TQ_SETTINGS_IV"
#endif

namespace tq::test {

// Encrypted settings bytes, decrypted.
inline QByteArray decryptedRecord(QByteArray bytes)
{
    Blowfish cipher;
    cipher.Key(QByteArrayLiteral(TQ_SETTINGS_KEY));
    cipher.RandomIV = false;
    cipher.SetIVHex(QStringLiteral(TQ_SETTINGS_IV));
    cipher.Mode = 1;
    cipher.Decrypt(bytes);
    return bytes;
}

} // namespace tq::test
