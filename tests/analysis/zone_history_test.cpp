// The zone history replayed to every bar holds the batch zones of that
// prefix, its rows are stretches, and no zone a batch marks final changes in
// the results of later bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "prefix_results.h"
#include "zone_reference.h"
#include "zones.h"

namespace {

using strokeseg::analysis::SameZoneFields;

std::vector<strokeseg_zone_row> ZoneHistory(const Bars& bars) {
    strokeseg_zone_history* history = nullptr;
    EXPECT_EQ(strokeseg_zone_history_build(static_cast<int32_t>(bars.high.size()), bars.high.data(),
                                           bars.low.data(), bars.third.data(), &history),
              STROKESEG_OK);
    const strokeseg_zone_row* rows = strokeseg_zone_history_rows(history);
    std::vector<strokeseg_zone_row> copy(rows, rows + strokeseg_zone_history_count(history));
    strokeseg_zone_history_free(history);
    return copy;
}

// The batch zones of bars 0..t.
std::vector<strokeseg_zone> BatchZones(const Bars& bars, int32_t t, int32_t level) {
    strokeseg_lists* lists = nullptr;
    EXPECT_EQ(strokeseg_analyze(t + 1, bars.high.data(), bars.low.data(), bars.third.data(),
                                nullptr, nullptr, &lists),
              STROKESEG_OK);
    const strokeseg_zone* z = strokeseg_lists_zones(lists, level);
    std::vector<strokeseg_zone> zones(z, z + strokeseg_lists_zone_count(lists, level));
    strokeseg_lists_free(lists);
    return zones;
}

// A walk in quarters through 0 whose third series is the close, and a bar
// at 0 now and then: many endpoints at or below 0 are no marks, and a
// segment extreme drops from a result while one after it stays, moving up
// its list.
Bars WalkThroughZero() {
    Bars bars{"walk through zero", {}, {}, {}};
    uint64_t state = 366701;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 33);
    };
    float close = 0.0f;
    for (int i = 0; i < 600; ++i) {
        close += static_cast<float>(static_cast<int>(next() % 5) - 2);
        const float reach = static_cast<float>(next() % 4) * 0.25f;
        const bool zero = next() % 50 == 0;
        bars.high.push_back(zero ? 0.0f : close + reach);
        bars.low.push_back(zero ? 0.0f : close - reach);
        bars.third.push_back(zero ? 0.0f : close);
    }
    return bars;
}

std::vector<Bars> ZoneTestSeries() {
    std::vector<Bars> series = TestSeries();
    series.push_back(WalkThroughZero());
    return series;
}

bool Holds(const strokeseg_zone_row& r, int32_t t) {
    return r.appearedAt <= t && (r.disappearedAt == -1 || r.disappearedAt > t);
}

// The zones the rows hold at t, in the order of firstBar.
std::vector<strokeseg_zone> Replayed(const std::vector<strokeseg_zone_row>& rows, int32_t t,
                                     int32_t level) {
    std::vector<strokeseg_zone> zones;
    for (const strokeseg_zone_row& r : rows) {
        if (r.zone.level == level && Holds(r, t)) zones.push_back(r.zone);
    }
    std::sort(zones.begin(), zones.end(), [](const strokeseg_zone& a, const strokeseg_zone& b) {
        return a.firstBar < b.firstBar;
    });
    return zones;
}

::testing::AssertionResult SameFields(const std::vector<strokeseg_zone>& a,
                                      const std::vector<strokeseg_zone>& b) {
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << a.size() << " zones against " << b.size();
    }
    for (size_t k = 0; k < a.size(); ++k) {
        if (!SameZoneFields(a[k], b[k])) {
            return ::testing::AssertionFailure() << "zone " << k << " from bar " << a[k].firstBar;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ZoneHistory, ReplayedToEveryBarHoldsTheBatchZonesOfThatPrefix) {
    int32_t settled = 0;
    for (const Bars& bars : ZoneTestSeries()) {
        SCOPED_TRACE(bars.name);
        const std::vector<strokeseg_zone_row> rows = ZoneHistory(bars);
        const auto n = static_cast<int32_t>(bars.high.size());
        for (int32_t t = 0; t < n; ++t) {
            for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
                const std::vector<strokeseg_zone> batch = BatchZones(bars, t, level);
                ASSERT_TRUE(SameFields(Replayed(rows, t, level), batch))
                    << "level " << level << ", t " << t;
                // A zone that is not provisional stays as it is for good.
                for (const strokeseg_zone& z : batch) {
                    if (z.provisional != 0) continue;
                    ++settled;
                    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(),
                                            [&](const strokeseg_zone_row& r) {
                                                return r.disappearedAt == -1 && r.appearedAt <= t &&
                                                       SameZoneFields(r.zone, z);
                                            }))
                        << "the zone from bar " << z.firstBar << " final at " << t
                        << " changes later";
                }
            }
        }
        // The rows the whole series holds are its zones. A row is
        // provisional when it ends or its zone is open.
        for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
            std::vector<strokeseg_zone> held;
            for (const strokeseg_zone_row& r : rows) {
                ASSERT_EQ(r.zone.provisional, r.disappearedAt != -1 || r.zone.ended == 0);
                if (r.zone.level == level && r.disappearedAt == -1) held.push_back(r.zone);
            }
            EXPECT_TRUE(SameFields(held, BatchZones(bars, n - 1, level))) << "level " << level;
        }
    }
    EXPECT_GT(settled, 0);
}

TEST(ZoneHistory, RowsAreStretchesInTheOrderTheyAppeared) {
    for (const Bars& bars : ZoneTestSeries()) {
        SCOPED_TRACE(bars.name);
        const std::vector<strokeseg_zone_row> rows = ZoneHistory(bars);
        for (size_t k = 0; k < rows.size(); ++k) {
            const strokeseg_zone_row& r = rows[k];
            ASSERT_TRUE(r.disappearedAt == -1 || r.disappearedAt > r.appearedAt) << "row " << k;
            if (k > 0) {
                const strokeseg_zone_row& p = rows[k - 1];
                const auto key = [](const strokeseg_zone_row& x) {
                    return std::make_tuple(x.appearedAt, x.zone.level, x.zone.firstBar);
                };
                ASSERT_LT(key(p), key(r)) << "row " << k;
            }
            // A zone that comes back gets a new row after the one before
            // it ended, never one beside it.
            for (size_t j = 0; j < k; ++j) {
                if (!SameZoneFields(rows[j].zone, r.zone)) continue;
                ASSERT_NE(rows[j].disappearedAt, -1) << "rows " << j << " and " << k;
                ASSERT_LT(rows[j].disappearedAt, r.appearedAt) << "rows " << j << " and " << k;
            }
        }
    }
}

TEST(ZoneHistory, RefusesWhatItCannotBuild) {
    const float bar[] = {1.0f};
    strokeseg_zone_history* history = nullptr;
    EXPECT_EQ(strokeseg_zone_history_build(1, bar, bar, bar, nullptr), STROKESEG_BAD_ARGUMENT);
    EXPECT_EQ(strokeseg_zone_history_build(-1, bar, bar, bar, &history), STROKESEG_BAD_ARGUMENT);
    EXPECT_EQ(strokeseg_zone_history_build(1, nullptr, bar, bar, &history), STROKESEG_BAD_ARGUMENT);
    ASSERT_EQ(strokeseg_zone_history_build(0, nullptr, nullptr, nullptr, &history), STROKESEG_OK);
    EXPECT_EQ(strokeseg_zone_history_count(history), 0);
    EXPECT_EQ(strokeseg_zone_history_rows(history), nullptr);
    strokeseg_zone_history_free(history);
    EXPECT_EQ(strokeseg_zone_history_count(nullptr), 0);
}

}  // namespace
