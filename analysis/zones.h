// Pivot zones: where three or more consecutive strokes overlap.
//
// The points P0..Pn of a list (stroke endpoints, or segment extremes) make
// the strokes 0..n-1: stroke i runs from Pi to Pi+1, and its range is the
// lower and the higher of the two values.
//   A zone forms on three consecutive strokes i, i+1, i+2 whose ranges share
//   a band of positive width: zg, the lowest of their highs, above zd, the
//   highest of their lows. Otherwise the search tries from stroke i+1.
//   The band stays as those three strokes fixed it. Each following stroke j
//   that meets it (low_j < zg and high_j > zd) extends the zone; the first
//   one that does not ends it, having left up when its low is zg or above,
//   down otherwise. The zone's strokes are i..m, and the search for the
//   next zone starts at the leaving stroke m+1, so the last point of one
//   zone can be the first of the next.
//   A zone whose strokes reach the last point is open.
//   A zone is provisional when it is open or one of the points that decide
//   it (Pi..Pm+2, those that exist) is provisional.
// Only ordered comparisons decide, so a stroke with a NaN end forms no zone
// and meets none; of equal values the first one counts (zg, zd, gg, dd keep
// the sign of a zero as it came first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/select.h"
#include "strokeseg/analysis.h"
#include "zone_search.h"

namespace strokeseg::analysis {

// The zones of one list, and what the search knew before the first stroke
// that a later change of the list can touch (the one ending on its first
// provisional point), so that the search resumes there.
struct ZoneList {
    std::vector<strokeseg_zone> zones;
    std::vector<int32_t> firstStroke;  // of each zone
    // What the search knew before stroke resumeStroke.
    using Before = ZoneSearchState;
    Before resume = kZoneSearchStart;
    int32_t resumeStroke = 0;
    // The first provisional point and the number of points at the last call.
    int32_t settledPoints = 0;
    int32_t points = 0;
};

// Room for the zones of up to `points` points, so that FollowZones
// allocates nothing. Throws std::bad_alloc.
void ReserveZones(ZoneList* list, size_t points);

// The zones of points[0..count) at level (STROKESEG_STROKE or
// STROKESEG_SEGMENT). The provisional points are the last ones of a list,
// and a point that is not provisional stays as it is, in its place: so the
// points below list->settledPoints are those of the last call on list, and
// the search resumes at the stroke ending on the first point after them.
// Throws std::bad_alloc.
void FollowZones(ZoneList* list, const strokeseg_point* points, int32_t count, int32_t level);

// The first zone that FollowZones can change.
int32_t FirstZoneToChange(const ZoneList& list);

// Whether the zones already follow points: none changed since the last call
// on list (firstChanged: the first point that may differ) and the
// provisional ones start where they did.
inline bool ZonesFollowed(const ZoneList& list, const strokeseg_point* points, int32_t count,
                          int32_t firstChanged) {
    const int32_t settled = list.settledPoints;
    return firstChanged >= count && count == list.points &&
           (settled == 0 || points[settled - 1].provisional == 0) &&
           (settled == count || points[settled].provisional != 0);
}

// The same zone: the same level, first bar and band.
inline bool SameZone(const strokeseg_zone& a, const strokeseg_zone& b) {
    return a.level == b.level && a.firstBar == b.firstBar && BitsOf(a.zg) == BitsOf(b.zg) &&
           BitsOf(a.zd) == BitsOf(b.zd);
}

// Whether every field is the same, provisional aside.
inline bool SameZoneFields(const strokeseg_zone& a, const strokeseg_zone& b) {
    return SameZone(a, b) && a.lastBar == b.lastBar && BitsOf(a.gg) == BitsOf(b.gg) &&
           BitsOf(a.dd) == BitsOf(b.dd) && a.strokes == b.strokes && a.ended == b.ended &&
           a.breakout == b.breakout;
}

// Zones of one level in a result, for MatchByIdentity: a zone is its level,
// first bar and band, and no two begin on the same bar.
struct ZoneIdentity {
    static bool Same(const strokeseg_zone& a, const strokeseg_zone& b) { return SameZone(a, b); }
    static int64_t Order(const strokeseg_zone& z) { return z.firstBar; }
};

// The same for the rows of the zone history, which a zone keeps while all
// its fields stay.
struct ZoneRowIdentity {
    static bool Same(const strokeseg_zone& a, const strokeseg_zone& b) {
        return SameZoneFields(a, b);
    }
    static int64_t Order(const strokeseg_zone& z) { return z.firstBar; }
};

// Appends to changes what turned the zones `before` into those `now` (both
// in the order of firstBar), as far as its capacity goes: see
// strokeseg_zone_change. Between two zones that both hold, the dropped ones
// come first, then the formed ones.
void TellZoneChanges(const strokeseg_zone* before, int32_t beforeCount, const strokeseg_zone* now,
                     int32_t nowCount, std::vector<strokeseg_zone_change>* changes);

}  // namespace strokeseg::analysis
