#pragma once

#include "settings/Color.h"

#include <QString>

#include <variant>

namespace tq {

// Layer: settings record (tq_settings_core, Qt Core only).
// A dynamically typed value for the typed settings options. It is empty, or holds a 32-bit
// integer, a single, a double, a string, a Boolean or a colour; a 64-bit integer can be held
// too (explicitly only), as an example of a kind the settings store does not write.
//
// The conversions never fail: an empty value gives 0, false, the empty text or black, and
// a value of another kind is converted as far as it sensibly goes (numbers truncate toward
// zero and clamp to the 32-bit range; text reads as the decimal number it starts with,
// settings/Numbers.h's leadingNumber).
class Variant
{
public:
    enum class Kind
    {
        Empty,
        Int32,
        Single,
        Double,
        String,
        Boolean,
        Color,
        Int64,
    };

    Variant() = default;
    Variant(qint32 v) : value(v) {}
    Variant(float v) : value(v) {}
    Variant(double v) : value(v) {}
    Variant(const QString& v) : value(v) {}
    // Keeps a string literal from turning into a Boolean through the pointer conversion.
    Variant(const char* utf8) : value(QString::fromUtf8(utf8)) {}
    Variant(bool v) : value(v) {}
    Variant(tq::Color v) : value(v) {}
    explicit Variant(qint64 v) : value(v) {}

    Kind kind() const { return Kind(value.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }

    qint32 toInt32() const;
    double toDouble() const;
    bool toBool() const;
    // Numbers give their shortest decimal text that reads back to the same value.
    QString toString() const;
    tq::Color toColor() const;

    friend bool operator==(const Variant& a, const Variant& b) { return a.value == b.value; }

private:
    // The order of the alternatives is the order of Kind.
    std::variant<std::monostate, qint32, float, double, QString, bool, tq::Color, qint64> value;
};

} // namespace tq
