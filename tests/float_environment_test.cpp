// Both functions called from a host that left the SSE control register in a
// state of its own: exceptions unmasked, another rounding mode, flush-to-zero
// and denormals-are-zero, sticky flags already set. Every call must give the
// bits of the IEEE default state, raise no trap (a trap ends the test run
// with SIGFPE) and hand MXCSR back exactly as the caller left it, its flags
// included and none of the call's own added.
#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)

#include <xmmintrin.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "support/plugin_under_test.h"
#include "support/random_series.h"
#include "support/series_match.h"

namespace {

constexpr uint32_t kIeeeDefault = 0x1F80;

struct HostState {
    const char* name;
    uint32_t mxcsr;
};

const HostState kHostStates[] = {
    {"IEEE default", kIeeeDefault},
    {"invalid, divide-by-zero and overflow unmasked", 0x1900},
    {"every exception unmasked", 0x0000},
    {"toward zero, flush-to-zero, denormals-are-zero", 0xFFC0},
    {"downward", 0x3F80},
    {"upward", 0x5F80},
    {"every sticky flag set", 0x1FBF},
    {"traps unmasked and sticky flags set", 0x193F},
};

// One call of function with MXCSR set to state; the default is back before
// anything else runs. Returns out, and in *after the MXCSR the call left.
std::vector<float> CallUnder(const HostState& state, CalcFunc function, const std::vector<float>& a,
                             const std::vector<float>* b, const std::vector<float>* c,
                             uint32_t* after) {
    std::vector<float> out(a.size());
    const float* inB = b ? b->data() : nullptr;
    const float* inC = c ? c->data() : nullptr;
    _mm_setcsr(state.mxcsr);
    function(static_cast<int32_t>(a.size()), out.data(), a.data(), inB, inC);
    *after = _mm_getcsr();
    _mm_setcsr(kIeeeDefault);
    return out;
}

::testing::AssertionResult SameUnderEveryState(CalcFunc function, const std::vector<float>& a,
                                               const std::vector<float>* b,
                                               const std::vector<float>* c,
                                               const std::vector<float>& expected) {
    for (const HostState& state : kHostStates) {
        uint32_t after = 0;
        const std::vector<float> out = CallUnder(state, function, a, b, c, &after);
        if (after != state.mxcsr) {
            return ::testing::AssertionFailure() << state.name << ": MXCSR " << std::hex
                                                 << state.mxcsr << " came back as " << after;
        }
        ::testing::AssertionResult same = SeriesEqual(out, expected);
        if (!same) return same << "\n  under " << state.name;
    }
    return ::testing::AssertionSuccess();
}

class HostFloatState : public ::testing::TestWithParam<PluginUnderTest (*)()> {
  protected:
    PluginUnderTest plugin = GetParam()();
};

TEST_P(HostFloatState, CaseTable) {
    for (const StrokeCase& c : StrokeCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<float> third = ThirdSeries(c);
        EXPECT_TRUE(SameUnderEveryState(plugin.strokes, c.high, &c.low, &third, c.out));
    }
    for (const SegmentCase& c : SegmentCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SameUnderEveryState(plugin.segments, c.marks, nullptr, nullptr, c.out));
    }
}

// The series of the reference-model run, each compared with the result of
// the same call in the default state.
TEST_P(HostFloatState, RandomSeries) {
    std::mt19937 rng(kRandomSeriesSeed);
    for (int round = 0; round < kRandomSeriesRounds; ++round) {
        const size_t n = RandomLength(rng);
        const RandomPriceBars bars = MakeRandomBars(rng, n, round % 2 == 1);
        const std::vector<float> loose = MakeRandomMarks(rng, n);
        uint32_t after = 0;
        const std::vector<float> marks =
            CallUnder(kHostStates[0], plugin.strokes, bars.high, &bars.low, &bars.third, &after);
        const std::vector<float> line =
            CallUnder(kHostStates[0], plugin.segments, marks, nullptr, nullptr, &after);
        const std::vector<float> looseLine =
            CallUnder(kHostStates[0], plugin.segments, loose, nullptr, nullptr, &after);
        ASSERT_TRUE(SameUnderEveryState(plugin.strokes, bars.high, &bars.low, &bars.third, marks))
            << "round " << round;
        ASSERT_TRUE(SameUnderEveryState(plugin.segments, marks, nullptr, nullptr, line))
            << "round " << round;
        ASSERT_TRUE(SameUnderEveryState(plugin.segments, loose, nullptr, nullptr, looseLine))
            << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, HostFloatState,
                         ::testing::Values(&LinkedPlugin, &LoadedSharedPlugin),
                         [](const auto& tested) { return tested.param().name; });

}  // namespace

#endif
