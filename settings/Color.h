#pragma once

#include <QtGlobal>

namespace tq {

// Layer: settings record (tq_settings_core, Qt Core only).
// A 24-bit RGB colour: red in bits 16-23, green in 8-15, blue in 0-7.
class Color
{
public:
    constexpr Color() = default;
    // From a 0xRRGGBB value; bits above the 24 colour bits are dropped.
    constexpr explicit Color(quint32 bits) : rgb(bits & 0xFFFFFFu) {}
    // Each component is clamped to 0..255.
    constexpr Color(int red, int green, int blue)
        : rgb(quint32(clampComponent(red)) << 16 | quint32(clampComponent(green)) << 8 |
              quint32(clampComponent(blue)))
    {
    }

    constexpr int Red() const { return int(rgb >> 16 & 0xFF); }
    constexpr int Green() const { return int(rgb >> 8 & 0xFF); }
    constexpr int Blue() const { return int(rgb & 0xFF); }
    constexpr quint32 Rgb() const { return rgb; }

    friend constexpr bool operator==(Color a, Color b) = default;

private:
    static constexpr int clampComponent(int value)
    {
        return value < 0 ? 0 : value > 255 ? 255 : value;
    }

    quint32 rgb = 0;
};

} // namespace tq
