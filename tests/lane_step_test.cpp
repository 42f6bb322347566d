// The lane step of the speculative lanes and the scalar machine state the
// same stroke rules twice, the one with masks and selects, the other with
// branches. Here both run bar by bar over the same bars from the same state,
// the lane step on a vector of one lane, and must agree on the whole state
// and on every endpoint made final after every bar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/select.h"
#include "strokes/stroke_lane_kernel.h"
#include "strokes/stroke_machine.h"
#include "support/random_series.h"

namespace {

using strokeseg::BitsOf;
using strokeseg::FloatOf;

// One lane: a float for values and masks (all ones or all zeros), an int32_t
// for bars, with the same meaning as the SSE2 and AVX2 operations.
struct OneLane {
    using F = float;
    using I = int32_t;
    static constexpr int kLanes = 1;
    static F Mask(bool condition) { return FloatOf(condition ? ~0u : 0u); }
    static bool On(F mask) { return (BitsOf(mask) >> 31) != 0; }
    static F LoadF(const float* p) { return *p; }
    static I LoadI(const int32_t* p) { return *p; }
    static void StoreF(float* p, F v) { *p = v; }
    static void StoreI(int32_t* p, I v) { *p = v; }
    static F Zero() { return 0.0f; }
    static F AllOnes() { return FloatOf(~0u); }
    static I ZeroI() { return 0; }
    static I Set1I(int32_t v) { return v; }
    static F CastF(I v) { return FloatOf(static_cast<uint32_t>(v)); }
    static I CastI(F v) { return static_cast<I>(BitsOf(v)); }
    static F And(F a, F b) { return FloatOf(BitsOf(a) & BitsOf(b)); }
    static F Or(F a, F b) { return FloatOf(BitsOf(a) | BitsOf(b)); }
    static F Xor(F a, F b) { return FloatOf(BitsOf(a) ^ BitsOf(b)); }
    static F AndNot(F a, F b) { return FloatOf(~BitsOf(a) & BitsOf(b)); }
    static F Select(F m, F a, F b) { return On(m) ? a : b; }
    static F CmpGe(F a, F b) { return Mask(a >= b); }
    static F CmpGt(F a, F b) { return Mask(a > b); }
    static F CmpUnordered(F a, F b) { return Mask(std::isnan(a) || std::isnan(b)); }
    static F Max(F a, F b) { return a > b ? a : b; }
    static F Min(F a, F b) { return a < b ? a : b; }
    static I AddI(I a, I b) { return a + b; }
    static I SubI(I a, I b) { return a - b; }
    static I CmpGtI(I a, I b) { return a > b ? -1 : 0; }
    static I CmpEqI(I a, I b) { return a == b ? -1 : 0; }
    static int MoveMask(F m) { return On(m) ? 1 : 0; }
    static I SelectI(F m, I a, I b) { return On(m) ? a : b; }
};

using Lane = strokeseg::LaneState<OneLane>;

// The lane's state for a machine past its first two merged bars: the
// inverse of SaveLanes.
Lane LaneOf(const strokeseg::StrokeMachine& m) {
    const strokeseg::StrokeEndpoint& last = m.choice.last;
    return Lane{m.open.high,
                m.open.low,
                OneLane::Mask(m.open.direction == strokeseg::MergeUp),
                m.open.firstBar - 1,
                m.choice.middleHigh,
                m.choice.middleLow,
                OneLane::Mask(m.choice.middleSide == strokeseg::SideAbove),
                m.choice.middleFirstBar - 1,
                OneLane::Mask(last.kind == strokeseg::FractalTop),
                last.value,
                last.markBar,
                last.middleFirstBar - 1,
                m.choice.distance,
                OneLane::Zero()};
}

// Runs both over every bar; the lane joins once the machine's state is one
// a lane can hold (a direction, a side and an endpoint: from the first
// fractal on).
// Returns the bars compared.
int32_t ExpectSameSteps(const std::vector<float>& high, const std::vector<float>& low) {
    strokeseg::StrokeMachine machine = strokeseg::StartStrokeMachine(0, high[0], low[0]);
    bool joined = false;
    Lane lane{};
    int32_t compared = 0;
    for (int32_t j = 1; j < static_cast<int32_t>(high.size()); ++j) {
        const auto b = static_cast<size_t>(j);
        const strokeseg::StrokeStep step = strokeseg::FeedStrokeBar(&machine, j, high[b], low[b]);
        if (!joined) {
            joined = machine.open.direction != strokeseg::MergeNone &&
                     machine.choice.middleSide != strokeseg::SideNeither &&
                     machine.choice.last.kind != strokeseg::FractalNone;
            if (joined) lane = LaneOf(machine);
            continue;
        }
        int32_t lastBar = 0;
        float lastValue = 0.0f;
        const float madeFinal =
            strokeseg::LaneStep<OneLane>(&lane, high[b], low[b], j - 1, &lastBar, &lastValue);
        strokeseg::StrokeMachine saved;
        strokeseg::SaveLanes<OneLane>(lane, &saved);
        EXPECT_EQ(std::memcmp(&saved, &machine, sizeof machine), 0) << "bar " << j;
        const bool final = step.finalized.kind != strokeseg::FractalNone;
        EXPECT_EQ(OneLane::On(madeFinal), final) << "bar " << j;
        if (::testing::Test::HasFailure()) return compared;
        if (final) {
            EXPECT_EQ(lastBar, step.finalized.markBar) << "bar " << j;
            EXPECT_EQ(BitsOf(lastValue), BitsOf(step.finalized.value)) << "bar " << j;
        }
        ++compared;
    }
    return compared;
}

// NaN sends a lane's chunk to the scalar machine, so the lanes never step
// over one: every other value, special ones included.
std::vector<float> WithoutNaN(std::vector<float> v, float instead) {
    for (float& x : v) {
        if (std::isnan(x)) x = instead;
    }
    return v;
}

TEST(LaneStep, AgreesWithTheScalarMachineAfterEveryBar) {
    std::mt19937 rng(20261231);
    int64_t total = 0, compared = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const size_t n = 200 + static_cast<size_t>(round) * 7;
        RandomPriceBars bars;
        switch (round % 3) {
            case 0: bars = MakeRandomBars(rng, n, false); break;
            // Infinities, denormals and zeros of either sign.
            case 1:
                bars = MakeRandomBars(rng, n, true);
                bars.high = WithoutNaN(bars.high, -0.0f);
                bars.low = WithoutNaN(bars.low, 0.0f);
                break;
            default: bars = MakeAdversarialBars(rng, n); break;
        }
        compared += ExpectSameSteps(bars.high, bars.low);
        ASSERT_FALSE(HasFailure());
        total += static_cast<int64_t>(n);
    }
    // Only the first merged bars of a series go uncompared.
    EXPECT_GT(compared, total * 9 / 10);
}

// Series whose every bar decides: one-tick and noisy zig-zags, equal highs
// and lows in turn, and zeros of both signs where merging must keep the
// one it had unless the other is strictly beyond.
TEST(LaneStep, AgreesOnZigzagsEqualitiesAndSignedZeros) {
    struct Series {
        const char* name;
        std::vector<float> high, low;
    };
    Series series[] = {{"one-tick zig-zag", {}, {}},
                       {"noisy zig-zag", {}, {}},
                       {"equal highs and lows", {}, {}},
                       {"signed zeros", {}, {}}};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(0, 2);
    int level = 400;
    for (int i = 0; i < 2000; ++i) {
        const float up = (i % 2 == 0) ? 1.0f : 0.0f;
        series[0].high.push_back(10.0f + up);
        series[0].low.push_back(9.0f + up);
        series[1].high.push_back(10.0f + 2.0f * up + static_cast<float>(noise(rng)) * 0.25f);
        series[1].low.push_back(8.0f + 2.0f * up - static_cast<float>(noise(rng)) * 0.25f);
        // A walk of at most a tick a bar: equal highs or lows at most bars.
        level += noise(rng) - 1;
        series[2].high.push_back(static_cast<float>(level) * 0.25f);
        series[2].low.push_back(static_cast<float>(level - noise(rng)) * 0.25f);
        const int z = noise(rng);
        series[3].high.push_back(z == 0 ? 0.0f
                                        : (z == 1 ? -0.0f : 1.0f + static_cast<float>(i % 9)));
        series[3].low.push_back(z == 2 ? -0.0f : -1.0f - static_cast<float>(i % 11));
    }
    for (const Series& s : series) {
        SCOPED_TRACE(s.name);
        const int32_t compared = ExpectSameSteps(s.high, s.low);
        ASSERT_FALSE(HasFailure());
        EXPECT_GT(compared, 1000);
    }
}

}  // namespace
