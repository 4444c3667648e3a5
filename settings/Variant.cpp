#include "settings/Variant.h"

#include "cipher/AsciiCase.h"
#include "settings/Numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tq {

namespace {

template <typename... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// clang 14 does not deduce aggregate template arguments by itself.
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Shortest text that parses back to the same value ("nan" and "inf" spelled so).
template <typename Real> QString shortestDecimal(Real value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
}

// Text reads as the number it starts with, 0 when none.
double parseDecimal(const QString& text)
{
    return leadingNumber(text);
}

// NaN reads as 0.
qint32 truncateToInt32(double value)
{
    return clampToInt32(value).value_or(0);
}

} // namespace

qint32 Variant::toInt32() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return qint32(0); },
                          [](qint32 v) { return v; },
                          [](float v) { return truncateToInt32(v); },
                          [](double v) { return truncateToInt32(v); },
                          [](const QString& v) { return truncateToInt32(parseDecimal(v)); },
                          [](bool v) { return qint32(v ? 1 : 0); },
                          [](tq::Color v) { return qint32(v.Rgb()); },
                          [](qint64 v) { return truncateToInt32(double(v)); },
                      },
                      value);
}

double Variant::toDouble() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return 0.0; },
                          [](qint32 v) { return double(v); },
                          [](float v) { return double(v); },
                          [](double v) { return v; },
                          [](const QString& v) { return parseDecimal(v); },
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](tq::Color v) { return double(v.Rgb()); },
                          [](qint64 v) { return double(v); },
                      },
                      value);
}

bool Variant::toBool() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return false; },
                          [](qint32 v) { return v != 0; },
                          [](float v) { return v != 0.0f; },
                          [](double v) { return v != 0.0; },
                          [](const QString& v) {
                              return ascii::equal(v.trimmed(), u"true") || parseDecimal(v) != 0.0;
                          },
                          [](bool v) { return v; },
                          [](tq::Color v) { return v.Rgb() != 0; },
                          [](qint64 v) { return v != 0; },
                      },
                      value);
}

QString Variant::toString() const
{
    return std::visit(
        Overloaded{
            [](std::monostate) { return QString(); },
            [](qint32 v) { return QString::number(v); },
            [](float v) { return shortestDecimal(v); },
            [](double v) { return shortestDecimal(v); },
            [](const QString& v) { return v; },
            [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); },
            [](tq::Color v) { return QStringLiteral("#%1").arg(v.Rgb(), 6, 16, QLatin1Char('0')); },
            [](qint64 v) { return QString::number(v); },
        },
        value);
}

tq::Color Variant::toColor() const
{
    if (const auto* colour = std::get_if<tq::Color>(&value))
        return *colour;
    if (const auto* number = std::get_if<qint32>(&value))
        return tq::Color(quint32(*number));
    if (const auto* number = std::get_if<qint64>(&value))
        return tq::Color(quint32(*number));
    return tq::Color();
}

} // namespace tq
