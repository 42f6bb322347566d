// The library against the literal model, on random series built to hit the
// rules' edges (reference/random_series.h) and on the sample prices.
#include "reference/reference_model.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cases/core_cases.h"
#include "reference/random_series.h"
#include "support/plugin_under_test.h"
#include "support/price_file.h"
#include "support/series_match.h"

namespace {

std::vector<float> Strokes(const PluginUnderTest& p, const RandomPriceBars& bars) {
    std::vector<float> out(bars.high.size());
    p.strokes(static_cast<int32_t>(out.size()), out.data(), bars.high.data(), bars.low.data(),
              bars.third.data());
    return out;
}

std::vector<float> Segments(const PluginUnderTest& p, const std::vector<float>& marks) {
    std::vector<float> out(marks.size());
    p.segments(static_cast<int32_t>(out.size()), out.data(), marks.data(), nullptr, nullptr);
    return out;
}

TEST(ReferenceModel, AgreesWithTheCaseTable) {
    for (const StrokeCase& c : StrokeCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SeriesEqual(ReferenceStrokes(c.high, c.low, ThirdSeries(c)), c.out));
    }
    for (const SegmentCase& c : SegmentCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SeriesEqual(ReferenceSegments(c.marks), c.out));
    }
}

TEST(ReferenceModel, LibraryMatchesOnRandomSeries) {
    const PluginUnderTest plugin = LinkedPlugin();
    std::mt19937 rng(kRandomSeriesSeed);
    for (int round = 0; round < kRandomSeriesRounds; ++round) {
        const size_t n = RandomLength(rng);
        const RandomPriceBars bars = MakeRandomBars(rng, n, round % 2 == 1);
        const std::vector<float> marks = Strokes(plugin, bars);
        ASSERT_TRUE(SeriesEqual(marks, ReferenceStrokes(bars.high, bars.low, bars.third)))
            << "round " << round;
        ASSERT_TRUE(SeriesEqual(Segments(plugin, marks), ReferenceSegments(marks)))
            << "round " << round;
        const std::vector<float> loose = MakeRandomMarks(rng, n);
        ASSERT_TRUE(SeriesEqual(Segments(plugin, loose), ReferenceSegments(loose)))
            << "round " << round;
    }
}

TEST(ReferenceModel, LibraryMatchesOnSamplePrices) {
    const PluginUnderTest plugin = LinkedPlugin();
    for (const std::string& file : SamplePriceFiles()) {
        SCOPED_TRACE(file);
        const PriceSeries p = ReadSamplePrices(file);
        const RandomPriceBars bars{p.high, p.low, p.close};
        const std::vector<float> marks = Strokes(plugin, bars);
        EXPECT_TRUE(SeriesEqual(marks, ReferenceStrokes(p.high, p.low, p.close)));
        EXPECT_TRUE(SeriesEqual(Segments(plugin, marks), ReferenceSegments(marks)));
    }
}

}  // namespace
