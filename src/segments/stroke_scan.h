// Finding the marks of a series and the strokes between them, shared by
// BuildStrokeTable and the one-pass polyline of CalcSegments.
#pragma once

#include <cstdint>

#include "common/select.h"
#include "common/simd.h"
#include "segments/stroke_record.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace strokeseg {

// Marks are sparse and fall where the prices put them, so a branch per bar
// would be mispredicted at nearly every mark. The bars are tested a block at
// a time into a bit mask without a branch, and only the marks (set bits) are
// visited.
constexpr int32_t kMarkBlock = 32;

// Bit i tells that bars[i] is a mark, for the first count bars (at most a
// block).
inline uint32_t MarksOf(const float* bars, int32_t count) {
#if defined(STROKESEG_HAS_SSE2)
    // A whole block four bars per compare (ordered: NaN is no mark).
    if (count == kMarkBlock) {
        const __m128 zero = _mm_setzero_ps();
        uint32_t found = 0;
        for (int32_t i = 0; i < kMarkBlock; i += 4) {
            const __m128 marks = _mm_cmpgt_ps(_mm_loadu_ps(bars + i), zero);
            found |= static_cast<uint32_t>(_mm_movemask_ps(marks)) << i;
        }
        return found;
    }
#endif
    // Shifted in from the top, then down to bar i at bit i.
    uint32_t found = 0;
    for (int32_t i = 0; i < count; ++i) {
        found = found >> 1 | static_cast<uint32_t>(IsMark(bars[i])) << 31;
    }
    return found >> (kMarkBlock - count);
}

// The stroke from the mark a at startBar to the mark b at endBar. Equal marks
// make a down stroke. Marks are greater than 0, so the lower and the higher of
// the two are plain minimum and maximum; the direction is a select, as up and
// down follow the prices and would be mispredicted as a branch half of the
// time.
inline StrokeRecord StrokeBetween(int32_t startBar, float a, int32_t endBar, float b) {
    const uint32_t up = MaskOf(b > a);
    return StrokeRecord{SelectFloat(up, a, b), SelectFloat(up, b, a),
                        SelectInt(up, StrokeUp, StrokeDown), startBar, endBar};
}

}  // namespace strokeseg
