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

#include <cstdint>
#include <vector>

#include "strokeseg/analysis.h"

namespace strokeseg::analysis {

// The zones of one list, and what the search knew before each stroke, so
// that a list changed from some point on resumes the search there.
struct ZoneList {
    std::vector<strokeseg_zone> zones;
    std::vector<int32_t> firstStroke;  // of each zone
    // Before stroke j: zones made before it, and either the first stroke the
    // search may start a zone on (searching) or -1 with the highest high and
    // lowest low so far of the last zone, which the stroke may extend.
    struct Before {
        int32_t zones;
        int32_t searchFrom;
        float gg, dd;
    };
    std::vector<Before> before;
    // The provisional points among P0..Pk-1, for k = 0..n+1.
    std::vector<int32_t> provisionalBefore;
    // Points below this one were not provisional at the last update, and so
    // stay as they are.
    int32_t settledPoints = 0;
};

// The zones of points[0..count) at level (STROKESEG_STROKE or
// STROKESEG_SEGMENT), given that points below firstChanged (and below
// list->settledPoints) are what they were at the last call on list.
// Throws std::bad_alloc, leaving the list for a call from 0.
void FollowZones(ZoneList* list, const strokeseg_point* points, int32_t count, int32_t level,
                 int32_t firstChanged);

// The same zone: the same level, first bar and band.
bool SameZone(const strokeseg_zone& a, const strokeseg_zone& b);

// Whether every field is the same, provisional aside.
bool SameZoneFields(const strokeseg_zone& a, const strokeseg_zone& b);

}  // namespace strokeseg::analysis
