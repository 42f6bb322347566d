#include "common/select.h"
#include "strokes/strokes.h"

namespace strokeseg {

// The newest merged bar lives in locals and goes to the table once, when the
// next record opens, so the loop never reads the table back.
//
// The merge direction of a record is fixed when the record opens: merging in
// that direction keeps it above (or below) its predecessor, and a record with
// direction none never changes. So it is found once per record, from the new
// bar and the record that it follows, and merging a bar is a select on it
// rather than a branch that the prices would mispredict.
int32_t MergeInclusiveBars(int32_t dataLen, const float* high, const float* low,
                           MergedBar* merged) noexcept {
    int32_t currentMerged = 0;
    MergedBar newest{0, 0, high[0], low[0]};
    // The newest record's MergeDirection as two masks: all ones for MergeUp
    // or MergeDown, both 0 for MergeNone. While the first merged bar is alone
    // the direction stays none, so it keeps the high and the low of bar 0
    // whatever is merged into it.
    uint32_t mergesUp = 0;
    uint32_t mergesDown = 0;

    for (int32_t j = 1; j < dataLen; ++j) {
        const float h = high[j];
        const float l = low[j];

        // A bar is included when it spans the newest merged bar or lies
        // within it; equal highs or equal lows count as inclusion. NaN is
        // never included.
        const bool reachesHigh = h >= newest.high;
        const bool reachesLow = newest.low >= l;
        const bool inside = (newest.high >= h) & (l >= newest.low);
        if (!((reachesHigh & reachesLow) | inside)) {
            // The new record lies above the newest one when its high reaches
            // the newest high, else below it when the newest low reaches its
            // low.
            merged[currentMerged++] = newest;
            mergesUp = MaskOf(reachesHigh);
            mergesDown = MaskOf(!reachesHigh & reachesLow);
            newest = MergedBar{j, j, h, l};
            continue;
        }

        // Up keeps the larger high and low, down the smaller; none keeps both.
        const float upHigh = h > newest.high ? h : newest.high;
        const float upLow = l > newest.low ? l : newest.low;
        const float downHigh = h < newest.high ? h : newest.high;
        const float downLow = l < newest.low ? l : newest.low;
        newest.high = SelectFloat(mergesUp, upHigh, SelectFloat(mergesDown, downHigh, newest.high));
        newest.low = SelectFloat(mergesUp, upLow, SelectFloat(mergesDown, downLow, newest.low));
        newest.lastBar = j;
    }
    merged[currentMerged] = newest;
    return currentMerged + 1;
}

}  // namespace strokeseg
