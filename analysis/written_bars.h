// Finding what function 1's stroke pass wrote into its output: every bar it
// does not write holds +0, so any other bit pattern (-0 and negative values
// included) is an endpoint. The bars are tested a block at a time into a bit
// mask, and only the endpoints are visited.
#pragma once

#include <cstdint>

#include "common/block_mask.h"
#include "common/select.h"
#include "common/simd.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace strokeseg::analysis {

constexpr int32_t kWrittenBlock = kBarBlock;

struct WrittenTest {
    static bool Holds(float value) { return BitsOf(value) != 0; }
#if defined(STROKESEG_HAS_SSE2)
    static uint32_t Holds4(const float* bars) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bars));
        const __m128i plusZero = _mm_cmpeq_epi32(bits, _mm_setzero_si128());
        return ~static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(plusZero))) & 0xfu;
    }
#endif
};

// Bit i tells that bars[i] holds anything but +0, for the first count bars
// (1 to a block).
inline uint32_t WrittenOf(const float* bars, int32_t count) {
    return BlockMask<WrittenTest>(bars, count);
}

// Whether any of the values is +0 (bit for bit; -0 is not).
inline bool HoldsPlusZero(int32_t count, const float* values) {
    int32_t i = 0;
#if defined(STROKESEG_HAS_SSE2)
    const __m128i zero = _mm_setzero_si128();
    __m128i found = zero;
    for (; i + 4 <= count; i += 4) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        found = _mm_or_si128(found, _mm_cmpeq_epi32(bits, zero));
    }
    if (_mm_movemask_epi8(found) != 0) return true;
#endif
    uint32_t plusZero = 0;
    for (; i < count; ++i) plusZero |= static_cast<uint32_t>(BitsOf(values[i]) == 0);
    return plusZero != 0;
}

}  // namespace strokeseg::analysis
