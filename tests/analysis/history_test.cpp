// The as-of history replayed to every bar equals the plug-in on that prefix,
// and the batch lists of every prefix are the rows that the history holds
// there, with nothing marked final that a later bar drops.
#include "history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "prefix_results.h"
#include "support/series_match.h"

namespace {

// EXPECT rather than ASSERT, because a gtest ASSERT may only stand in a function that returns
// void. The rows are copied out, so callers keep nothing that belongs to the library.
std::vector<strokeseg_row> History(const Bars& bars) {
    strokeseg_history* history = nullptr;
    const int result =
        strokeseg_history_build(static_cast<int32_t>(bars.high.size()), bars.high.data(),
                                bars.low.data(), bars.third.data(), &history);
    EXPECT_EQ(result, STROKESEG_OK);
    // The row pointer is read out of the history object, so the copy has to be taken before the
    // free.
    const strokeseg_row* rows = strokeseg_history_rows(history);
    std::vector<strokeseg_row> copy(rows, rows + strokeseg_history_count(history));
    strokeseg_history_free(history);
    return copy;
}

// A row covers the half-open stretch from appearedAt up to, but not including, disappearedAt; -1
// means it was never dropped. A row with 5 and 8 is held at bars 5, 6 and 7, and no longer at 8.
bool Holds(const strokeseg_row& r, int32_t t) {
    return r.appearedAt <= t && (r.disappearedAt == -1 || r.disappearedAt > t);
}

using Item = std::tuple<int32_t, int32_t, int32_t, uint32_t>;  // level, kind, bar, value bits

// The value goes into the key as its bits: a NaN compared as a float has no place in the order a
// std::map needs, and 0 and -0 would fall together.
Item ItemOf(int32_t level, int32_t kind, int32_t bar, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Item{level, kind, bar, bits};
}

TEST(History, ReplayedToEveryBarEqualsThePluginOnThatPrefix) {
    for (const Bars& bars : TestSeries()) {
        SCOPED_TRACE(bars.name);
        // Built once, from the whole series, and then asked about every shorter prefix: the rows
        // have to tell the past as it looked at t, not as later bars settled it.
        const std::vector<strokeseg_row> rows = History(bars);
        const auto n = static_cast<int32_t>(bars.high.size());
        for (int32_t t = 0; t < n; ++t) {
            const SeriesPair expected = PluginOnPrefix(bars, t);
            const SeriesPair replayed = ReplayRows(rows, bars, t);
            ASSERT_TRUE(SameSeries(replayed.strokes, expected.strokes)) << "t " << t;
            ASSERT_TRUE(SameSeries(replayed.segments, expected.segments)) << "t " << t;
        }
    }
}

// Rows in the order they appeared, each an item inside its prefix, and no
// row continuing one of the same item: with the rows held at every bar
// being the lists there, each row is one maximal stretch.
void ExpectStretches(const std::vector<strokeseg_row>& rows) {
    std::map<Item, int32_t> lastDisappearance;
    int32_t appeared = 0;
    for (const strokeseg_row& r : rows) {
        ASSERT_GE(r.appearedAt, appeared) << "rows in the order they appeared";
        appeared = r.appearedAt;
        ASSERT_TRUE(r.disappearedAt == -1 || r.disappearedAt > r.appearedAt);
        // Bar 0 and bar t carry the third series: no endpoint there.
        if (r.level == STROKESEG_STROKE) {
            ASSERT_GE(r.bar, 1);
            ASSERT_LT(r.bar, r.appearedAt);
        }
        // An item that comes back gets a new row, never one that continues
        // the row before it.
        const Item item = ItemOf(r.level, r.kind, r.bar, r.value);
        const auto before = lastDisappearance.find(item);
        if (before != lastDisappearance.end()) {
            ASSERT_NE(before->second, -1) << "two open rows of the item at bar " << r.bar;
            ASSERT_LT(before->second, r.appearedAt)
                << "a row of the item at bar " << r.bar << " continues the one before it";
        }
        lastDisappearance[item] = r.disappearedAt;
    }
}

TEST(History, RowsAreStretchesOfEndpointsInsideTheirPrefix) {
    for (const Bars& bars : TestSeries()) {
        SCOPED_TRACE(bars.name);
        ExpectStretches(History(bars));
    }
}

// The lists of every prefix are exactly the rows held there, and nothing
// marked final there is gone later.
void ExpectPrefixesListWhatRowsHold(const Bars& bars, const std::vector<strokeseg_row>& rows) {
    const auto n = static_cast<int32_t>(bars.high.size());
    for (int32_t t = 0; t < n; ++t) {
        std::vector<float> strokes(static_cast<size_t>(t + 1));
        std::vector<float> segments(static_cast<size_t>(t + 1));
        strokeseg_lists* lists = nullptr;
        ASSERT_EQ(strokeseg_analyze(t + 1, bars.high.data(), bars.low.data(), bars.third.data(),
                                    strokes.data(), segments.data(), &lists),
                  STROKESEG_OK);
        const SeriesPair expected = PluginOnPrefix(bars, t);
        ASSERT_TRUE(SameSeries(strokes, expected.strokes)) << "t " << t;
        ASSERT_TRUE(SameSeries(segments, expected.segments)) << "t " << t;

        std::map<Item, bool> listed;  // item -> provisional
        for (int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
            const strokeseg_point* p = strokeseg_lists_points(lists, level);
            for (int32_t i = 0; i < strokeseg_lists_count(lists, level); ++i) {
                listed[ItemOf(level, p[i].kind, p[i].bar, p[i].value)] = p[i].provisional != 0;
            }
        }
        strokeseg_lists_free(lists);
        size_t held = 0;
        for (const strokeseg_row& r : rows) {
            if (!Holds(r, t)) continue;
            ++held;
            const auto found = listed.find(ItemOf(r.level, r.kind, r.bar, r.value));
            ASSERT_NE(found, listed.end()) << "t " << t << " bar " << r.bar;
            if (!found->second) {
                ASSERT_EQ(r.disappearedAt, -1)
                    << "final at " << t << ", gone later: bar " << r.bar << " level " << r.level;
            }
        }
        ASSERT_EQ(held, listed.size()) << "t " << t;
    }
}

TEST(Lists, EveryPrefixListsWhatTheHistoryHoldsAndFinalItemsStay) {
    for (const Bars& bars : TestSeries()) {
        if (bars.high.size() > 1100) continue;  // a batch per prefix: quadratic
        SCOPED_TRACE(bars.name);
        ExpectPrefixesListWhatRowsHold(bars, History(bars));
    }
}

// An extreme that moves up its list as the one before it drops stays in
// one row, in the history from the pass and in the one bar by bar alike.
TEST(History, AnExtremeThatMovesUpItsListKeepsItsRow) {
    const Bars bars = BottomThatMovesUp();
    const auto n = static_cast<int32_t>(bars.high.size());
    for (const std::vector<strokeseg_row>& rows :
         {History(bars), strokeseg::analysis::HistoryBarByBar(n, bars.high.data(), bars.low.data(),
                                                              bars.third.data())}) {
        std::vector<std::pair<int32_t, int32_t>> bottomRows;
        for (const strokeseg_row& r : rows) {
            if (r.level == STROKESEG_SEGMENT && r.kind == STROKESEG_BOTTOM && r.bar == 13) {
                bottomRows.emplace_back(r.appearedAt, r.disappearedAt);
            }
        }
        EXPECT_EQ(bottomRows, (std::vector<std::pair<int32_t, int32_t>>{{27, -1}}));
        ExpectStretches(rows);
        ExpectPrefixesListWhatRowsHold(bars, rows);
    }
}

// Series around 0, where endpoints at or below 0 are no marks and extremes
// often move up their lists: every row is one maximal stretch of the
// results that hold its item.
TEST(History, RowsAreMaximalStretchesAroundZero) {
    for (const Bars& bars : SeriesAroundZero(29, 3000)) {
        SCOPED_TRACE(bars.name);
        const std::vector<strokeseg_row> rows = History(bars);
        ExpectStretches(rows);
        ExpectPrefixesListWhatRowsHold(bars, rows);
    }
}

}  // namespace
