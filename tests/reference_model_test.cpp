// The library against the literal model, on random series built to hit the
// rules' edges: prices on a coarse grid (so equal highs and lows and inside
// bars are common), occasional NaN, infinities, zeros, negatives and
// denormals, and lengths from 1 bar up.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "cases/core_cases.h"
#include "reference/reference_model.h"
#include "support/plugin_under_test.h"
#include "support/price_file.h"
#include "support/series_match.h"

namespace {

float SpecialValue(std::mt19937& rng) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            0.0f,
                            -0.0f,
                            -3.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max()};
    return values[std::uniform_int_distribution<size_t>(0, 7)(rng)];
}

struct RandomBars {
    std::vector<float> high, low, third;
};

RandomBars MakeBars(std::mt19937& rng, size_t length, bool specials) {
    RandomBars bars;
    std::uniform_int_distribution<int> step(-3, 3), width(0, 4), chance(0, 99);
    int level = 100;
    for (size_t i = 0; i < length; ++i) {
        level += step(rng);
        float high = static_cast<float>(level) * 0.25f;
        float low = high - static_cast<float>(width(rng)) * 0.25f;
        if (specials && chance(rng) < 3) high = SpecialValue(rng);
        if (specials && chance(rng) < 3) low = SpecialValue(rng);
        bars.high.push_back(high);
        bars.low.push_back(low);
        bars.third.push_back(chance(rng) < 5 ? SpecialValue(rng) : high);
    }
    return bars;
}

// Sparse marks with their own specials, not shaped like function 1's output.
std::vector<float> MakeMarks(std::mt19937& rng, size_t length) {
    std::vector<float> marks(length, 0.0f);
    std::uniform_int_distribution<int> chance(0, 99), price(1, 12);
    for (float& mark : marks) {
        const int roll = chance(rng);
        if (roll < 40) mark = static_cast<float>(price(rng));
        else if (roll < 43) mark = SpecialValue(rng);
    }
    return marks;
}

std::vector<float> Strokes(const PluginUnderTest& p, const RandomBars& bars) {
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
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<size_t> length(1, 300);
    for (int round = 0; round < 20000; ++round) {
        const size_t n = length(rng);
        const RandomBars bars = MakeBars(rng, n, round % 2 == 1);
        const std::vector<float> marks = Strokes(plugin, bars);
        ASSERT_TRUE(SeriesEqual(marks, ReferenceStrokes(bars.high, bars.low, bars.third)))
            << "round " << round;
        ASSERT_TRUE(SeriesEqual(Segments(plugin, marks), ReferenceSegments(marks)))
            << "round " << round;
        const std::vector<float> loose = MakeMarks(rng, n);
        ASSERT_TRUE(SeriesEqual(Segments(plugin, loose), ReferenceSegments(loose)))
            << "round " << round;
    }
}

TEST(ReferenceModel, LibraryMatchesOnSamplePrices) {
    const PluginUnderTest plugin = LinkedPlugin();
    for (const std::string& file : SamplePriceFiles()) {
        SCOPED_TRACE(file);
        const PriceSeries p = ReadSamplePrices(file);
        const RandomBars bars{p.high, p.low, p.close};
        const std::vector<float> marks = Strokes(plugin, bars);
        EXPECT_TRUE(SeriesEqual(marks, ReferenceStrokes(p.high, p.low, p.close)));
        EXPECT_TRUE(SeriesEqual(Segments(plugin, marks), ReferenceSegments(marks)));
    }
}

}  // namespace
