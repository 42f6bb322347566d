// The batch lists and the history taken from function 1's stroke pass are
// those of the bars sealed one at a time (the stream's path, held to the
// plug-in on every prefix), provisional flags included, also on long series
// whose lanes the pass checks and runs again.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine.h"
#include "history.h"
#include "prefix_results.h"
#include "support/random_series.h"
#include "support/series_match.h"

namespace {

using strokeseg::analysis::Engine;

::testing::AssertionResult SameList(const std::vector<strokeseg_point>& actual,
                                    const std::vector<strokeseg_point>& expected) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << actual.size() << " items against " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        const strokeseg_point& a = actual[i];
        const strokeseg_point& e = expected[i];
        if (a.bar != e.bar || a.kind != e.kind || !SameBits(a.value, e.value) ||
            a.provisional != e.provisional) {
            return ::testing::AssertionFailure()
                   << "item " << i << ": bar " << a.bar << " kind " << a.kind << " value "
                   << a.value << " provisional " << a.provisional << " against bar " << e.bar
                   << " kind " << e.kind << " value " << e.value << " provisional "
                   << e.provisional;
        }
    }
    return ::testing::AssertionSuccess();
}

// A walk of long stretches with a drift (strokes longer than the lanes'
// warm-up, so that lanes are run again) and stretches of small steps.
Bars LongWalk(uint32_t seed, size_t length, double drift) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(drift, 1.0);
    Bars bars{
        "walk of " + std::to_string(length) + " bars, drift " + std::to_string(drift), {}, {}, {}};
    double close = 1000.0;
    for (size_t i = 0; i < length; ++i) {
        const double open = close;
        close += step(rng) * (i / 5000 % 3 == 0 ? 0.1 : 1.0);
        const double reach = std::fabs(step(rng)) * 0.5;
        bars.high.push_back(static_cast<float>(std::fmax(open, close) + reach));
        bars.low.push_back(static_cast<float>(std::fmin(open, close) - reach));
        bars.third.push_back(static_cast<float>(close));
    }
    return bars;
}

std::vector<Bars> LongSeries() {
    std::vector<Bars> series;
    series.push_back(LongWalk(1, 200000, 0.0));
    series.push_back(LongWalk(2, 200000, 0.05));
    std::mt19937 rng(kRandomSeriesSeed);
    for (size_t length : {size_t{5000}, size_t{60000}}) {
        const RandomPriceBars r = MakeAdversarialBars(rng, length);
        series.push_back(Bars{"adversarial " + std::to_string(length), r.high, r.low, r.third});
    }
    // A price of exactly 0 somewhere: the pass could not show an endpoint
    // of that value, so the batch seals the bars one at a time.
    Bars zero = LongWalk(3, 20000, 0.0);
    for (float& v : zero.low) v -= 1000.0f;
    for (float& v : zero.high) v -= 1000.0f;
    zero.low[12345] = 0.0f;
    zero.name = "walk around 0";
    series.push_back(zero);
    // Whole prices around 0: many endpoints of value exactly +0 (and -0),
    // which function 1's output cannot tell from no endpoint.
    Bars whole = LongWalk(4, 20000, 0.0);
    for (std::vector<float>* prices : {&whole.high, &whole.low, &whole.third}) {
        for (float& v : *prices) v = std::nearbyint((v - 1000.0f) * 0.5f);
    }
    whole.name = "whole prices around 0";
    series.push_back(whole);
    return series;
}

TEST(BatchPass, ListsAreThoseOfTheBarsSealedOneAtATime) {
    std::vector<Bars> series = TestSeries();
    for (Bars& bars : LongSeries()) series.push_back(std::move(bars));
    for (const Bars& bars : series) {
        SCOPED_TRACE(bars.name);
        const auto n = static_cast<int32_t>(bars.high.size());
        Engine batch;
        std::vector<float> strokes(bars.high.size());
        strokeseg::analysis::AnalyzeSeries(&batch, n, bars.high.data(), bars.low.data(),
                                           bars.third.data(), strokes.data());
        Engine sealed;
        strokeseg::analysis::RunSeries(&sealed, n, bars.high.data(), bars.low.data(),
                                       bars.third.data());
        EXPECT_TRUE(SameList(batch.strokes, sealed.strokes));
        EXPECT_TRUE(SameList(batch.segments, sealed.segments));
        if (n > 0) {
            const SeriesPair plugin = PluginOnPrefix(bars, n - 1);
            EXPECT_TRUE(SameSeries(strokes, plugin.strokes));
        }
    }
}

TEST(BatchPass, HistoryIsThatOfTheBarsAppendedOneAtATime) {
    for (const Bars& bars : LongSeries()) {
        SCOPED_TRACE(bars.name);
        const auto n = static_cast<int32_t>(bars.high.size());
        const std::vector<strokeseg_row> fast = strokeseg::analysis::BuildHistory(
            n, bars.high.data(), bars.low.data(), bars.third.data());
        const std::vector<strokeseg_row> slow = strokeseg::analysis::HistoryBarByBar(
            n, bars.high.data(), bars.low.data(), bars.third.data());
        ASSERT_EQ(fast.size(), slow.size());
        for (size_t i = 0; i < fast.size(); ++i) {
            const strokeseg_row& f = fast[i];
            const strokeseg_row& s = slow[i];
            ASSERT_TRUE(f.level == s.level && f.kind == s.kind && f.bar == s.bar &&
                        SameBits(f.value, s.value) && f.appearedAt == s.appearedAt &&
                        f.disappearedAt == s.disappearedAt)
                << "row " << i << ": level " << f.level << " kind " << f.kind << " bar " << f.bar
                << " from " << f.appearedAt << " to " << f.disappearedAt << " against level "
                << s.level << " kind " << s.kind << " bar " << s.bar << " from " << s.appearedAt
                << " to " << s.disappearedAt;
        }
    }
}

// The prefixes sampled are the first thousand and then one in four hundred
// at random places (each costs the plug-in on the whole prefix).
TEST(BatchPass, HistoryOfLongSeriesReplaysToThePluginOnSampledPrefixes) {
    std::mt19937 rng(20261222);
    for (const Bars& bars : LongSeries()) {
        SCOPED_TRACE(bars.name);
        const auto n = static_cast<int32_t>(bars.high.size());
        const std::vector<strokeseg_row> rows = strokeseg::analysis::BuildHistory(
            n, bars.high.data(), bars.low.data(), bars.third.data());
        for (int32_t t = 0; t < n; t += t < 1000 ? 1 : 1 + static_cast<int32_t>(rng() % 800)) {
            const SeriesPair expected = PluginOnPrefix(bars, t);
            const SeriesPair replayed = ReplayRows(rows, bars, t);
            ASSERT_TRUE(SameSeries(replayed.strokes, expected.strokes)) << "at bar " << t;
            ASSERT_TRUE(SameSeries(replayed.segments, expected.segments)) << "at bar " << t;
        }
    }
}

}  // namespace
