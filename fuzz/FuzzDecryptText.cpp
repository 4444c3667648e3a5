// libFuzzer target for the cipher's text forms: DecryptFromHex and DecryptFromBase64 on
// arbitrary text, in each mode, with and without a random IV. The first input byte picks
// the operation and the set-up. Any failure must come as RuntimeException.
#include "cipher/Blowfish.h"
#include "cipher/RuntimeException.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static tq::Blowfish* cipher = [] {
        auto* c = new tq::Blowfish;
        c->Key(QByteArrayLiteral("Fuzz(1)+Key(2)"));
        return c;
    }();
    const std::uint8_t how = data[0];
    const QByteArray raw(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = (how & 8) ? QString::fromUtf8(raw) : QString::fromLatin1(raw);

    cipher->SetIVHex(QStringLiteral("0123456789ABCDEF"));
    cipher->Mode = how % 3;
    cipher->RandomIV = (how & 4) != 0;
    try {
        const QByteArray plain =
            (how & 16) ? cipher->DecryptFromBase64(text) : cipher->DecryptFromHex(text);
        if ((how & 16) == 0 && plain.size() > text.size() / 2)
            std::abort();
    } catch (const tq::RuntimeException& error) {
        if (error.Message().isEmpty())
            std::abort();
    }
    return 0;
}
