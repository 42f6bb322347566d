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

}  // namespace strokeseg
