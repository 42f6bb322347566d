#include "common/bits.h"
#include "common/series.h"
#include "strokes/strokes.h"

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

}  // namespace

void MarkStrokeEndpoints(const MergedBar* merged, int32_t mergedCount, float* out) noexcept {
    FractalKind lastKind = FractalNone;
    int32_t lastMerged = 0;
    int32_t lastMarkBar = 0;

    // The middle bars of the windows are merged bars 1 to mergedCount - 2.
    for (int32_t first = 1; first <= mergedCount - 2; first += kWindowsPerBlock) {
        const int32_t windows =
            mergedCount - 1 - first < kWindowsPerBlock ? mergedCount - 1 - first : kWindowsPerBlock;

        // The middle of three merged bars is a top when its high and low both
        // exceed those of each neighbour, a bottom when both lie below. All
        // comparisons are strict, so a NaN anywhere in the window means no
        // fractal. A bar above (below) its left neighbour is found once and
        // handed on as the left half of the next window.
        uint32_t tops = 0;
        uint32_t bottoms = 0;
        const MergedBar* left = &merged[first - 1];
        bool middleAbove = (left[1].high > left[0].high) & (left[1].low > left[0].low);
        bool middleBelow = (left[0].high > left[1].high) & (left[0].low > left[1].low);
        for (int32_t i = 0; i < windows; ++i) {
            const MergedBar& middle = merged[first + i];
            const MergedBar& right = merged[first + i + 1];
            const bool rightAbove = (right.high > middle.high) & (right.low > middle.low);
            const bool rightBelow = (middle.high > right.high) & (middle.low > right.low);
            // Shifted in from the top: a constant shift, where a shift by i
            // would cost the loop a variable shift per mask.
            tops = tops >> 1 | static_cast<uint32_t>(middleAbove & rightBelow) << 31;
            bottoms = bottoms >> 1 | static_cast<uint32_t>(middleBelow & rightAbove) << 31;
            middleAbove = rightAbove;
            middleBelow = rightBelow;
        }
        // Window i at bit i.
        tops >>= kWindowsPerBlock - windows;
        bottoms >>= kWindowsPerBlock - windows;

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
