// The endpoints that the lanes of a round found, read back lane by lane: for
// a lane whose chunk holds, every step of the chunk at which its last
// endpoint changed, in order, with the endpoint it changed to and whether
// the step made the one before it final. Outputs of the pass that follow the
// endpoints rather than write a series read the round through this, and the
// layout of LaneScratch stays the core's own.
#pragma once

#include <cstdint>

#include "common/bits.h"
#include "common/simd.h"
#include "strokes/stroke_lanes.h"
#include "strokes/stroke_machine.h"
#include "strokes/stroke_pass.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace strokeseg {

class LaneEndpointChanges {
  public:
    // Reads which lanes' last endpoint changed at each step of the round's
    // chunks but the last: bit k of changed_[t] for lane k, where the bar
    // before step t + 1 differs from the bar before step t (endpoint bars
    // only grow, and every change is a new bar). After the lanes ran.
    void Read(const LaneScratch& scratch, int32_t lanes, int32_t chunk) {
        const int32_t* bars = scratch.lastBars;
#if defined(STROKESEG_HAS_SSE2)
        auto same = [&](int32_t cell) {
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bars + cell));
            const __m128i after =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bars + cell + lanes));
            return static_cast<uint32_t>(
                _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(before, after))));
        };
        if (lanes == 8) {
            for (int32_t t = 0; t + 1 < chunk; ++t) {
                changed_[t] = static_cast<uint8_t>(~(same(8 * t) | same(8 * t + 4) << 4));
            }
        } else {
            for (int32_t t = 0; t + 1 < chunk; ++t) {
                changed_[t] = static_cast<uint8_t>(~same(4 * t) & 0xFu);
            }
        }
#else
        for (int32_t t = 0; t + 1 < chunk; ++t) {
            uint32_t changed = 0;
            for (int32_t k = 0; k < lanes; ++k) {
                changed |= static_cast<uint32_t>(bars[t * lanes + k] != bars[(t + 1) * lanes + k])
                           << k;
            }
            changed_[t] = static_cast<uint8_t>(changed);
        }
#endif
        for (int32_t t = chunk - 1; t < chunk - 1 + kChangedRead; ++t) changed_[t] = 0;
    }

    // Calls visit(bar, value, final) for each change of lane k's last
    // endpoint in its chunk, in order: at each step that changed it, and at
    // the last step where the lane ended (state ended) on another one. final
    // is 1 where the step made the endpoint before it final, 0 where the new
    // one took its place.
    template <typename Visit>
    void ForEach(const LaneScratch& scratch, int32_t lanes, int32_t chunk, int32_t k,
                 const StrokeMachine& ended, Visit visit) const {
        const int32_t* bars = scratch.lastBars + k;
        auto put = [&](int32_t t, int32_t bar, float value) {
            const int32_t cell = t * lanes + k;
            visit(bar, value, scratch.finalBits[cell / 32] >> (cell % 32) & 1u);
        };
        for (int32_t block = 0; block < chunk - 1; block += kChangedRead) {
            for (uint32_t steps = ChangedSteps(block, k); steps != 0; steps &= steps - 1) {
                const int32_t t = block + LowestSetBit(steps);
                put(t, bars[(t + 1) * lanes], scratch.lastValues[(t + 1) * lanes + k]);
            }
        }
        if (ended.choice.last.markBar != bars[(chunk - 1) * lanes]) {
            put(chunk - 1, ended.choice.last.markBar, ended.choice.last.value);
        }
    }

  private:
    // Steps whose changes are read at once.
    static constexpr int32_t kChangedRead = 16;
    static_assert(kStrokeMaxLanes <= 8, "a step's changes fit in a byte");

    // Bit i: lane k changed at step block + i.
    uint32_t ChangedSteps(int32_t block, int32_t k) const {
#if defined(STROKESEG_HAS_SSE2)
        // Bit k of each byte moved to its top bit, where movemask reads it.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(changed_ + block));
        return static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_sll_epi16(bytes, _mm_cvtsi32_si128(7 - k))));
#else
        uint32_t steps = 0;
        for (int32_t i = 0; i < kChangedRead; ++i) steps |= (changed_[block + i] >> k & 1u) << i;
        return steps;
#endif
    }

    uint8_t changed_[kStrokeMaxChunk + kChangedRead];
};

}  // namespace strokeseg
