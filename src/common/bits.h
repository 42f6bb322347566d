// Bit scans for loops that visit only the set bits of a block mask.
#pragma once

#include <cstdint>

// Index of the lowest set bit; bits must not be 0.
inline int32_t LowestSetBit(uint32_t bits) { return __builtin_ctz(bits); }
