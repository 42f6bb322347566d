// Which items of a list stay when it changes. An item is what it is, not
// where it stands: a stroke endpoint or segment extreme is its level, kind,
// bar and value (bit for bit), and an item that an earlier one's drop moves
// up the list stays in the result all the same. So the history keeps its
// row open and a stream reports no change for it.
#pragma once

#include <cstdint>

#include "common/select.h"
#include "strokeseg/analysis.h"

namespace strokeseg::analysis {

// The same item of a list (of one level): bar, kind and value bit for bit.
inline bool SameItem(const strokeseg_point& a, const strokeseg_point& b) {
    return a.bar == b.bar && a.kind == b.kind && BitsOf(a.value) == BitsOf(b.value);
}

// What orders a list of points: their bars.
struct PointIdentity {
    static bool Same(const strokeseg_point& a, const strokeseg_point& b) { return SameItem(a, b); }
    static int64_t Order(const strokeseg_point& p) { return p.bar; }
};

// Compares old items [from, oldCount) with new ones [from, newCount) (both
// lists the same before from), each list in ascending Identity::Order, an
// item's order part of what it is. Calls, in list order, kept(i, j) for old
// item i that is new item j, and changed(oldBegin, oldEnd, newBegin,
// newEnd) for each stretch of items between two kept ones (or an end) that
// only one of the lists holds, where either holds any: the old ones left,
// the new ones came.
template <typename Identity, typename OldAt, typename NewAt, typename Kept, typename Changed>
void MatchByIdentity(int32_t from, int32_t oldCount, const OldAt& oldAt, int32_t newCount,
                     const NewAt& newAt, const Kept& kept, const Changed& changed) {
    int32_t i = from, j = from;
    int32_t oldBegin = i, newBegin = j;
    auto endStretch = [&] {
        if (oldBegin < i || newBegin < j) changed(oldBegin, i, newBegin, j);
    };
    while (i < oldCount && j < newCount) {
        const auto& o = oldAt(i);
        const auto& n = newAt(j);
        if (Identity::Same(o, n)) {
            endStretch();
            kept(i, j);
            oldBegin = ++i;
            newBegin = ++j;
        } else if (Identity::Order(o) <= Identity::Order(n)) {
            ++i;
        } else {
            ++j;
        }
    }
    i = oldCount;
    j = newCount;
    endStretch();
}

}  // namespace strokeseg::analysis
