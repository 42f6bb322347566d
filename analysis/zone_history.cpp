#include "zone_history.h"

#include <algorithm>
#include <limits>

#include "history.h"
#include "item_identity.h"
#include "zones.h"

namespace strokeseg::analysis {

namespace {

// One level's list as the result at the bar swept holds it, its zones, and
// the open row of each zone. What leaves a result is the tail of a list from
// some point on, so the zone search resumes there.
struct LevelSweep {
    int32_t level;
    std::vector<strokeseg_point> points;
    std::vector<int32_t> goneAt;  // the disappearedAt of each point's row
    ZoneSearch zones;
    std::vector<int32_t> zoneRow;
    // The rows of the zones the last change could touch: those rows hold the
    // zones as they were.
    std::vector<int32_t> beforeRow;

    // The bar where the list next loses points: the last one goes first
    // (what leaves a result is the tail from some point on).
    int32_t NextGone() const {
        return goneAt.empty() || goneAt.back() < 0 ? std::numeric_limits<int32_t>::max()
                                                   : goneAt.back();
    }
};

// The zones of the result at t, whose list changed from point firstChanged
// on: the rows of the zones that went end at t, those of the zones that came
// begin there.
void FollowAt(LevelSweep* sweep, int32_t t, int32_t firstChanged,
              std::vector<strokeseg_zone_row>* rows) {
    const ZoneList& list = sweep->zones.list;
    const auto first = static_cast<size_t>(FirstZoneToChange(sweep->zones, firstChanged));
    const auto from = static_cast<std::ptrdiff_t>(first);
    const std::vector<int32_t>& beforeRow = sweep->beforeRow;
    sweep->beforeRow.assign(sweep->zoneRow.begin() + from, sweep->zoneRow.end());
    sweep->zoneRow.resize(first);
    FollowZonesFrom(&sweep->zones, sweep->points.data(), static_cast<int32_t>(sweep->points.size()),
                    sweep->level, firstChanged);

    const strokeseg_zone* now = list.zones.data() + first;
    MatchByIdentity<ZoneRowIdentity>(
        0, static_cast<int32_t>(beforeRow.size()),
        [&](int32_t i) -> const strokeseg_zone& {
            return (*rows)[static_cast<size_t>(beforeRow[static_cast<size_t>(i)])].zone;
        },
        static_cast<int32_t>(list.zones.size() - first),
        [&](int32_t j) -> const strokeseg_zone& { return now[j]; },
        [&](int32_t i, int32_t) {
            sweep->zoneRow.push_back(sweep->beforeRow[static_cast<size_t>(i)]);
        },
        [&](int32_t oldBegin, int32_t oldEnd, int32_t newBegin, int32_t newEnd) {
            for (int32_t i = oldBegin; i < oldEnd; ++i) {
                strokeseg_zone_row& row =
                    (*rows)[static_cast<size_t>(sweep->beforeRow[static_cast<size_t>(i)])];
                row.disappearedAt = t;
                row.zone.provisional = 1;
            }
            for (int32_t j = newBegin; j < newEnd; ++j) {
                sweep->zoneRow.push_back(static_cast<int32_t>(rows->size()));
                strokeseg_zone_row& row = rows->emplace_back();
                row.zone = now[j];
                // What the history knows until the row ends.
                row.zone.provisional = now[j].ended == 0 ? 1 : 0;
                row.appearedAt = t;
                row.disappearedAt = -1;
            }
        });
}

}  // namespace

std::vector<strokeseg_zone_row> BuildZoneHistory(int32_t bars, const float* high, const float* low,
                                                 const float* third) {
    const std::vector<strokeseg_row> points = BuildHistory(bars, high, low, third);
    // Mostly a zone row for each point row or fewer: an open zone changes
    // with every stroke it takes.
    std::vector<strokeseg_zone_row> rows;
    rows.reserve(points.size());
    LevelSweep sweeps[2] = {{STROKESEG_STROKE, {}, {}, {}, {}, {}},
                            {STROKESEG_SEGMENT, {}, {}, {}, {}, {}}};
    // Room for every point at each level, and a zone for each: what a list
    // does not take stays untouched address space.
    for (LevelSweep& sweep : sweeps) {
        sweep.points.reserve(points.size());
        sweep.goneAt.reserve(points.size());
        ReserveZones(&sweep.zones.list, points.size());
        sweep.zones.before.reserve(points.size() + 1);
        sweep.zoneRow.reserve(points.size());
    }
    const strokeseg_row* next = points.data();
    const strokeseg_row* const end = next + points.size();
    for (;;) {
        int32_t t = next < end ? next->appearedAt : std::numeric_limits<int32_t>::max();
        for (const LevelSweep& sweep : sweeps) t = std::min(t, sweep.NextGone());
        if (t == std::numeric_limits<int32_t>::max()) break;
        // The result at t: stroke rows come before segment rows of a bar.
        for (LevelSweep& sweep : sweeps) {
            bool changed = false;
            while (!sweep.goneAt.empty() && sweep.goneAt.back() == t) {
                sweep.points.pop_back();
                sweep.goneAt.pop_back();
                changed = true;
            }
            const auto firstChanged = static_cast<int32_t>(sweep.points.size());
            for (; next < end && next->appearedAt == t && next->level == sweep.level; ++next) {
                sweep.points.push_back(strokeseg_point{next->bar, next->kind, next->value,
                                                       next->disappearedAt < 0 ? 0 : 1});
                sweep.goneAt.push_back(next->disappearedAt);
                changed = true;
            }
            if (changed) FollowAt(&sweep, t, firstChanged, &rows);
        }
    }
    return rows;
}

}  // namespace strokeseg::analysis
