// The comparisons behind the segment rules: how far a stroke reaches. A down
// stroke may begin a segment top and counts by its high, an up stroke may
// begin a segment bottom and counts by its low. StepSegmentStroke decides
// with these alone, and the analysis library asks them ahead of the step to
// tell when a step can change nothing.
#pragma once

#include <cstdint>

#include "common/select.h"
#include "common/series.h"
#include "common/simd.h"
#include "segments/stroke_record.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace strokeseg {

// The two comparisons: a down stroke reaches a level with its high at or
// above it, an up stroke with its low at or below it (never NaN).
inline bool DownStrokeReaches(const StrokeRecord& stroke, float level) {
    return stroke.high >= level;
}
inline bool UpStrokeReaches(const StrokeRecord& stroke, float level) { return stroke.low <= level; }

// Whether the stroke reaches level, by its direction: 1 or 0, without a
// branch.
inline uint32_t StrokeReaches(const StrokeRecord& stroke, float level) {
    const uint32_t down = stroke.direction == StrokeDown;
    return (down & static_cast<uint32_t>(DownStrokeReaches(stroke, level))) |
           ((down ^ 1u) & static_cast<uint32_t>(UpStrokeReaches(stroke, level)));
}

// The level of other that stroke must reach to reach as far as it: other's
// high for a down stroke, its low for an up one. Reaching it is reaching
// both of other's marks.
inline float LevelToReach(const StrokeRecord& stroke, const StrokeRecord& other) {
    return SelectFloat(MaskOf(stroke.direction == StrokeDown), other.high, other.low);
}

// A segment candidate reaches as far as the strokes two before and two after
// it (non-strict): a top (a down stroke) by its high, a bottom by its low.
// Branches on the kind: most strokes fail the first comparison, and the step
// returns at once.
inline bool IsSegmentCandidate(FractalKind kind, const StrokeRecord& twoBefore,
                               const StrokeRecord& stroke, const StrokeRecord& twoAfter) {
    return kind == FractalTop
               ? DownStrokeReaches(stroke, twoBefore.high) &&
                     DownStrokeReaches(stroke, twoAfter.high)
               : UpStrokeReaches(stroke, twoBefore.low) && UpStrokeReaches(stroke, twoAfter.low);
}

// IsSegmentCandidate as 1 or 0 without a branch, for testing strokes in a
// row, where the answers follow the prices and a branch would be mispredicted
// at every other candidate.
inline uint32_t SegmentCandidateBit(const StrokeRecord& twoBefore, const StrokeRecord& stroke,
                                    const StrokeRecord& twoAfter) {
    return StrokeReaches(stroke, LevelToReach(stroke, twoBefore)) &
           StrokeReaches(stroke, LevelToReach(stroke, twoAfter));
}

#if defined(STROKESEG_HAS_SSE2)
// SegmentCandidateBit of the four strokes from s at once, their fields laid
// out an array each (down: all ones for a down stroke): bit i for stroke
// s + i. Reads the strokes s - 2 to s + 5.
inline uint32_t SegmentCandidateBits4(const float* high, const float* low, const uint32_t* down,
                                      int32_t s) {
    const __m128 h = _mm_loadu_ps(high + s);
    const __m128 l = _mm_loadu_ps(low + s);
    const __m128 tops = _mm_and_ps(_mm_cmpge_ps(h, _mm_loadu_ps(high + s - 2)),
                                   _mm_cmpge_ps(h, _mm_loadu_ps(high + s + 2)));
    const __m128 bottoms = _mm_and_ps(_mm_cmple_ps(l, _mm_loadu_ps(low + s - 2)),
                                      _mm_cmple_ps(l, _mm_loadu_ps(low + s + 2)));
    const __m128 isDown =
        _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(down + s)));
    return static_cast<uint32_t>(
        _mm_movemask_ps(_mm_or_ps(_mm_and_ps(isDown, tops), _mm_andnot_ps(isDown, bottoms))));
}
#endif

// A stroke's reach as one ordered float comparison, for comparing many
// levels at once: the stroke reaches v where FloatOf(BitsOf(v) ^ flip) <=
// bound. A down stroke keeps v and its high; an up stroke flips the sign of
// both, so that its low at or below v reads as -v at or below -low.
struct StrokeReach {
    uint32_t flip;
    float bound;
};

inline StrokeReach ReachOf(const StrokeRecord& stroke) {
    const uint32_t down = MaskOf(stroke.direction == StrokeDown);
    return StrokeReach{~down & 0x80000000u, SelectFloat(down, stroke.high, -stroke.low)};
}

inline uint32_t Reaches(const StrokeReach& reach, float level) {
    return static_cast<uint32_t>(FloatOf(BitsOf(level) ^ reach.flip) <= reach.bound);
}

}  // namespace strokeseg
