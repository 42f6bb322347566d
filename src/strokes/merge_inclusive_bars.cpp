/*
 * Folds the series into merged bars in one pass, using MergeBar's rules.
 */
#include "strokes/stroke_machine.h"
#include "strokes/strokes.h"

namespace strokeseg {

int32_t MergeInclusiveBars(int32_t dataLen, const float* high, const float* low,
                           MergedBar* merged) noexcept {
    // Reads bar 0 unconditionally, so dataLen must be at least 1.
    OpenMergedBar open{high[0], low[0], 0, MergeNone};
    int32_t closedCount = 0;
    for (int32_t j = 1; j < dataLen; ++j) {
        if (MergeBar(&open, j, high[j], low[j], &merged[closedCount])) ++closedCount;
    }
    // No later bar closes the last run; merged may need dataLen entries.
    merged[closedCount] = MergedBar{open.firstBar, dataLen - 1, open.high, open.low};
    return closedCount + 1;
}

}  // namespace strokeseg
