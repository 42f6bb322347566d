// Bit scans for loops that visit only the set bits of a block mask.
#pragma once

#include <cstdint>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace strokeseg {

// Index of the lowest set bit; bits must not be 0.
inline int32_t LowestSetBit(uint32_t bits) {
#if defined(_MSC_VER)
    unsigned long index = 0;
    _BitScanForward(&index, bits);
    return static_cast<int32_t>(index);
#else
    return __builtin_ctz(bits);
#endif
}

// The number of set bits.
inline int32_t PopCount(uint32_t bits) {
#if defined(_MSC_VER)
    bits = bits - ((bits >> 1) & 0x55555555u);
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    return static_cast<int32_t>((((bits + (bits >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
#else
    return __builtin_popcount(bits);
#endif
}

// Index of the lowest set bit of 64; bits must not be 0.
inline int32_t LowestSetBit64(uint64_t bits) {
#if defined(_MSC_VER)
    const uint32_t low = static_cast<uint32_t>(bits);
    return low != 0 ? LowestSetBit(low) : 32 + LowestSetBit(static_cast<uint32_t>(bits >> 32));
#else
    return __builtin_ctzll(bits);
#endif
}

}  // namespace strokeseg
