// The case table run twice: through the linked core and through the built
// shared library loaded by the host emulator.
#include <gtest/gtest.h>

#include <limits>

#include "cases/core_cases.h"
#include "support/plugin_under_test.h"
#include "support/price_file.h"
#include "support/series_match.h"

namespace {

// The parameter points to a factory function, so GetParam()() fetches the pointer and then calls
// it. gtest builds a new fixture for each test, so the factory runs again each time.
class CaseTable : public ::testing::TestWithParam<PluginUnderTest (*)()> {
  protected:
    PluginUnderTest plugin = GetParam()();
};

// One length, taken from high, is passed along with all four arrays, so low and third need at
// least as many values as high. Three bars give dataLen 3 and an out of three elements that start
// as prefill.
std::vector<float> RunStrokes(const PluginUnderTest& p, const std::vector<float>& high,
                              const std::vector<float>& low, const std::vector<float>& third,
                              float prefill = 0.0f) {
    std::vector<float> out(high.size(), prefill);
    p.strokes(static_cast<int32_t>(high.size()), out.data(), high.data(), low.data(), third.data());
    return out;
}

std::vector<float> RunSegments(const PluginUnderTest& p, const std::vector<float>& marks,
                               float prefill = 0.0f) {
    std::vector<float> out(marks.size(), prefill);
    std::vector<float> other(marks.size(), 1.0f);
    p.segments(static_cast<int32_t>(marks.size()), out.data(), marks.data(), other.data(),
               other.data());
    return out;
}

TEST_P(CaseTable, StrokeCases) {
    for (const StrokeCase& c : StrokeCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SeriesEqual(RunStrokes(plugin, c.high, c.low, ThirdSeries(c)), c.out));
    }
}

TEST_P(CaseTable, SegmentCases) {
    for (const SegmentCase& c : SegmentCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SeriesEqual(RunSegments(plugin, c.marks), c.out));
    }
}

// Whatever out held before the call, including NaN, the result is the same.
TEST_P(CaseTable, OutDoesNotDependOnItsFormerContents) {
    // The expected series hold many zeros and the default prefill is also 0, so an element that
    // was never written could pass the plain case tests. With 7.5 it stands out, and NaN or
    // infinity also carry through a sum that starts from the old value.
    const float prefills[] = {-1.0f, 7.5f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
    for (float prefill : prefills) {
        for (const StrokeCase& c : StrokeCases()) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(
                SeriesEqual(RunStrokes(plugin, c.high, c.low, ThirdSeries(c), prefill), c.out));
        }
        for (const SegmentCase& c : SegmentCases()) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(SeriesEqual(RunSegments(plugin, c.marks, prefill), c.out));
        }
    }
}

TEST_P(CaseTable, InputsAreUnchanged) {
    for (const std::string& file : SamplePriceFiles()) {
        SCOPED_TRACE(file);
        const PriceSeries prices = ReadSamplePrices(file);
        PriceSeries copy = prices;
        // The strokes output becomes the first input of segments, so both run on data from a price
        // file. prices and marks are kept aside as the references for the checks below.
        const std::vector<float> marks = RunStrokes(plugin, copy.high, copy.low, copy.close);
        const std::vector<float> marksCopy = marks;
        std::vector<float> unused = copy.close;
        std::vector<float> out(marks.size());
        plugin.segments(static_cast<int32_t>(marks.size()), out.data(), marksCopy.data(),
                        unused.data(), unused.data());
        EXPECT_TRUE(SeriesEqual(copy.high, prices.high));
        EXPECT_TRUE(SeriesEqual(copy.low, prices.low));
        EXPECT_TRUE(SeriesEqual(copy.close, prices.close));
        EXPECT_TRUE(SeriesEqual(marksCopy, marks));
        EXPECT_TRUE(SeriesEqual(unused, prices.close));
    }
}

// Function 2 never touches inB and inC, so null pointers there are fine.
TEST_P(CaseTable, SegmentsIgnoreNullSecondAndThirdInputs) {
    for (const SegmentCase& c : SegmentCases()) {
        SCOPED_TRACE(c.name);
        std::vector<float> out(c.marks.size());
        plugin.segments(static_cast<int32_t>(c.marks.size()), out.data(), c.marks.data(), nullptr,
                        nullptr);
        EXPECT_TRUE(SeriesEqual(out, RunSegments(plugin, c.marks)));
    }
}

// With no bars neither function may touch any array: all of them are null.
TEST_P(CaseTable, NoBarsTouchesNothing) {
    // A negative length turns into a huge count when converted to an unsigned type: -1 becomes
    // 4294967295 in 32 bits. The lowest int32_t has no positive counterpart, so negating it
    // overflows.
    for (int32_t dataLen : {0, -1, std::numeric_limits<int32_t>::min()}) {
        plugin.strokes(dataLen, nullptr, nullptr, nullptr, nullptr);
        plugin.segments(dataLen, nullptr, nullptr, nullptr, nullptr);
        // Valid pointers with a marker value reveal a stray write to element 0, which a null check
        // inside the function would hide in the calls above.
        float out = 42.0f;
        const float in = 1.0f;
        plugin.strokes(dataLen, &out, &in, &in, &in);
        plugin.segments(dataLen, &out, &in, &in, &in);
        EXPECT_EQ(out, 42.0f);
    }
}

// The name lambda calls the factory too, so a plugin is also built while gtest registers the
// tests. Names must be unique and consist of letters, digits or underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Plugins, CaseTable, ::testing::Values(&LinkedPlugin, &LoadedSharedPlugin),
                         [](const auto& tested) { return tested.param().name; });

// The loaded library and the linked core agree to the bit on real prices.
TEST(LoadedLibrary, MatchesLinkedCoreOnSamplePrices) {
    const PluginUnderTest linked = LinkedPlugin();
    const PluginUnderTest loaded = LoadedSharedPlugin();
    for (const std::string& file : SamplePriceFiles()) {
        SCOPED_TRACE(file);
        const PriceSeries prices = ReadSamplePrices(file);
        // Both segments runs below get the linked marks, so a difference in strokes can't spill
        // over into the segments comparison.
        const std::vector<float> marks = RunStrokes(linked, prices.high, prices.low, prices.close);
        EXPECT_TRUE(SeriesEqual(RunStrokes(loaded, prices.high, prices.low, prices.close), marks));
        EXPECT_TRUE(SeriesEqual(RunSegments(loaded, marks), RunSegments(linked, marks)));
    }
}

}  // namespace
