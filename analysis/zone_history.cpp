#include "zone_history.h"

#include <algorithm>
#include <limits>

#include "engine.h"
#include "history.h"
#include "zones.h"

namespace strokeseg::analysis {

namespace {

// One level's list as the result at the bar swept holds it, its zones, and
// the open row of each zone.
struct LevelSweep {
    int32_t level;
    std::vector<strokeseg_point> points;
    std::vector<int32_t> goneAt;  // the disappearedAt of each point's row
    ZoneList zones;
    std::vector<int32_t> zoneRow;
    // The zones the last change could touch, as they were, and their rows.
    std::vector<strokeseg_zone> before;
    std::vector<int32_t> beforeRow;

    // The bar where the list next loses a point: the last one goes first
    // (what leaves a result is the tail from some point on).
    int32_t NextGone() const {
        return goneAt.empty() || goneAt.back() < 0 ? std::numeric_limits<int32_t>::max()
                                                   : goneAt.back();
    }
};

void AddZoneRow(std::vector<strokeseg_zone_row>* rows, const strokeseg_zone& zone, int32_t t) {
    strokeseg_zone_row& row = rows->emplace_back();
    row.zone = zone;
    row.appearedAt = t;
    row.disappearedAt = -1;
}

// The zones of the result at t, whose list changed from point firstChanged
// on: the rows of the zones that went end at t, those of the zones that came
// begin there.
void FollowAt(LevelSweep* sweep, int32_t t, int32_t firstChanged,
              std::vector<strokeseg_zone_row>* rows) {
    ZoneList& list = sweep->zones;
    const auto count = static_cast<int32_t>(sweep->points.size());
    const auto first =
        static_cast<size_t>(FirstZoneFrom(list, ZoneResumeStroke(list, count, firstChanged)));
    const auto from = static_cast<std::ptrdiff_t>(first);
    sweep->before.assign(list.zones.begin() + from, list.zones.end());
    sweep->beforeRow.assign(sweep->zoneRow.begin() + from, sweep->zoneRow.end());
    sweep->zoneRow.resize(first);
    FollowZones(&list, sweep->points.data(), count, sweep->level, firstChanged);

    const std::vector<strokeseg_zone>& before = sweep->before;
    size_t b = 0, n = first;
    while (b < before.size() || n < list.zones.size()) {
        const strokeseg_zone* now = n < list.zones.size() ? &list.zones[n] : nullptr;
        if (now != nullptr && b < before.size() && SameZoneFields(before[b], *now)) {
            sweep->zoneRow.push_back(sweep->beforeRow[b++]);
            ++n;
        } else if (b < before.size() && (now == nullptr || before[b].firstBar <= now->firstBar)) {
            (*rows)[static_cast<size_t>(sweep->beforeRow[b++])].disappearedAt = t;
        } else {
            sweep->zoneRow.push_back(static_cast<int32_t>(rows->size()));
            AddZoneRow(rows, *now, t);
            ++n;
        }
    }
}

// A zone that a later result no longer holds as it is was provisional in
// every result that held it; those that the whole series holds are as its
// result has them.
void SetProvisional(const LevelSweep& sweep, const std::vector<strokeseg_point>& finalPoints,
                    std::vector<strokeseg_zone_row>* rows) {
    ZoneList finalZones;
    FollowZones(&finalZones, finalPoints.data(), static_cast<int32_t>(finalPoints.size()),
                sweep.level, 0);
    for (size_t k = 0; k < sweep.zoneRow.size() && k < finalZones.zones.size(); ++k) {
        (*rows)[static_cast<size_t>(sweep.zoneRow[k])].zone.provisional =
            finalZones.zones[k].provisional;
    }
}

}  // namespace

std::vector<strokeseg_zone_row> BuildZoneHistory(int32_t bars, const float* high, const float* low,
                                                 const float* third) {
    const std::vector<strokeseg_row> points = BuildHistory(bars, high, low, third);
    std::vector<strokeseg_zone_row> rows;
    LevelSweep sweeps[2] = {{STROKESEG_STROKE, {}, {}, {}, {}, {}, {}},
                            {STROKESEG_SEGMENT, {}, {}, {}, {}, {}, {}}};
    size_t next = 0;
    for (;;) {
        int32_t t =
            next < points.size() ? points[next].appearedAt : std::numeric_limits<int32_t>::max();
        for (const LevelSweep& sweep : sweeps) t = std::min(t, sweep.NextGone());
        if (t == std::numeric_limits<int32_t>::max()) break;
        // The result at t: stroke rows come before segment rows of a bar.
        for (LevelSweep& sweep : sweeps) {
            size_t kept = sweep.points.size();
            while (kept > 0 && sweep.goneAt[kept - 1] == t) --kept;
            const bool lost = kept < sweep.points.size();
            sweep.points.resize(kept);
            sweep.goneAt.resize(kept);
            bool came = false;
            for (; next < points.size() && points[next].appearedAt == t &&
                   points[next].level == sweep.level;
                 ++next) {
                const strokeseg_row& r = points[next];
                sweep.points.push_back(strokeseg_point{r.bar, r.kind, r.value, 0});
                sweep.goneAt.push_back(r.disappearedAt);
                came = true;
            }
            if (lost || came) FollowAt(&sweep, t, static_cast<int32_t>(kept), &rows);
        }
    }
    for (strokeseg_zone_row& row : rows) row.zone.provisional = row.disappearedAt < 0 ? 0 : 1;
    if (!rows.empty()) {
        Engine engine;
        std::vector<float> strokes(static_cast<size_t>(bars));
        AnalyzeSeries(&engine, bars, high, low, third, strokes.data());
        SetProvisional(sweeps[STROKESEG_STROKE], engine.strokes, &rows);
        SetProvisional(sweeps[STROKESEG_SEGMENT], engine.segments, &rows);
    }
    return rows;
}

}  // namespace strokeseg::analysis
