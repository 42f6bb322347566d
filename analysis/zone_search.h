// The zone search itself (the rule in zones.h), over any storage for the
// zones found: the library keeps them in vectors, the companion plug-in in
// arrays of its own.
//
// Zones is a list of strokeseg_zone and FirstStrokes one of int32_t, each
// with size(), resize() to a smaller size, back(), emplace_back() and
// push_back() as std::vector has them; their room for one zone per stroke
// is the caller's to give.
#pragma once

#include <cstddef>
#include <cstdint>

#include "strokeseg/analysis.h"

namespace strokeseg::analysis {

// What the search knows before a stroke: the zones made before it, and
// either the first stroke it may start a zone on (searching) or -1 with the
// highest high and lowest low so far of the last zone, which the stroke may
// extend.
struct ZoneSearchState {
    int32_t zones;
    int32_t searchFrom;
    float gg, dd;
};

constexpr ZoneSearchState kZoneSearchStart{0, 0, 0.0f, 0.0f};

namespace zone_rule {

struct Range {
    float low, high;
};

// Of equal ends the first gives both bounds; a stroke with a NaN end gets
// NaN for both, which no comparison takes.
inline Range RangeOf(float from, float to) {
    if (to < from) return Range{to, from};
    if (to > from) return Range{from, to};
    if (to == from) return Range{from, from};
    const float nan = from != from ? from : to;
    return Range{nan, nan};
}

inline float Lower(float kept, float next) { return next < kept ? next : kept; }
inline float Higher(float kept, float next) { return next > kept ? next : kept; }

inline bool Meets(const Range& r, float zg, float zd) { return r.low < zg && r.high > zd; }

}  // namespace zone_rule

// The search over strokes from..strokes-1 from state, the state before stroke
// from, with the zones made before it in *zones (and their first strokes in
// *firstStroke). visit(j, state) sees the state before every stroke j from
// `from` on, and after the last one (j == strokes). Closes an open last
// zone. Returns the state at the end.
template <typename Zones, typename FirstStrokes, typename Visit>
ZoneSearchState SearchZones(Zones* zones, FirstStrokes* firstStroke, const strokeseg_point* points,
                            int32_t from, ZoneSearchState state, int32_t strokes, int32_t level,
                            const Visit& visit) {
    using zone_rule::Higher;
    using zone_rule::Lower;
    using zone_rule::Range;
    using zone_rule::RangeOf;
    zones->resize(static_cast<size_t>(state.zones));
    firstStroke->resize(static_cast<size_t>(state.zones));

    auto close = [&](int32_t last, int32_t leaving, const Range& left) {
        strokeseg_zone& z = zones->back();
        z.lastBar = points[last].bar;
        z.gg = state.gg;
        z.dd = state.dd;
        z.strokes = last - firstStroke->back();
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
            const strokeseg_zone& z = zones->back();
            if (zone_rule::Meets(r, z.zg, z.zd)) {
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
        strokeseg_zone& z = zones->emplace_back();
        z.level = level;
        z.firstBar = points[j - 2].bar;
        z.zg = zg;
        z.zd = zd;
        firstStroke->push_back(j - 2);
        state.zones = static_cast<int32_t>(zones->size());
        state.searchFrom = -1;
        state.gg = Higher(Higher(a.high, b.high), r.high);
        state.dd = Lower(Lower(a.low, b.low), r.low);
    }
    visit(strokes, state);
    if (state.searchFrom < 0) close(strokes, -1, Range{0.0f, 0.0f});
    return state;
}

// The strokes between count points.
inline int32_t StrokesOf(int32_t points) { return points > 1 ? points - 1 : 0; }

}  // namespace strokeseg::analysis
