#include "zones.h"

#include <algorithm>

#include "common/select.h"
#include "item_identity.h"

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

void TellZoneChanges(const strokeseg_zone* before, int32_t beforeCount, const strokeseg_zone* now,
                     int32_t nowCount, std::vector<strokeseg_zone_change>* changes) {
    auto tell = [changes](int32_t action, const strokeseg_zone& z) {
        if (changes->size() < changes->capacity()) changes->push_back({action, z});
    };
    MatchByIdentity<ZoneIdentity>(
        0, beforeCount, [&](int32_t i) -> const strokeseg_zone& { return before[i]; }, nowCount,
        [&](int32_t j) -> const strokeseg_zone& { return now[j]; },
        [&](int32_t i, int32_t j) {
            if (SameZoneFields(before[i], now[j])) return;
            tell(now[j].ended != 0 ? STROKESEG_ZONE_ENDED : STROKESEG_ZONE_EXTENDED, now[j]);
        },
        [&](int32_t oldBegin, int32_t oldEnd, int32_t newBegin, int32_t newEnd) {
            for (int32_t i = oldBegin; i < oldEnd; ++i) tell(STROKESEG_ZONE_DROPPED, before[i]);
            for (int32_t j = newBegin; j < newEnd; ++j) tell(STROKESEG_ZONE_FORMED, now[j]);
        });
}

void ReserveZones(ZoneList* list, size_t points) {
    list->zones.reserve(points);
    list->firstStroke.reserve(points);
}

int32_t FirstZoneToChange(const ZoneList& list) {
    return list.resume.searchFrom < 0 ? list.resume.zones - 1 : list.resume.zones;
}

namespace {

// The search over strokes from..strokes-1 from state, the state before stroke
// from, with the zones made before it in list->zones. visit(j, state) sees
// the state before every stroke j from `from` on, and after the last one
// (j == strokes). Closes an open last zone. Returns the state at the end.
template <typename Visit>
ZoneList::Before Search(ZoneList* list, const strokeseg_point* points, int32_t from,
                        ZoneList::Before state, int32_t strokes, int32_t level,
                        const Visit& visit) {
    std::vector<strokeseg_zone>& zones = list->zones;
    zones.erase(zones.begin() + state.zones, zones.end());
    list->firstStroke.erase(list->firstStroke.begin() + state.zones, list->firstStroke.end());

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
        visit(j, state);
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
    visit(strokes, state);
    if (state.searchFrom < 0) close(strokes, -1, Range{0.0f, 0.0f});
    return state;
}

int32_t StrokesOf(int32_t points) { return std::max(points - 1, 0); }

}  // namespace

void FollowZones(ZoneList* list, const strokeseg_point* points, int32_t count, int32_t level) {
    const int32_t strokes = StrokesOf(count);
    int32_t settled = count;
    while (settled > 0 && points[settled - 1].provisional != 0) --settled;
    int32_t from = list->resumeStroke;
    ZoneList::Before state = list->resume;
    if (from > strokes) {
        // Not a list that grew from the last one: from the start.
        from = 0;
        state = ZoneList::Before{0, 0, 0.0f, 0.0f};
    }
    const int32_t resumeNext = std::max(std::min(settled - 1, strokes), from);
    const int32_t keptZones = state.zones;
    Search(list, points, from, state, strokes, level,
           [list, resumeNext](int32_t j, const ZoneList::Before& before) {
               if (j == resumeNext) list->resume = before;
           });
    list->resumeStroke = resumeNext;

    // Provisional: open, or decided by a provisional point (Pi..Pm+2). Only
    // zones from the one the resumed search was in can have changed.
    std::vector<strokeseg_zone>& zones = list->zones;
    for (size_t k = static_cast<size_t>(std::max(keptZones - 1, 0)); k < zones.size(); ++k) {
        strokeseg_zone& z = zones[k];
        const int32_t afterLeaving = list->firstStroke[k] + z.strokes + 1;
        z.provisional = z.ended == 0 || afterLeaving >= settled ? 1 : 0;
    }
    list->settledPoints = settled;
    list->points = count;
}

int32_t ZoneSearchResume(int32_t firstChanged) { return std::max(firstChanged - 1, 0); }

int32_t FirstZoneToChange(const ZoneSearch& search, int32_t firstChanged) {
    if (search.before.empty()) return 0;
    const ZoneList::Before& state =
        search.before[static_cast<size_t>(ZoneSearchResume(firstChanged))];
    return state.searchFrom < 0 ? state.zones - 1 : state.zones;
}

void FollowZonesFrom(ZoneSearch* search, const strokeseg_point* points, int32_t count,
                     int32_t level, int32_t firstChanged) {
    std::vector<ZoneList::Before>& before = search->before;
    int32_t from = 0;
    ZoneList::Before state{0, 0, 0.0f, 0.0f};
    if (!before.empty()) {
        from = ZoneSearchResume(firstChanged);
        state = before[static_cast<size_t>(from)];
    }
    before.erase(before.begin() + from, before.end());
    Search(&search->list, points, from, state, StrokesOf(count), level,
           [&before](int32_t, const ZoneList::Before& b) { before.push_back(b); });
}

}  // namespace strokeseg::analysis
