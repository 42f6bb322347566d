// Bars tested a block at a time into a bit mask without a branch, so that a
// loop visits only the bars found (the set bits). For tests that follow the
// prices, such as "is a mark", a branch per bar would be mispredicted at
// nearly every bar found.
#pragma once

#include <cstdint>

#include "common/simd.h"

namespace strokeseg {

constexpr int32_t kBarBlock = 32;

// Bit i tells that Test holds for bars[i], for the first count bars (1 to a
// block). Test::Holds(value) tests one bar; where the target has SSE2,
// Test::Holds4(bars) gives the bits of four bars from one vector compare.
template <typename Test>
inline uint32_t BlockMask(const float* bars, int32_t count) {
#if defined(STROKESEG_HAS_SSE2)
    if (count == kBarBlock) {
        uint32_t found = 0;
        for (int32_t i = 0; i < kBarBlock; i += 4) found |= Test::Holds4(bars + i) << i;
        return found;
    }
#endif
    // Shifted in from the top, then down to bar i at bit i.
    uint32_t found = 0;
    for (int32_t i = 0; i < count; ++i) {
        found = found >> 1 | static_cast<uint32_t>(Test::Holds(bars[i])) << 31;
    }
    return found >> (kBarBlock - count);
}

}  // namespace strokeseg
