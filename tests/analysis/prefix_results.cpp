/*
 * Supplies the analysis tests with bars and with the two sides of their comparisons. One path runs
 * the linked plug-in on a prefix, its second function fed by the output of its first. The other
 * rebuilds the two series from point lists or from history rows, which ReplayRows first cuts down
 * to the ones held at a bar. The bars come from seeded generators, sample price files and one
 * series written out by hand. The generated ones repeat from run to run only while the order of
 * the random draws stays as it is.
 */
#include "prefix_results.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#include "segments/segments.h"
#include "support/fuzz_series.h"
#include "support/plugin_under_test.h"
#include "support/price_file.h"
#include "support/random_series.h"

SeriesPair PluginOnPrefix(const Bars& bars, int32_t t) {
    // Set up on the first call and kept after that, since the tests come here once per prefix or
    // per stream call.
    static const PluginUnderTest plugin = LinkedPlugin();
    const int32_t n = t + 1;
    SeriesPair result{std::vector<float>(static_cast<size_t>(n)),
                      std::vector<float>(static_cast<size_t>(n))};
    plugin.strokes(n, result.strokes.data(), bars.high.data(), bars.low.data(), bars.third.data());
    // Reads the strokes written by the call above, so the two cannot change places.
    plugin.segments(n, result.segments.data(), result.strokes.data(), nullptr, nullptr);
    return result;
}

int StreamCall(strokeseg_stream* stream, const Bars& full, int32_t t, int call, int last,
               const std::function<float(float)>& draft, Bars* seen) {
    const auto b = static_cast<size_t>(t);
    // The draft function is not called for the last call, so a bar with last == 0 takes nothing
    // from a random generator behind it. High, low and third are separate statements, which fixes
    // the order of the draws.
    const float high = call == last ? full.high[b] : draft(full.high[b]);
    const float low = call == last ? full.low[b] : draft(full.low[b]);
    const float third = call == last ? full.third[b] : draft(full.third[b]);
    if (call > 0) {
        // An update replaces the newest bar, so seen stays at t + 1 bars; back() relies on call 0
        // having appended that bar.
        seen->high.back() = high;
        seen->low.back() = low;
        seen->third.back() = third;
        return strokeseg_stream_update_last(stream, high, low, third);
    }
    seen->high.push_back(high);
    seen->low.push_back(low);
    seen->third.push_back(third);
    return strokeseg_stream_append(stream, high, low, third);
}

SeriesPair SeriesOfLists(int32_t n, const std::vector<strokeseg_point>& strokes,
                         const std::vector<strokeseg_point>& segments, float firstThird,
                         float lastThird) {
    SeriesPair result{std::vector<float>(static_cast<size_t>(n), 0.0f),
                      std::vector<float>(static_cast<size_t>(n), 0.0f)};
    // at() throws for a bar outside 0 to n - 1, so a stray point ends the test instead of writing
    // past the series.
    for (const strokeseg_point& p : strokes)
        result.strokes.at(static_cast<size_t>(p.bar)) = p.value;
    // The ends go in after the points and overwrite a point there. Bar 0 comes last, so with n ==
    // 1, where both ends are the same bar, firstThird stays. n must be at least 1.
    result.strokes[static_cast<size_t>(n - 1)] = lastThird;
    result.strokes[0] = firstThird;
    for (const strokeseg_point& p : segments) {
        result.segments.at(static_cast<size_t>(p.bar)) = p.value;
    }
    // Needs all segment endpoints in place; the other bars still hold 0.0f here.
    strokeseg::FillSegmentLines(n, result.segments.data());
    return result;
}

SeriesPair ReplayRows(const std::vector<strokeseg_row>& rows, const Bars& bars, int32_t t) {
    std::vector<strokeseg_point> strokes, segments;
    for (const strokeseg_row& r : rows) {
        // A row covers appearedAt up to, but not including, disappearedAt, and -1 leaves it open.
        // A row from 5 to 9 is held at 8 and no longer at 9.
        if (r.appearedAt > t || (r.disappearedAt != -1 && r.disappearedAt <= t)) continue;
        (r.level == STROKESEG_STROKE ? strokes : segments)
            .push_back(strokeseg_point{r.bar, r.kind, r.value, 0});
    }
    return SeriesOfLists(t + 1, strokes, segments, bars.third[0],
                         bars.third[static_cast<size_t>(t)]);
}

std::vector<Bars> TestSeries() {
    // The grids and the rounds share one generator, so a new length or an extra draw changes the
    // series that follow. The walks have seeds of their own and stay the same.
    std::vector<Bars> series;
    std::mt19937 rng(20261222);
    const size_t lengths[] = {1, 2, 3, 7, 20, 60, 200, 700, 2500};
    for (size_t length : lengths) {
        for (bool specials : {false, true}) {
            const RandomPriceBars r = MakeRandomBars(rng, length, specials);
            series.push_back(Bars{"grid " + std::to_string(length) + (specials ? " specials" : ""),
                                  r.high, r.low, r.third});
        }
    }
    // Many short ones: each turns the rules' edges another way.
    for (int round = 0; round < 40; ++round) {
        const size_t length = 100 + rng() % 300;
        const RandomPriceBars r = MakeRandomBars(rng, length, round % 2 == 1);
        series.push_back(Bars{"grid round " + std::to_string(round), r.high, r.low, r.third});
    }
    for (uint32_t seed : {1u, 2u, 3u}) {
        const BarSeries walk = RandomBars(seed, 4000);
        series.push_back(Bars{"walk " + std::to_string(seed), walk.high, walk.low, walk.third});
    }
    for (const std::string& path : SamplePriceFiles()) {
        const PriceSeries prices = ReadSamplePrices(path);
        series.push_back(Bars{path, prices.high, prices.low, prices.close});
    }
    return series;
}

std::vector<Bars> SeriesAroundZero(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::vector<Bars> series;
    for (int round = 0; round < count; ++round) {
        Bars bars{"around zero " + std::to_string(round), {}, {}, {}};
        if (round % 2 == 1) {
            // Half of them near the bars whose extreme moves up, where it
            // mostly does: all moved by up to 2, a few highs and lows by 1.
            bars = BottomThatMovesUp();
            bars.name = "around zero " + std::to_string(round);
            // The remainder is unsigned, so it becomes an int before 2 is taken off; otherwise 0 -
            // 2 would wrap to a huge number.
            const auto offset = static_cast<float>(static_cast<int>(rng() % 5) - 2);
            for (size_t i = 0; i < bars.high.size(); ++i) {
                bars.high[i] += offset;
                // The third series is not shifted, so its marks stay 2 at bar 0 and 5 at bars 27
                // and 28.
                bars.low[i] += offset;
            }
            for (int k = 0; k < 3; ++k) {
                const size_t i = rng() % bars.high.size();
                const auto by = static_cast<float>(static_cast<int>(rng() % 3) - 1);
                (rng() % 2 != 0 ? bars.high[i] : bars.low[i]) += by;
                // Keeps low <= high. Bar 3 starts with both at 6: a low raised to 7 is swapped,
                // giving high 7 and low 6.
                if (bars.low[i] > bars.high[i]) std::swap(bars.low[i], bars.high[i]);
            }
            series.push_back(std::move(bars));
            continue;
        }
        const int length = 8 + static_cast<int>(rng() % 40);
        int close = static_cast<int>(rng() % 7) - 2;
        for (int i = 0; i < length; ++i) {
            // Steps of -3 to 3, held within -6 to 10; with the spread added below, highs reach at
            // most 12 and lows at least -8.
            close = std::clamp(close + static_cast<int>(rng() % 7) - 3, -6, 10);
            bars.high.push_back(static_cast<float>(close + static_cast<int>(rng() % 3)));
            bars.low.push_back(static_cast<float>(close - static_cast<int>(rng() % 3)));
            // Bar 0 is a mark without a draw, as || stops there. The value drawn for a mark can
            // itself be 0.
            const bool mark = i == 0 || rng() % 8 == 0;
            bars.third.push_back(mark ? static_cast<float>(rng() % 7) : 0.0f);
        }
        series.push_back(std::move(bars));
    }
    return series;
}

Bars BottomThatMovesUp() {
    // The tests name bars 9, 13, 27 and 28 and the low of 1 at bar 13, so a change to these
    // numbers has to go together with them.
    Bars bars{
        "a bottom that moves up its list",
        {3, 7, 5, 6, 4,  3,  5,  6,  6, 9, 7, 5,  7, 4, 6,
         7, 5, 6, 4, -2, -3, -3, -1, 3, 6, 5, 10, 9, 8},
        {1, 6, 3, 6, 4, 2, 4, 5, 5, 7, 5, 4, 6, 1, 4, 5, 3, 4, 0, -3, -5, -4, -1, 1, 5, 4, 6, 6, 5},
        std::vector<float>(29, 0.0f)};
    bars.third[0] = 2;
    bars.third[27] = bars.third[28] = 5;
    return bars;
}

std::vector<strokeseg_point> Points(const strokeseg_point* points, int32_t count) {
    // With a count of 0 the pointer is not used at all.
    return count > 0 ? std::vector<strokeseg_point>(points, points + count)
                     : std::vector<strokeseg_point>();
}

::testing::AssertionResult SameSeries(const std::vector<float>& actual,
                                      const std::vector<float>& expected) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << actual.size() << " bars against " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        // Compares bytes, since == would call a NaN different from itself and 0.0 the same as
        // -0.0.
        if (std::memcmp(&actual[i], &expected[i], sizeof(float)) != 0) {
            return ::testing::AssertionFailure() << "bar " << i << " of " << actual.size() << ": "
                                                 << actual[i] << " against " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}
