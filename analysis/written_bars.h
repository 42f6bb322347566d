// Finding what function 1's stroke pass wrote into its output: every bar it
// does not write holds +0, so any other bit pattern (-0 and negative values
// included) is an endpoint. The bars are tested a block at a time into a bit
// mask, and only the endpoints are visited.
#pragma once

#include <cstdint>

#include "common/bits.h"
#include "common/block_mask.h"
#include "common/select.h"
#include "common/simd.h"
#include "strokes/stroke_machine.h"
#include "strokeseg/analysis.h"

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

// Calls add(bar, value) for every endpoint that the pass wrote into
// written, in bar order.
template <typename Add>
inline void ForEachWrittenEndpoint(int32_t bars, const float* written, const Add& add) {
    for (int32_t block = 0; block < bars; block += kWrittenBlock) {
        const int32_t count = bars - block < kWrittenBlock ? bars - block : kWrittenBlock;
        for (uint32_t bits = WrittenOf(written + block, count); bits != 0; bits &= bits - 1) {
            const int32_t bar = block + LowestSetBit(bits);
            add(bar, written[bar]);
        }
    }
}

// The kinds of the endpoints that the pass made final, listed in bar order:
// they alternate, the last of them opposite to the last endpoint of the
// machine after the pass. False where the machine has none though there are
// final endpoints (a final endpoint needs a later one; the pass cannot leave
// this).
inline bool PutFinalKinds(const StrokeMachine& end, strokeseg_point* points, size_t count) {
    int32_t kind = end.choice.last.kind;
    if (kind == FractalNone) return count == 0;
    for (size_t i = count; i-- > 0;) {
        kind = kind == FractalTop ? FractalBottom : FractalTop;
        points[i].kind = kind;
    }
    return true;
}

}  // namespace strokeseg::analysis
