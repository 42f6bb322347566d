/*
 * Turns successive versions of a list into rows recording when each item entered and left.
 * FollowList compares the old and new tails, and the other two functions run the header's
 * templates with a follower that is told nothing.
 */
#include "history.h"

#include "history_builder.h"
#include "item_identity.h"

namespace strokeseg::analysis {

void FollowList(int32_t t, int32_t level, const std::vector<strokeseg_point>& list,
                int32_t firstChanged, std::vector<int32_t>* rowOf,
                std::vector<strokeseg_row>* rows) {
    const int32_t d = firstChanged;
    // Copied before the resize and the writes below destroy these indices: with d = 3, five old
    // items and four new, it keeps the rows of items 3 and 4. d must not exceed either length.
    const std::vector<int32_t> leaving(rowOf->begin() + d, rowOf->end());
    rowOf->resize(list.size());
    // The list holds only the new items, so old ones are rebuilt from their rows; i counts from
    // the list's start, hence i - d.
    auto oldAt = [&](int32_t i) {
        const strokeseg_row& r = (*rows)[static_cast<size_t>(leaving[static_cast<size_t>(i - d)])];
        return strokeseg_point{r.bar, r.kind, r.value, 0};
    };
    auto newAt = [&](int32_t i) -> const strokeseg_point& { return list[static_cast<size_t>(i)]; };
    auto keep = [&](int32_t i, int32_t j) {
        (*rowOf)[static_cast<size_t>(j)] = leaving[static_cast<size_t>(i - d)];
    };
    auto change = [&](int32_t oldBegin, int32_t oldEnd, int32_t newBegin, int32_t newEnd) {
        for (int32_t i = oldBegin; i < oldEnd; ++i) {
            (*rows)[static_cast<size_t>(leaving[static_cast<size_t>(i - d)])].disappearedAt = t;
        }
        for (int32_t j = newBegin; j < newEnd; ++j) {
            const strokeseg_point& p = newAt(j);
            (*rowOf)[static_cast<size_t>(j)] = static_cast<int32_t>(rows->size());
            // The index stored above is the size before this append; -1 leaves the row open.
            AddRow(rows, level, p.kind, p.bar, p.value, t, -1);
        }
    };
    MatchByIdentity<PointIdentity>(d, d + static_cast<int32_t>(leaving.size()), oldAt,
                                   static_cast<int32_t>(list.size()), newAt, keep, change);
}

std::vector<strokeseg_row> HistoryBarByBar(int32_t bars, const float* high, const float* low,
                                           const float* third) {
    NoListFollower none;
    return HistoryBarByBar(bars, high, low, third, &none);
}

std::vector<strokeseg_row> BuildHistory(int32_t bars, const float* high, const float* low,
                                        const float* third) {
    NoListFollower none;
    return BuildHistory(bars, high, low, third, &none);
}

}  // namespace strokeseg::analysis
