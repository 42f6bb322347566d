#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/bits.h"
#include "common/series.h"
#include "strokes/strokes.h"

namespace strokeseg {

namespace {

// Windows are tested a block at a time: the fractal test of a window does not
// depend on the endpoints chosen so far, so a block's kinds are found without
// a branch into two bit masks, and only the fractals themselves (set bits)
// reach the choice of endpoints. A branch per window on the prices would be
// mispredicted about every third window.
constexpr int32_t kWindowsPerBlock = 32;

// An opposite fractal needs four merged bars of distance from the last
// endpoint, or three when the bars between the first input bar of the last
// endpoint's middle bar and the new mark span at least four.
bool FarEnough(const MergedBar& last, int32_t lastMerged, const MergedBar& middle,
               int32_t middleIndex) {
    const int32_t distance = middleIndex - lastMerged;
    return distance >= 4 || (distance == 3 && middle.lastBar - last.firstBar >= 4);
}

// The middle of three merged bars is a top when its high and low both exceed
// those of each neighbour, a bottom when both lie below. All comparisons are
// strict, so a NaN anywhere in the window means no fractal. Bit i of tops and
// bottoms is the window whose middle is middles[i]; middles[-1] and
// middles[windows] are its outer neighbours. A bar above (below) its left
// neighbour is found once and handed on as the left half of the next window.
void BlockKinds(const MergedBar* middles, int32_t windows, uint32_t* tops, uint32_t* bottoms) {
    uint32_t top = 0;
    uint32_t bottom = 0;
    const MergedBar* left = middles - 1;
    bool middleAbove = (left[1].high > left[0].high) & (left[1].low > left[0].low);
    bool middleBelow = (left[0].high > left[1].high) & (left[0].low > left[1].low);
    for (int32_t i = 0; i < windows; ++i) {
        const MergedBar& middle = middles[i];
        const MergedBar& right = middles[i + 1];
        const bool rightAbove = (right.high > middle.high) & (right.low > middle.low);
        const bool rightBelow = (middle.high > right.high) & (middle.low > right.low);
        // Shifted in from the top: a constant shift, where a shift by i would
        // cost the loop a variable shift per mask.
        top = top >> 1 | static_cast<uint32_t>(middleAbove & rightBelow) << 31;
        bottom = bottom >> 1 | static_cast<uint32_t>(middleBelow & rightAbove) << 31;
        middleAbove = rightAbove;
        middleBelow = rightBelow;
    }
    // Window i at bit i.
    *tops = top >> (kWindowsPerBlock - windows);
    *bottoms = bottom >> (kWindowsPerBlock - windows);
}

#if defined(__SSE2__)
// The same for a whole block, four bars per step: the highs and the lows of
// four records are gathered into one vector each and compared with those of
// the bars before them at once (ordered compares, false on NaN like the
// scalar ones). Bit b of above (below) tells that middles[b] lies above
// (below) middles[b - 1]; a top is a bar above its left neighbour whose right
// neighbour lies below it.
void FullBlockKinds(const MergedBar* middles, uint32_t* tops, uint32_t* bottoms) {
    __m128 highsBefore = _mm_set1_ps(middles[-1].high);
    __m128 lowsBefore = _mm_set1_ps(middles[-1].low);
    uint32_t above = 0;
    uint32_t below = 0;
    for (int32_t b = 0; b < kWindowsPerBlock; b += 4) {
        // Each record is four floats wide: first and last bar, high, low.
        const float* record = reinterpret_cast<const float*>(middles + b);
        const __m128 pair01 =
            _mm_shuffle_ps(_mm_loadu_ps(record), _mm_loadu_ps(record + 4), _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 pair23 = _mm_shuffle_ps(_mm_loadu_ps(record + 8), _mm_loadu_ps(record + 12),
                                             _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 highs = _mm_shuffle_ps(pair01, pair23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 lows = _mm_shuffle_ps(pair01, pair23, _MM_SHUFFLE(3, 1, 3, 1));
        // The bars before: the last of the previous four, then the first three.
        const __m128 joinHighs = _mm_shuffle_ps(highsBefore, highs, _MM_SHUFFLE(0, 0, 3, 3));
        const __m128 joinLows = _mm_shuffle_ps(lowsBefore, lows, _MM_SHUFFLE(0, 0, 3, 3));
        const __m128 prevHighs = _mm_shuffle_ps(joinHighs, highs, _MM_SHUFFLE(2, 1, 2, 0));
        const __m128 prevLows = _mm_shuffle_ps(joinLows, lows, _MM_SHUFFLE(2, 1, 2, 0));
        const __m128 up = _mm_and_ps(_mm_cmpgt_ps(highs, prevHighs), _mm_cmpgt_ps(lows, prevLows));
        const __m128 down =
            _mm_and_ps(_mm_cmplt_ps(highs, prevHighs), _mm_cmplt_ps(lows, prevLows));
        above |= static_cast<uint32_t>(_mm_movemask_ps(up)) << b;
        below |= static_cast<uint32_t>(_mm_movemask_ps(down)) << b;
        highsBefore = highs;
        lowsBefore = lows;
    }
    // The right neighbour of the last middle.
    const MergedBar& last = middles[kWindowsPerBlock - 1];
    const MergedBar& next = middles[kWindowsPerBlock];
    const uint32_t nextAbove = (next.high > last.high) & (next.low > last.low);
    const uint32_t nextBelow = (last.high > next.high) & (last.low > next.low);
    *tops = above & (below >> 1 | nextBelow << 31);
    *bottoms = below & (above >> 1 | nextAbove << 31);
}
#endif

}  // namespace

void MarkStrokeEndpoints(const MergedBar* merged, int32_t mergedCount, float* out) noexcept {
    FractalKind lastKind = FractalNone;
    int32_t lastMerged = 0;
    int32_t lastMarkBar = 0;

    // The middle bars of the windows are merged bars 1 to mergedCount - 2.
    for (int32_t first = 1; first <= mergedCount - 2; first += kWindowsPerBlock) {
        const int32_t windows =
            mergedCount - 1 - first < kWindowsPerBlock ? mergedCount - 1 - first : kWindowsPerBlock;

        uint32_t tops = 0;
        uint32_t bottoms = 0;
#if defined(__SSE2__)
        if (windows == kWindowsPerBlock) {
            FullBlockKinds(merged + first, &tops, &bottoms);
        } else {
            BlockKinds(merged + first, windows, &tops, &bottoms);
        }
#else
        BlockKinds(merged + first, windows, &tops, &bottoms);
#endif

        for (uint32_t fractals = tops | bottoms; fractals != 0; fractals &= fractals - 1) {
            const int32_t i = LowestSetBit(fractals);
            const int32_t o = first + i;
            const MergedBar& middle = merged[o];
            const FractalKind kind = (tops >> i) & 1u ? FractalTop : FractalBottom;
            const float value = kind == FractalTop ? middle.high : middle.low;
            const MergedBar& last = merged[lastMerged];

            if (lastKind == kind) {
                // The later of two equally far fractals takes the mark.
                const bool reaches =
                    kind == FractalTop ? middle.high >= last.high : last.low >= middle.low;
                if (!reaches) continue;
                out[lastMarkBar] = 0.0f;
            } else if (lastKind != FractalNone && !FarEnough(last, lastMerged, middle, o)) {
                continue;
            }

            lastKind = kind;
            lastMerged = o;
            lastMarkBar = middle.lastBar;
            out[lastMarkBar] = value;
        }
    }
}

}  // namespace strokeseg
