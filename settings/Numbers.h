#pragma once

#include <QString>

#include <cmath>
#include <limits>
#include <optional>

namespace tq {

// Number reading shared by the settings store and Variant.

// The C-locale decimal number the text spells; empty for text that is not one.
inline std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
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
