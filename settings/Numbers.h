#pragma once

#include <QString>
#include <QStringView>

#include <cmath>
#include <limits>
#include <optional>

namespace tq {

// Reading numbers from text, two ways.
//
// parseNumber is strict: the settings record reads back the numbers it wrote (their shortest
// decimal text, exponents, "inf" and "nan" included), and a value that is not wholly a number
// is no value, so that the window takes its default rather than a wrong number.
//
// leadingNumber is the lenient decimal conversion of everything else: the number a text
// starts with, 0 when it starts with none. Variant reads text with it; it is also the reader
// for the encoder's clock fields and the system's version numbers (header only, Qt Core, so
// that any layer can include it).

// The C-locale decimal number the text spells; empty for text that is not one.
inline std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The longest decimal number at the start of the text, after white space: a sign, ASCII
// digits, a point and more digits ("12.5 kB" reads 12.5, "1110-1" 1110, " -3" -3, ".5" 0.5),
// no exponent ("1e5" reads 1). 0 when the text starts with no digit ("N/A", "-", "").
inline double leadingNumber(QStringView text)
{
    const auto isDigit = [&](qsizetype i) {
        return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
    };
    text = text.trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    const qsizetype integerStart = end;
    while (isDigit(end))
        ++end;
    bool digits = end > integerStart;
    if (end < text.size() && text[end] == u'.' && (digits || isDigit(end + 1))) {
        ++end;
        while (isDigit(end)) {
            ++end;
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    bool ok = false;
    const double value = text.first(end).toDouble(&ok);
    return ok ? value : 0.0;
}

// Truncates toward zero, clamped to the 32-bit range; NaN gives nothing.
inline std::optional<qint32> clampToInt32(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(value);
}

} // namespace tq
