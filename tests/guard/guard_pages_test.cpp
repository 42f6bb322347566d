// Both functions with their inputs in read-only pages and out flush against
// an inaccessible page, once on each side: any read or write outside the
// arrays, and any write into an input, faults. inB and inC of function 2 lie
// in pages that may not be touched at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "support/fuzz_series.h"
#include "support/guarded_series.h"
#include "support/output_properties.h"
#include "support/plugin_under_test.h"
#include "support/series_match.h"

namespace {

// Runs both functions on buffers that lie against guard pages. The two helpers each build the
// buffers, make one call, check the canary and return what out holds. The case table is compared
// with exact outputs, while random series are checked against the rules an output must keep. Both
// tests go through both placements, for the linked and for the loaded plug-in.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A series that does not fill whole pages can touch a guard page on one side only, so overruns
// past the end and before the start each need their own run.
const Flush kFlushes[] = {Flush::AgainstEnd, Flush::AgainstStart};

std::string FlushName(Flush flush) {
    return flush == Flush::AgainstEnd ? "out and inputs end at a guard page"
                                      : "out and inputs start at a guard page";
}

std::vector<float> GuardedStrokes(const PluginUnderTest& plugin, Flush flush,
                                  const std::vector<float>& high, const std::vector<float>& low,
                                  const std::vector<float>& third) {
    const GuardedSeries a(high, flush, Access::ReadOnly);
    const GuardedSeries b(low, flush, Access::ReadOnly);
    const GuardedSeries c(third, flush, Access::ReadOnly);
    // out starts as NaN, so an element the function never writes stands out in the checks instead
    // of passing for a 0.
    const GuardedSeries out(high.size(), kNaN, flush, Access::ReadWrite);
    plugin.strokes(static_cast<int32_t>(high.size()), out.data(), a.data(), b.data(), c.data());
    // A stray write that stays within the accessible page does not fault, so it has to be found by
    // this check after the call.
    EXPECT_TRUE(out.CanaryIntact()) << "written next to out";
    return out.Values();
}

std::vector<float> GuardedSegments(const PluginUnderTest& plugin, Flush flush,
                                   const std::vector<float>& marks) {
    const GuardedSeries a(marks, flush, Access::ReadOnly);
    const GuardedSeries untouched(marks.size(), 1.0f, flush, Access::None);
    const GuardedSeries out(marks.size(), kNaN, flush, Access::ReadWrite);
    plugin.segments(static_cast<int32_t>(marks.size()), out.data(), a.data(), untouched.data(),
                    untouched.data());
    EXPECT_TRUE(out.CanaryIntact()) << "written next to out";
    return out.Values();
}

class GuardPages : public ::testing::TestWithParam<PluginUnderTest (*)()> {
  protected:
    // The fixture's constructor has already obtained the plug-in when SetUp runs; the report is in
    // place before the test body makes its guarded calls.
    void SetUp() override { InstallGuardFaultReport(); }
    PluginUnderTest plugin = GetParam()();
};

TEST_P(GuardPages, CaseTable) {
    for (Flush flush : kFlushes) {
        SCOPED_TRACE(FlushName(flush));
        for (const StrokeCase& c : StrokeCases()) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(
                SeriesEqual(GuardedStrokes(plugin, flush, c.high, c.low, ThirdSeries(c)), c.out));
        }
        for (const SegmentCase& c : SegmentCases()) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(SeriesEqual(GuardedSegments(plugin, flush, c.marks), c.out));
        }
    }
}

// Random walks with special values, of lengths around whole pages and in
// between, chained from function 1 into function 2.
TEST_P(GuardPages, RandomSeriesAroundPageBoundaries) {
    // A float takes 4 bytes, so 1024 of them fill a 4096-byte page exactly, with 1023 and 1025 one
    // short and one over; 2048 and 4096 fill two and four pages.
    const size_t lengths[] = {1, 2, 3, 4, 7, 100, 1023, 1024, 1025, 2047, 2048, 3001, 4096};
    uint32_t seed = 1;
    for (Flush flush : kFlushes) {
        SCOPED_TRACE(FlushName(flush));
        for (size_t length : lengths) {
            // The seed is not reset for the second placement, so 2 placements of 13 lengths with 3
            // rounds use the seeds 1 to 78, each once.
            for (int round = 0; round < 3; ++round, ++seed) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(length) +
                             " bars");
                const BarSeries s = RandomBars(seed, length);
                const auto n = static_cast<int32_t>(s.high.size());
                const std::vector<float> marks =
                    GuardedStrokes(plugin, flush, s.high, s.low, s.third);
                // There is no expected output for a random series. The checker returns a
                // description of the first broken rule it reports, and an empty string means that
                // none was found.
                EXPECT_EQ(
                    StrokeViolation(n, marks.data(), s.high.data(), s.low.data(), s.third.data()),
                    "");
                const std::vector<float> out = GuardedSegments(plugin, flush, marks);
                EXPECT_EQ(SegmentViolation(n, out.data(), marks.data()), "");
            }
        }
    }
}

// The parameters are functions that return a plug-in, so the name generator has to call each one
// to get the name for the test suffix.
INSTANTIATE_TEST_SUITE_P(Plugins, GuardPages, ::testing::Values(&LinkedPlugin, &LoadedSharedPlugin),
                         [](const auto& test) { return test.param().name; });

}  // namespace
