#include "common/series.h"
#include "strokes/strokes.h"

// The middle of three merged bars is a top when its high and low both exceed
// those of each neighbour, a bottom when both lie below. All comparisons are
// strict, so a NaN anywhere in the window means no fractal.
static FractalKind FractalAt(const MergedBar& left, const MergedBar& middle,
                             const MergedBar& right) {
    if (middle.high > right.high && middle.low > right.low && middle.high > left.high &&
        middle.low > left.low) {
        return FractalTop;
    }
    if (right.high > middle.high && right.low > middle.low && left.high > middle.high &&
        left.low > middle.low) {
        return FractalBottom;
    }
    return FractalNone;
}

// An opposite fractal needs four merged bars of distance from the last
// endpoint, or three when the bars between the first input bar of the last
// endpoint's middle bar and the new mark span at least four.
static bool FarEnough(const MergedBar& last, int32_t lastMerged, const MergedBar& middle,
                      int32_t middleIndex) {
    const int32_t distance = middleIndex - lastMerged;
    return distance >= 4 || (distance == 3 && middle.lastBar - last.firstBar >= 4);
}

void MarkStrokeEndpoints(const MergedBar* merged, int32_t mergedCount, float* out) noexcept {
    FractalKind lastKind = FractalNone;
    int32_t lastMerged = 0;
    int32_t lastMarkBar = 0;

    for (int32_t j = 2; j < mergedCount; ++j) {
        const MergedBar& middle = merged[j - 1];
        const FractalKind kind = FractalAt(merged[j - 2], middle, merged[j]);
        if (kind == FractalNone) continue;

        const int32_t o = j - 1;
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
