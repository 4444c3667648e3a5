#!/usr/bin/env python3
"""Writes cipher/BlowfishTables.h: Blowfish's 1,042 initial words, the hexadecimal
digits of pi's fractional part cut into 32-bit words (18 for P, then 4 x 256 for S).

Pure integer arithmetic (Machin's formula), so the digits are exact:
    pi = 16 arctan(1/5) - 4 arctan(1/239)
"""
import sys

WORDS = 18 + 4 * 256
BITS = WORDS * 32
GUARD = 64


def arctan_inv(x, one):
    """arctan(1/x) scaled by `one`, by its alternating series."""
    total = term = one // x
    x2 = x * x
    n, sign = 3, -1
    while term:
        term //= x2
        total += sign * (term // n)
        n += 2
        sign = -sign
    return total


def pi_fraction_words():
    one = 1 << (BITS + GUARD)
    pi = 16 * arctan_inv(5, one) - 4 * arctan_inv(239, one)
    frac = (pi >> GUARD) - (3 << BITS)
    return [(frac >> (BITS - 32 * (i + 1))) & 0xFFFFFFFF for i in range(WORDS)]


def rows(words, indent):
    return "\n".join(indent + ", ".join(f"0x{w:08X}" for w in words[i:i + 4]) + ","
                     for i in range(0, len(words), 4))


def main():
    w = pi_fraction_words()
    p, s = w[:18], w[18:]
    assert p[:2] == [0x243F6A88, 0x85A308D3] and p[-2:] == [0x9216D5D9, 0x8979FB1B]
    assert s[:2] == [0xD1310BA6, 0x98DFB5AC] and s[-2:] == [0x578FDFE3, 0x3AC372E6]
    boxes = "\n".join("    {{\n" + rows(s[b * 256:(b + 1) * 256], "        ") + "\n    }},"
                      for b in range(4))
    out = f"""#pragma once

// Blowfish's initial P-array and S-boxes: the hexadecimal digits of pi's fractional
// part in 32-bit words. Written by tools/blowfish_pi_tables.py; do not edit by hand.

#include <array>
#include <cstdint>

namespace tq::BlowfishTables {{

// clang-format off
inline constexpr std::array<std::uint32_t, 18> InitialP = {{
{rows(p, "    ")}
}};

inline constexpr std::array<std::array<std::uint32_t, 256>, 4> InitialS = {{{{
{boxes}
}}}};
// clang-format on

}} // namespace tq::BlowfishTables
"""
    sys.stdout.write(out)


if __name__ == "__main__":
    main()
