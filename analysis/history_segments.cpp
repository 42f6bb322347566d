#include "history_segments.h"

#include <algorithm>
#include <cstddef>

#include "common/bits.h"
#include "common/series.h"
#include "common/simd.h"

namespace strokeseg::analysis {

int32_t RepublishSegmentTail(HistorySegments* segments, int32_t t, const Mark* tail,
                             int32_t tailCount, std::vector<strokeseg_row>* rows) {
    HistorySegments& h = *segments;
    const int32_t stable = h.steps.stable.marks;
    const int32_t markCount = stable + tailCount;
    // At most two steps of at most two extremes each, none where no stroke
    // examined is a candidate.
    TailExtremes<4> extremes(static_cast<int32_t>(h.steps.written.size()));
    if (!h.tailQuiet) {
        // The tail's strokes past the stable ones, where the steps find them.
        h.steps.stable.PutTail(tail, tailCount);
        SegmentFractal lastfx = h.steps.lastfx;
        RunSegmentStrokeSteps(&lastfx, h.steps.nextStroke, markCount, h.steps.stable, &extremes);
    }

    // The items below all three counts are the same stable extremes as
    // before; from there on the lists are compared.
    const int32_t kept = extremes.kept;
    const int32_t newCount = kept + extremes.count;
    const auto oldCount = static_cast<int32_t>(h.published.size());
    auto newAt = [&](int32_t i) -> const strokeseg_point& {
        return i < kept ? h.steps.written[static_cast<size_t>(i)] : extremes.items[i - kept];
    };
    const int32_t d = FirstChangedExtreme(h, std::min({h.kept, h.steps.writtenLow, kept, oldCount}),
                                          newCount, newAt);
    // Mostly nothing changed.
    const bool changed = d < oldCount || d < newCount;
    if (changed) FollowExtremes(&h, t, d, newCount, newAt, rows);
    SettleEvaluation(&h, kept, changed);
    return changed ? d : -1;
}

}  // namespace strokeseg::analysis
