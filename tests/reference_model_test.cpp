// The library against the literal model, on random series built to hit the
// rules' edges (support/random_series.h) and on the sample prices.
#include "reference/reference_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "common/simd.h"
#include "strokes/stroke_machine.h"
#include "strokes/strokes.h"
#include "support/plugin_under_test.h"
#include "support/price_file.h"
#include "support/random_series.h"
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

bool SameEndpoint(const strokeseg::StrokeEndpoint& a, const strokeseg::StrokeEndpoint& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The machine fed one bar at a time and finished after every bar: the final
// endpoints it reported so far plus the provisional ones of the finish are the
// marks of the model on that prefix. Its reports hang together as it goes: a
// moved endpoint leaves the bar of the last one, and the endpoint an opposite
// one makes final is the last one before it.
TEST(ReferenceModel, MachineFinishedAfterEveryBarMatchesEachPrefix) {
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<size_t> length(1, 120);
    for (int round = 0; round < 600; ++round) {
        const size_t n = length(rng);
        const RandomPriceBars bars = MakeRandomBars(rng, n, round % 2 == 1);
        std::vector<float> finals(n, 0.0f);
        strokeseg::StrokeMachine machine =
            strokeseg::StartStrokeMachine(0, bars.high[0], bars.low[0]);
        strokeseg::StrokeEndpoint last{strokeseg::FractalNone, 0, 0.0f, 0};
        for (size_t t = 0; t < n; ++t) {
            SCOPED_TRACE("round " + std::to_string(round) + ", bars 0 to " + std::to_string(t));
            const auto bar = static_cast<int32_t>(t);
            if (t > 0) {
                const strokeseg::StrokeStep step =
                    strokeseg::FeedStrokeBar(&machine, bar, bars.high[t], bars.low[t]);
                if (step.change == strokeseg::StrokeMoved) {
                    ASSERT_EQ(step.movedFrom, last.markBar);
                    ASSERT_EQ(step.endpoint.kind, last.kind);
                }
                if (step.change == strokeseg::StrokeAccepted &&
                    last.kind != strokeseg::FractalNone) {
                    ASSERT_TRUE(SameEndpoint(step.finalized, last));
                    ASSERT_NE(step.endpoint.kind, last.kind);
                    finals[static_cast<size_t>(last.markBar)] = last.value;
                }
                if (step.change == strokeseg::StrokeUnchanged) {
                    ASSERT_TRUE(SameEndpoint(step.endpoint, last));
                }
                last = step.endpoint;
            }
            const strokeseg::StrokeMachine before = machine;
            const strokeseg::StrokeStep end = strokeseg::FinishStrokeMachine(machine);
            ASSERT_EQ(std::memcmp(&before, &machine, sizeof machine), 0);

            std::vector<float> prefix(finals.begin(), finals.begin() + bar + 1);
            if (end.finalized.kind != strokeseg::FractalNone) {
                prefix[static_cast<size_t>(end.finalized.markBar)] = end.finalized.value;
            }
            if (end.endpoint.kind != strokeseg::FractalNone) {
                prefix[static_cast<size_t>(end.endpoint.markBar)] = end.endpoint.value;
            }
            const std::vector<float> high(bars.high.begin(), bars.high.begin() + bar + 1);
            const std::vector<float> low(bars.low.begin(), bars.low.begin() + bar + 1);
            ASSERT_TRUE(
                SeriesEqual(prefix, ReferenceStrokes(high, low, std::vector<float>(t + 1))));
        }
    }
}

// Every path of CalcStrokes against the model, on series long enough for the
// lanes: the grid walk with and without specials, and adversarial series on
// which lanes must be run again. The lengths end anywhere: before the first
// round is possible, inside a round's last warm-up, in the scalar tail.
TEST(ReferenceModel, EveryStrokePathMatchesOnLongSeries) {
    using strokeseg::kStrokePathCount;
    using strokeseg::StrokePath;
    std::vector<size_t> lengths;
    for (size_t n = 100; n <= 260; ++n) lengths.push_back(n);
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<size_t> longLength(261, 9000);
    for (int i = 0; i < 150; ++i) lengths.push_back(longLength(rng));

    int32_t chunks[kStrokePathCount] = {};
    int32_t recomputed[kStrokePathCount] = {};
    for (size_t round = 0; round < lengths.size(); ++round) {
        const size_t n = lengths[round];
        const RandomPriceBars bars =
            round % 3 == 0 ? MakeAdversarialBars(rng, n) : MakeRandomBars(rng, n, round % 3 == 2);
        const std::vector<float> expected = ReferenceStrokes(bars.high, bars.low, bars.third);
        for (int p = 0; p < kStrokePathCount; ++p) {
            std::vector<float> out(n, 9.0f);
            strokeseg::StrokeRunReport report{};
            strokeseg::CalcStrokesOn(static_cast<StrokePath>(p), static_cast<int32_t>(n),
                                     out.data(), bars.high.data(), bars.low.data(),
                                     bars.third.data(), &report);
            ASSERT_TRUE(SeriesEqual(out, expected))
                << "round " << round << ", " << n << " bars, path " << p;
            chunks[p] += report.chunks;
            recomputed[p] += report.recomputed;
        }
    }
    // The lanes of every path this processor runs ran, and the adversarial
    // series made some of them run again.
    EXPECT_EQ(chunks[strokeseg::StrokePathScalar], 0);
    for (int p = 1; p < kStrokePathCount; ++p) {
        if (strokeseg::RunnableStrokePath(static_cast<StrokePath>(p)) != p) continue;
        EXPECT_GT(chunks[p], 0) << strokeseg::kStrokePaths[p].name;
        EXPECT_GT(recomputed[p], 0) << strokeseg::kStrokePaths[p].name;
    }
}

// Zig-zags, in which every merged bar is a fractal: which kind the last
// endpoint is can go back to the first fractal of the series. A one-tick
// zig-zag of either phase keeps every lane on every path; one whose level
// jumps now and then turns the last endpoint's kind inside rounds, and a
// noisy one picks endpoints by reach and distance alike.
TEST(ReferenceModel, EveryStrokePathMatchesOnZigzags) {
    using strokeseg::StrokePath;
    constexpr size_t kBars = 20011;
    auto zigzag = [](int phase, size_t jumpEvery) {
        RandomPriceBars bars;
        for (size_t i = 0; i < kBars; ++i) {
            const float level = jumpEvery != 0 && i / jumpEvery % 2 == 1 ? 30.0f : 40.0f;
            const float up = (i + static_cast<size_t>(phase)) % 2 == 0 ? 0.0f : 0.25f;
            bars.high.push_back(level + 0.25f + up);
            bars.low.push_back(level + up);
            bars.third.push_back(static_cast<float>(i));
        }
        return bars;
    };
    std::mt19937 rng(20261231);
    RandomPriceBars noisy;
    int32_t level = 4000;
    for (size_t i = 0; i < kBars; ++i) {
        level += static_cast<int32_t>(rng() % 5) - 2;
        const int32_t low = level + (i % 2 == 0 ? 1 : -1) * (3 + static_cast<int32_t>(rng() % 4));
        noisy.low.push_back(static_cast<float>(low) * 0.25f);
        noisy.high.push_back(static_cast<float>(low + 1 + static_cast<int32_t>(rng() % 3)) * 0.25f);
        noisy.third.push_back(static_cast<float>(i));
    }
    struct Series {
        const char* name;
        RandomPriceBars bars;
        bool keepsTheLanes;
    };
    const Series series[] = {{"one-tick zig-zag", zigzag(0, 0), true},
                             {"one-tick zig-zag, other phase", zigzag(1, 0), true},
                             {"zig-zag with jumps", zigzag(0, 2500), false},
                             {"noisy zig-zag", noisy, false}};
    for (const Series& s : series) {
        const std::vector<float> expected = ReferenceStrokes(s.bars.high, s.bars.low, s.bars.third);
        for (int p = 0; p < strokeseg::kStrokePathCount; ++p) {
            const auto path = static_cast<StrokePath>(p);
            if (strokeseg::RunnableStrokePath(path) != path) continue;
            SCOPED_TRACE(std::string(s.name) + ", path " + strokeseg::kStrokePaths[p].name);
            std::vector<float> out(kBars, 9.0f);
            strokeseg::StrokeRunReport report{};
            strokeseg::CalcStrokesOn(path, static_cast<int32_t>(kBars), out.data(),
                                     s.bars.high.data(), s.bars.low.data(), s.bars.third.data(),
                                     &report);
            EXPECT_TRUE(SeriesEqual(out, expected));
            if (s.keepsTheLanes && p != strokeseg::StrokePathScalar) {
                EXPECT_GT(report.chunks, 0);
                EXPECT_EQ(report.recomputed, 0);
            }
        }
    }
}

// STROKESEG_SIMD forces the path of every call, whatever its length (ctest
// runs this with each name). The paths' bits are compared above.
TEST(StrokePaths, TheForcedPathIsTakenForEveryLength) {
    const char* asked = std::getenv("STROKESEG_SIMD");
    if (asked == nullptr) GTEST_SKIP() << "STROKESEG_SIMD is not set";
    const int32_t forced = strokeseg::ForcedStrokePath();
    ASSERT_GE(forced, 0) << asked;
    EXPECT_STREQ(strokeseg::kStrokePaths[forced].name, asked);
    const strokeseg::StrokePath expected =
        strokeseg::RunnableStrokePath(static_cast<strokeseg::StrokePath>(forced));
    for (int32_t n : {1, 100, 176, 177, 1000000})
        EXPECT_EQ(strokeseg::BestStrokePath(n), expected) << n;
}

// The system's record of the processor's features, which the paths are
// chosen by, says what the processor itself says.
TEST(StrokePaths, TheSystemAndTheProcessorAgreeOnAvx2) {
    EXPECT_EQ(strokeseg::SystemReportsAvx2(), strokeseg::ProcessorReportsAvx2());
    EXPECT_EQ(strokeseg::CpuHasAvx2(), strokeseg::ProcessorReportsAvx2());
}

// Unforced, a series takes the fastest path whose round of lanes it holds:
// the warm-up, the bar of the guess and sixteen bars a lane.
TEST(StrokePaths, TheFastestPathThatFitsIsTaken) {
    if (std::getenv("STROKESEG_SIMD") != nullptr) GTEST_SKIP() << "a path is forced";
    const strokeseg::StrokePath widest = strokeseg::RunnableStrokePath(strokeseg::StrokePathAvx2);
    EXPECT_EQ(strokeseg::BestStrokePath(1000000), widest);
    EXPECT_EQ(strokeseg::BestStrokePath(1000), widest);
    EXPECT_EQ(strokeseg::BestStrokePath(49 + 16 * strokeseg::LanesOf(widest)), widest);
    EXPECT_EQ(strokeseg::BestStrokePath(112), strokeseg::StrokePathScalar);
}

// Long series, whose segment extremes fill the polyline's small buffer of
// extremes many times over.
TEST(ReferenceModel, SegmentsMatchOnLongSeries) {
    const PluginUnderTest plugin = LinkedPlugin();
    std::mt19937 rng(20261225);
    for (const size_t n : std::initializer_list<size_t>{5000, 20000, 60000}) {
        SCOPED_TRACE(std::to_string(n) + " bars");
        const std::vector<float> loose = MakeRandomMarks(rng, n);
        ASSERT_TRUE(SeriesEqual(Segments(plugin, loose), ReferenceSegments(loose)));
        const RandomPriceBars bars = MakeRandomBars(rng, n, false);
        const std::vector<float> marks = Strokes(plugin, bars);
        ASSERT_TRUE(SeriesEqual(Segments(plugin, marks), ReferenceSegments(marks)));
    }
}

// Mark series laid out against the polyline's chunks of bars: lengths
// around whole chunks, marks on every bar, at the chunk edges alone or none,
// lines longer than a chunk, and the values that are no marks between.
TEST(ReferenceModel, SegmentsMatchAcrossChunkEdges) {
    const PluginUnderTest plugin = LinkedPlugin();
    std::mt19937 rng(20261231);
    const float noMarks[] = {0.0f, -0.0f, -1.5f, std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::infinity()};
    auto price = [&rng] { return static_cast<float>(1 + rng() % 12) * 0.25f; };
    auto noMark = [&] { return noMarks[rng() % 5]; };
    // Each bar a mark with the given chance, else one of the values that are
    // no marks.
    auto marked = [&](size_t n, uint32_t percent) {
        std::vector<float> marks(n);
        for (float& m : marks) m = rng() % 100 < percent ? price() : noMark();
        return marks;
    };
    struct Layout {
        const char* name;
        std::vector<size_t> lengths;
        std::function<std::vector<float>(size_t)> make;
    };
    const Layout layouts[] = {
        {"every bar a mark",
         {7, 511, 512, 513, 1023, 1024, 1027, 4099},
         [&](size_t n) { return marked(n, 100); }},
        {"dense marks", {1021, 1536, 5003}, [&](size_t n) { return marked(n, 70); }},
        {"sparse marks", {2049, 20000}, [&](size_t n) { return marked(n, 3); }},
        {"marks at the chunk edges alone",
         {1030, 2051},
         [&](size_t n) {
             std::vector<float> marks(n);
             for (size_t i = 0; i < n; ++i) {
                 const size_t edge = i % 512;
                 marks[i] = edge < 3 || edge > 508 ? price() : noMark();
             }
             return marks;
         }},
        {"lines longer than a chunk",
         {30000},
         [&](size_t n) {
             std::vector<float> marks(n, 0.0f);
             for (size_t i = rng() % 900; i < n; i += 1 + rng() % 1500) marks[i] = price();
             return marks;
         }},
        {"no marks", {1, 3, 512, 2000}, [&](size_t n) { return marked(n, 0); }},
        {"rising and falling zig-zags",
         {2048, 4096},
         [&](size_t n) {
             // Each bar a mark, every other one a step further: many
             // segment extremes, replaced and held back.
             std::vector<float> marks(n);
             float level = 100.0f;
             for (size_t i = 0; i < n; ++i) {
                 if (i % 64 == 0) level = 100.0f + static_cast<float>(rng() % 40);
                 level += (i / 32) % 2 == 0 ? 0.5f : -0.5f;
                 marks[i] = i % 2 == 0 ? level : level - 3.0f + static_cast<float>(rng() % 3);
             }
             return marks;
         }},
    };
    for (const Layout& layout : layouts) {
        for (size_t n : layout.lengths) {
            SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(n) + " bars");
            for (int round = 0; round < 4; ++round) {
                const std::vector<float> marks = layout.make(n);
                ASSERT_TRUE(SeriesEqual(Segments(plugin, marks), ReferenceSegments(marks)));
            }
        }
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
