#include "zones.h"

#include <algorithm>

#include "common/select.h"

namespace strokeseg::analysis {

namespace {

struct Range {
    float low, high;
};

// Of equal ends the first gives both bounds; a stroke with a NaN end gets
// NaN for both, which no comparison takes.
Range RangeOf(float from, float to) {
    if (to < from) return Range{to, from};
    if (to > from) return Range{from, to};
    if (to == from) return Range{from, from};
    const float nan = from != from ? from : to;
    return Range{nan, nan};
}

float Lower(float kept, float next) { return next < kept ? next : kept; }
float Higher(float kept, float next) { return next > kept ? next : kept; }

bool Meets(const Range& r, float zg, float zd) { return r.low < zg && r.high > zd; }

}  // namespace

bool SameZone(const strokeseg_zone& a, const strokeseg_zone& b) {
    return a.level == b.level && a.firstBar == b.firstBar && BitsOf(a.zg) == BitsOf(b.zg) &&
           BitsOf(a.zd) == BitsOf(b.zd);
}

bool SameZoneFields(const strokeseg_zone& a, const strokeseg_zone& b) {
    return SameZone(a, b) && a.lastBar == b.lastBar && BitsOf(a.gg) == BitsOf(b.gg) &&
           BitsOf(a.dd) == BitsOf(b.dd) && a.strokes == b.strokes && a.ended == b.ended &&
           a.breakout == b.breakout;
}

void FollowZones(ZoneList* list, const strokeseg_point* points, int32_t count, int32_t level,
                 int32_t firstChanged) {
    const int32_t strokes = std::max(count - 1, 0);
    // Stroke j - 1 ends on point j, and the provisional count of a zone reads
    // up to the point after its leaving stroke.
    int32_t from = std::max(0, std::min({firstChanged, list->settledPoints, strokes + 1}) - 1);
    if (from >= static_cast<int32_t>(list->before.size())) from = 0;
    ZoneList::Before state =
        from > 0 ? list->before[static_cast<size_t>(from)] : ZoneList::Before{0, 0, 0.0f, 0.0f};
    const int32_t keptZones = state.zones;
    list->zones.resize(static_cast<size_t>(keptZones));
    list->firstStroke.resize(static_cast<size_t>(keptZones));
    list->before.resize(static_cast<size_t>(from));
    list->before.reserve(static_cast<size_t>(strokes) + 1);
    list->provisionalBefore.resize(static_cast<size_t>(from) + 1);
    for (int32_t k = from; k < count; ++k) {
        list->provisionalBefore.push_back(list->provisionalBefore.back() +
                                          (points[k].provisional != 0 ? 1 : 0));
    }

    std::vector<strokeseg_zone>& zones = list->zones;
    auto close = [&](int32_t last, int32_t leaving, const Range& left) {
        strokeseg_zone& z = zones.back();
        z.lastBar = points[last].bar;
        z.gg = state.gg;
        z.dd = state.dd;
        z.strokes = last - list->firstStroke.back();
        if (leaving < 0) {
            z.ended = 0;
            z.breakout = STROKESEG_BREAKOUT_NONE;
        } else {
            z.ended = 1;
            z.breakout = left.low >= z.zg ? STROKESEG_BREAKOUT_UP : STROKESEG_BREAKOUT_DOWN;
        }
    };
    for (int32_t j = from; j < strokes; ++j) {
        list->before.push_back(state);
        const Range r = RangeOf(points[j].value, points[j + 1].value);
        if (state.searchFrom < 0) {
            const strokeseg_zone& z = zones.back();
            if (Meets(r, z.zg, z.zd)) {
                state.gg = Higher(state.gg, r.high);
                state.dd = Lower(state.dd, r.low);
            } else {
                close(j, j, r);
                state.searchFrom = j;
            }
            continue;
        }
        if (j - state.searchFrom < 2) continue;
        const Range a = RangeOf(points[j - 2].value, points[j - 1].value);
        const Range b = RangeOf(points[j - 1].value, points[j].value);
        const float zg = Lower(Lower(a.high, b.high), r.high);
        const float zd = Higher(Higher(a.low, b.low), r.low);
        // NaN bounds drop out of Lower and Higher, but not out of this.
        const bool ordered = a.low <= a.high && b.low <= b.high && r.low <= r.high;
        if (!(ordered && zg > zd)) continue;
        strokeseg_zone& z = zones.emplace_back();
        z.level = level;
        z.firstBar = points[j - 2].bar;
        z.zg = zg;
        z.zd = zd;
        list->firstStroke.push_back(j - 2);
        state.zones = static_cast<int32_t>(zones.size());
        state.searchFrom = -1;
        state.gg = Higher(Higher(a.high, b.high), r.high);
        state.dd = Lower(Lower(a.low, b.low), r.low);
    }
    list->before.push_back(state);
    if (state.searchFrom < 0) close(strokes, -1, Range{0.0f, 0.0f});

    // Provisional: open, or decided by a provisional point. Only zones from
    // the one the resumed search was in can have changed.
    const std::vector<int32_t>& provisional = list->provisionalBefore;
    for (int32_t k = std::max(keptZones - 1, 0); k < static_cast<int32_t>(zones.size()); ++k) {
        strokeseg_zone& z = zones[static_cast<size_t>(k)];
        const int32_t first = list->firstStroke[static_cast<size_t>(k)];
        const int32_t end = std::min(first + z.strokes + 2, count);
        z.provisional = z.ended == 0 || provisional[static_cast<size_t>(end)] >
                                            provisional[static_cast<size_t>(first)]
                            ? 1
                            : 0;
    }
    int32_t settled = from;
    while (settled < count && points[settled].provisional == 0) ++settled;
    list->settledPoints = settled;
}

}  // namespace strokeseg::analysis
