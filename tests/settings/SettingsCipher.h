#pragma once

// The settings cipher set up independently of the store, for comparing bytes. The test
// target links tq_settings_key.

#include "cipher/Blowfish.h"
#include "settings/SettingsKey.h"

#include <QByteArray>
#include <QString>

namespace tq {

inline QByteArray encryptUnderSettingsKey(QByteArray data, const QString& key)
{
    Blowfish cipher;
    cipher.Key(key.toUtf8());
    cipher.SetIVHex(QStringLiteral(TQ_SETTINGS_IV));
    cipher.Mode = Blowfish::ModeCBC;
    cipher.Encrypt(data);
    return data;
}

} // namespace tq
