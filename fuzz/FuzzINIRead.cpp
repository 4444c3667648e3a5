// libFuzzer target for the settings read path: ReadRecord on arbitrary file bytes, plain,
// encrypted as they are, or first encrypted under the settings key so that the record
// parser sees the bytes after a real decryption. The first input byte picks the way.
// A read must never crash; a read that takes nothing must leave INIOption empty, and the
// entries and options of a record taken go through the same readers a restore uses.
#include "cipher/Blowfish.h"
#include "settings/INIrecord.h"
#include "settings/Numbers.h"
#include "settings/RecordText.h"
#include "settings/SettingsKey.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir* folder;
QString path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    folder = new QTemporaryDir;
    path = folder->filePath(QStringLiteral("form.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int way = data[0] % 3;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    tq::INIrecord ini;
    if (way == 2) {
        tq::Blowfish cipher;
        cipher.Key(ini.qCK.toUtf8());
        cipher.SetIVHex(QStringLiteral(TQ_SETTINGS_IV));
        cipher.Mode = tq::Blowfish::ModeCBC;
        cipher.Encrypt(bytes);
    }
    // A new file each time: rewriting a truncated one makes ext4 flush it on close.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();

    ini.isCrypted = way != 0;
    const auto entries = ini.ReadRecord(QStringLiteral("form"), path);
    if (!entries) {
        if (!ini.INIOption.isEmpty())
            std::abort();
        return 0;
    }
    for (const tq::INIentry& entry : *entries) {
        if (!entry.value)
            continue;
        if (auto number = tq::parseNumber(*entry.value))
            tq::clampToInt32(*number);
        tq::fromBase64(*entry.value);
    }
    for (const char* name : {"w", "s", "c", "b", ""})
        ini.INIoptionIN(ini.INIOption, QString::fromLatin1(name));
    return 0;
}
