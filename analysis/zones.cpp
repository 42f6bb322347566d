/*
 * Finds the pivot zones of a growing point list and tells how one set of zones became another.
 * FollowZones resumes from the state its last call left in the ZoneList, so one list must serve
 * successive calls, and then marks which zones are still provisional. TellZoneChanges pairs old
 * and new zones by identity.
 */
#include "zones.h"

#include <algorithm>

#include "common/select.h"
#include "item_identity.h"

namespace strokeseg::analysis {

void TellZoneChanges(const strokeseg_zone* before, int32_t beforeCount, const strokeseg_zone* now,
                     int32_t nowCount, std::vector<strokeseg_zone_change>* changes) {
    auto tell = [changes](int32_t action, const strokeseg_zone& z) {
        // Never grows the vector, so nothing is allocated here and changes beyond the capacity are
        // dropped.
        if (changes->size() < changes->capacity()) changes->push_back({action, z});
    };
    MatchByIdentity<ZoneIdentity>(
        0, beforeCount, [&](int32_t i) -> const strokeseg_zone& { return before[i]; }, nowCount,
        [&](int32_t j) -> const strokeseg_zone& { return now[j]; },
        [&](int32_t i, int32_t j) {
            // A zone whose provisional flag alone changed is not told.
            if (SameZoneFields(before[i], now[j])) return;
            tell(now[j].ended != 0 ? STROKESEG_ZONE_ENDED : STROKESEG_ZONE_EXTENDED, now[j]);
        },
        [&](int32_t oldBegin, int32_t oldEnd, int32_t newBegin, int32_t newEnd) {
            for (int32_t i = oldBegin; i < oldEnd; ++i) tell(STROKESEG_ZONE_DROPPED, before[i]);
            for (int32_t j = newBegin; j < newEnd; ++j) tell(STROKESEG_ZONE_FORMED, now[j]);
        });
}

void ReserveZones(ZoneList* list, size_t points) {
    // Each zone takes at least three strokes of its own, so there are fewer zones than points.
    list->zones.reserve(points);
    list->firstStroke.reserve(points);
}

int32_t FirstZoneToChange(const ZoneList& list) {
    // A negative searchFrom means the search stands inside the last counted zone, which can still
    // change.
    return list.resume.searchFrom < 0 ? list.resume.zones - 1 : list.resume.zones;
}

void FollowZones(ZoneList* list, const strokeseg_point* points, int32_t count, int32_t level) {
    const int32_t strokes = StrokesOf(count);
    int32_t settled = count;
    while (settled > 0 && points[settled - 1].provisional != 0) --settled;
    int32_t from = list->resumeStroke;
    ZoneList::Before state = list->resume;
    if (from > strokes) {
        // Not a list that grew from the last one: from the start.
        from = 0;
        state = kZoneSearchStart;
    }
    // With 7 points, the first 5 settled, this is stroke 4, from P4 to the provisional P5.
    const int32_t resumeNext = std::max(std::min(settled - 1, strokes), from);
    const int32_t keptZones = state.zones;
    SearchZones(&list->zones, &list->firstStroke, points, from, state, strokes, level,
                [list, resumeNext](int32_t j, const ZoneList::Before& before) {
                    if (j == resumeNext) list->resume = before;
                });
    list->resumeStroke = resumeNext;

    // Provisional: open, or decided by a provisional point (Pi..Pm+2). Only
    // zones from the one the resumed search was in can have changed.
    std::vector<strokeseg_zone>& zones = list->zones;
    for (size_t k = static_cast<size_t>(std::max(keptZones - 1, 0)); k < zones.size(); ++k) {
        strokeseg_zone& z = zones[k];
        // The point ending the leaving stroke: first stroke 2 and 3 strokes give P6, so the zone
        // needs settled to be at least 7.
        const int32_t afterLeaving = list->firstStroke[k] + z.strokes + 1;
        z.provisional = z.ended == 0 || afterLeaving >= settled ? 1 : 0;
    }
    list->settledPoints = settled;
    list->points = count;
}

}  // namespace strokeseg::analysis
