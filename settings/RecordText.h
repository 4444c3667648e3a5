#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tq {

// Text rules of the settings record shared by the record itself (INIrecord) and the
// control states it carries (INIclass). Names and words compare ignoring ASCII letter case
// only (cipher/AsciiCase.h).

inline const QString recordSeparator = QStringLiteral("-->");
inline const QString fieldSeparator = QStringLiteral("|");
inline const QString entrySeparator = QStringLiteral("#");
inline const QString nameSeparator = QStringLiteral(":");
inline const QString tagSeparator = QStringLiteral(";;");

// Texts (option strings, label and field contents) travel as the Base64 of their UTF-8.
inline QString toBase64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Empty optional for text that is not strict Base64.
inline std::optional<QString> fromBase64(const QString& text)
{
    // Letters outside Latin-1 become "?", which is no Base64 letter either.
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return QString::fromUtf8(*decoded);
}

// Booleans are "1" and "0"; only "1" reads as true.
inline QString boolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

inline bool isOne(const QString& text)
{
    return text == QLatin1String("1");
}

} // namespace tq
