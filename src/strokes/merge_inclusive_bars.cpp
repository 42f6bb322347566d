#include <limits>

#include "common/select.h"
#include "strokes/strokes.h"

// The newest merged bar lives in locals and goes to the table once, when the
// next record opens, so the loop never reads the table back.
//
// The merge direction of a record is fixed when the record opens: merging in
// that direction keeps it above (or below) its predecessor, and a record with
// direction none never changes. So it is found once per record, from the new
// bar and the record that it follows, and merging a bar costs no branch that
// the prices would mispredict.
int32_t MergeInclusiveBars(int32_t dataLen, const float* high, const float* low,
                           MergedBar* merged) noexcept {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    int32_t currentMerged = 0;
    int32_t firstBar = 0;
    float newestHigh = high[0];
    float newestLow = low[0];
    // While the first merged bar is alone the direction stays none, so it
    // keeps the high and the low of bar 0 whatever is merged into it.
    uint32_t mergesUp = 0;
    uint32_t mergesDown = 0;

    for (int32_t j = 1; j < dataLen; ++j) {
        const float h = high[j];
        const float l = low[j];

        // A bar is included when it spans the newest merged bar or lies
        // within it; equal highs or equal lows count as inclusion. NaN is
        // never included.
        const bool reachesHigh = h >= newestHigh;
        const bool reachesLow = newestLow >= l;
        const bool inside = (newestHigh >= h) & (l >= newestLow);
        if (!((reachesHigh & reachesLow) | inside)) {
            // The new record lies above the newest one when its high reaches
            // the newest high, else below it when the newest low reaches its
            // low.
            merged[currentMerged++] = MergedBar{firstBar, j - 1, newestHigh, newestLow};
            mergesUp = MaskOf(reachesHigh);
            mergesDown = MaskOf(!reachesHigh & reachesLow);
            firstBar = j;
            newestHigh = h;
            newestLow = l;
            continue;
        }

        // Up keeps the larger high and low, down the smaller; none keeps both.
        // The direction picks the operands, not the result: a bar that is not
        // merged in that direction is replaced by -inf for the larger and by
        // +inf for the smaller, which leave any value as it is (NaN and signed
        // zeros included). The selects then stay off the chain from one bar's
        // high and low to the next, which is only a maxss and a minss.
        const float highUp = SelectFloat(mergesUp, h, -kInfinity);
        const float lowUp = SelectFloat(mergesUp, l, -kInfinity);
        const float highDown = SelectFloat(mergesDown, h, kInfinity);
        const float lowDown = SelectFloat(mergesDown, l, kInfinity);
        const float raisedHigh = highUp > newestHigh ? highUp : newestHigh;
        const float raisedLow = lowUp > newestLow ? lowUp : newestLow;
        newestHigh = highDown < raisedHigh ? highDown : raisedHigh;
        newestLow = lowDown < raisedLow ? lowDown : raisedLow;
    }
    merged[currentMerged] = MergedBar{firstBar, dataLen - 1, newestHigh, newestLow};
    return currentMerged + 1;
}
