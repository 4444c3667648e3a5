#pragma once

#include <QtEndian>

namespace tq {

// The cipher's one byte-order conversion: blocks, IVs and the random-IV words are all
// read and written with the first byte most significant.
template <typename T> inline T LoadBigEndian(const void* bytes)
{
    return qFromBigEndian<T>(bytes);
}

template <typename T> inline void StoreBigEndian(void* bytes, T value)
{
    qToBigEndian<T>(value, bytes);
}

} // namespace tq
