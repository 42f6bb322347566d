#include "strokes/strokes.h"

// A bar is included when it spans the newest merged bar or lies within it;
// equal highs or equal lows count as inclusion. NaN is never included.
static bool Includes(const MergedBar& newest, float high, float low) {
    return (high >= newest.high && newest.low >= low) ||
           (newest.high >= high && low >= newest.low);
}

int32_t MergeInclusiveBars(int32_t dataLen, const float* high, const float* low,
                           MergedBar* merged) noexcept {
    int32_t currentMerged = 0;
    MergeDirection direction = MergeNone;
    merged[0] = MergedBar{0, 0, high[0], low[0]};

    for (int32_t j = 1; j < dataLen; ++j) {
        const float h = high[j];
        const float l = low[j];
        MergedBar& newest = merged[currentMerged];

        // While the first merged bar is alone the direction stays none, so it
        // keeps the high and the low of bar 0 whatever is merged into it.
        if (currentMerged != 0) {
            const MergedBar& previous = merged[currentMerged - 1];
            if (newest.high >= previous.high) {
                direction = MergeUp;
            } else if (previous.low >= newest.low) {
                direction = MergeDown;
            } else {
                direction = MergeNone;
            }
        }

        if (!Includes(newest, h, l)) {
            ++currentMerged;
            merged[currentMerged] = MergedBar{j, j, h, l};
            continue;
        }

        newest.lastBar = j;
        if (direction == MergeUp) {
            if (l > newest.low) newest.low = l;
            if (h > newest.high) newest.high = h;
        } else if (direction == MergeDown) {
            if (l < newest.low) newest.low = l;
            if (h < newest.high) newest.high = h;
        }
    }
    return currentMerged + 1;
}
