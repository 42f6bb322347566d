// A stream called from a host that left the SSE control register in a state
// of its own (exceptions unmasked, another rounding mode, flush-to-zero and
// denormals-are-zero, sticky flags set): every append and update gives the
// result of the IEEE default state, raises no trap (a trap ends the run with
// SIGFPE) and hands MXCSR back exactly as the caller left it, none of the
// call's own flags added.
#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)

#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>

#include "prefix_results.h"
#include "support/random_series.h"
#include "support/series_match.h"
#include "zone_reference.h"

namespace {

constexpr uint32_t kIeeeDefault = 0x1F80;

const uint32_t kHostStates[] = {
    kIeeeDefault,
    0x1F80 | 0x3F,  // every sticky flag set
    0x1900,         // invalid, divide-by-zero and overflow unmasked
    0x0000,         // every exception unmasked
    0xFFC0,         // toward zero, flush-to-zero, denormals-are-zero
    0x193F,         // traps unmasked and sticky flags set
};

struct Fed {
    std::vector<float> strokes, segments;
    std::vector<strokeseg_point> strokePoints, segmentPoints;
    std::vector<strokeseg_zone> zones[2];
};

// Reads the stream under state: reading evaluates the calls taken since the
// last read.
void ReadUnder(uint32_t state, const strokeseg_stream* stream, Fed* fed) {
    const auto n = static_cast<size_t>(strokeseg_stream_bars(stream));
    *fed = Fed{std::vector<float>(n), std::vector<float>(n), {}, {}, {}};
    _mm_setcsr(state);
    // The zones first: a read of them evaluates the calls too.
    for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        const strokeseg_zone* z = strokeseg_stream_zones(stream, level);
        fed->zones[level].assign(z, z + strokeseg_stream_zone_count(stream, level));
    }
    const int32_t strokes = strokeseg_stream_count(stream, STROKESEG_STROKE);
    const int32_t segments = strokeseg_stream_count(stream, STROKESEG_SEGMENT);
    strokeseg_stream_series(stream, fed->strokes.data(), fed->segments.data());
    const uint32_t after = _mm_getcsr();
    _mm_setcsr(kIeeeDefault);
    EXPECT_EQ(after, state) << std::hex << "after a read";
    fed->strokePoints = Points(strokeseg_stream_points(stream, STROKESEG_STROKE), strokes);
    fed->segmentPoints = Points(strokeseg_stream_points(stream, STROKESEG_SEGMENT), segments);
}

// Every bar appended at a draft first (NaN, a denormal or the bar's own
// values; with drafts) and then updated to its values, each call under state,
// and the stream read under state after half the calls, now and then in
// full, and at the end.
Fed FeedUnder(uint32_t state, const Bars& bars, uint32_t seed, bool draftsFirst = true) {
    std::mt19937 rng(seed);
    const bool withDrafts = draftsFirst;
    const float drafts[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min(), 0.0f};
    strokeseg_stream* stream = strokeseg_stream_new();
    for (size_t i = 0; i < bars.high.size(); ++i) {
        const float draft = withDrafts ? drafts[rng() % 3] : bars.third[i];
        const float high = withDrafts && rng() % 2 ? draft : bars.high[i];
        // Mostly each call read (so evaluated) on its own, else with others.
        const bool readAppend = rng() % 2 == 0, readUpdate = rng() % 2 == 0;
        _mm_setcsr(state);
        const int appended = strokeseg_stream_append(stream, high, bars.low[i], draft);
        if (readAppend) strokeseg_stream_change_count(stream);
        const uint32_t afterAppend = _mm_getcsr();
        _mm_setcsr(state);
        const int updated =
            strokeseg_stream_update_last(stream, bars.high[i], bars.low[i], bars.third[i]);
        if (readUpdate) strokeseg_stream_change_count(stream);
        const uint32_t afterUpdate = _mm_getcsr();
        _mm_setcsr(kIeeeDefault);
        EXPECT_EQ(appended, STROKESEG_OK);
        EXPECT_EQ(updated, STROKESEG_OK);
        EXPECT_EQ(afterAppend, state) << "bar " << i << std::hex << ": after the append";
        EXPECT_EQ(afterUpdate, state) << "bar " << i << std::hex << ": after the update";
        Fed read;
        if (rng() % 64 == 0) ReadUnder(state, stream, &read);
    }
    Fed fed;
    ReadUnder(state, stream, &fed);
    strokeseg_stream_free(stream);
    return fed;
}

bool SameList(const std::vector<strokeseg_point>& a, const std::vector<strokeseg_point>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].bar != b[i].bar || a[i].kind != b[i].kind || !SameBits(a[i].value, b[i].value) ||
            a[i].provisional != b[i].provisional) {
            return false;
        }
    }
    return true;
}

TEST(StreamFloatState, EveryCallGivesTheDefaultResultAndHandsTheStateBack) {
    std::mt19937 rng(kRandomSeriesSeed);
    std::vector<Bars> series;
    for (size_t length : {size_t{40}, size_t{300}, size_t{1500}}) {
        const RandomPriceBars r = MakeRandomBars(rng, length, true);
        series.push_back(Bars{"grid " + std::to_string(length), r.high, r.low, r.third});
    }
    for (const Bars& bars : series) {
        SCOPED_TRACE(bars.name);
        const Fed expected = FeedUnder(kIeeeDefault, bars, 7);
        ASSERT_TRUE(
            SameSeries(expected.strokes,
                       PluginOnPrefix(bars, static_cast<int32_t>(bars.high.size() - 1)).strokes));
        for (uint32_t state : kHostStates) {
            SCOPED_TRACE(state);
            const Fed fed = FeedUnder(state, bars, 7);
            EXPECT_TRUE(SameSeries(fed.strokes, expected.strokes));
            EXPECT_TRUE(SameSeries(fed.segments, expected.segments));
            EXPECT_TRUE(SameList(fed.strokePoints, expected.strokePoints));
            EXPECT_TRUE(SameList(fed.segmentPoints, expected.segmentPoints));
            EXPECT_TRUE(SameZones(fed.zones[STROKESEG_STROKE], expected.zones[STROKESEG_STROKE]));
            EXPECT_TRUE(SameZones(fed.zones[STROKESEG_SEGMENT], expected.zones[STROKESEG_SEGMENT]));
        }
    }
}

// A stream of ordinary prices skips the switch of the floating-point state;
// once it holds a NaN or a denormal it must switch for every later call,
// whatever that call brings: sealed NaN bars trap where exceptions are
// unmasked, and denormal endpoints compare differently under
// denormals-are-zero in the segment steps of later bars.
Bars PlainDenormalNanPlain() {
    std::mt19937 rng(kRandomSeriesSeed + 1);
    const RandomPriceBars plain = MakeRandomBars(rng, 600, false);
    Bars bars{"plain, denormal zig-zag, NaN, plain", {}, {}, {}};
    auto add = [&](float high, float low, float third) {
        bars.high.push_back(high);
        bars.low.push_back(low);
        bars.third.push_back(third);
    };
    for (size_t i = 0; i < 200; ++i) add(plain.high[i], plain.low[i], plain.third[i]);
    const float tiny = std::numeric_limits<float>::denorm_min();
    for (int i = 0; i < 60; ++i) {
        // Swings of five bars between 10 and 90 times the smallest denormal.
        const int phase = i % 10 < 5 ? i % 10 : 10 - i % 10;
        const float low = tiny * static_cast<float>(10 + 16 * phase);
        add(low + tiny * 8, low, low + tiny * 4);
    }
    add(std::numeric_limits<float>::quiet_NaN(), plain.low[200], plain.third[200]);
    for (size_t i = 201; i < 600; ++i) add(plain.high[i], plain.low[i], plain.third[i]);
    return bars;
}

TEST(StreamFloatState, HeldNaNsAndDenormalsKeepLaterCallsInTheDefaultState) {
    const Bars bars = PlainDenormalNanPlain();
    const Fed expected = FeedUnder(kIeeeDefault, bars, 7, false);
    const SeriesPair plugin = PluginOnPrefix(bars, static_cast<int32_t>(bars.high.size() - 1));
    ASSERT_TRUE(SameSeries(expected.strokes, plugin.strokes));
    ASSERT_TRUE(SameSeries(expected.segments, plugin.segments));
    // Zones over the denormal swings, which denormals-are-zero would flatten.
    const std::vector<strokeseg_zone>& zones = expected.zones[STROKESEG_STROKE];
    ASSERT_TRUE(SameZones(zones, ReferenceZones(expected.strokePoints, STROKESEG_STROKE)));
    ASSERT_TRUE(std::any_of(zones.begin(), zones.end(), [](const strokeseg_zone& z) {
        return z.zg < std::numeric_limits<float>::min();
    }));
    for (uint32_t state : kHostStates) {
        SCOPED_TRACE(state);
        const Fed fed = FeedUnder(state, bars, 7, false);
        EXPECT_TRUE(SameSeries(fed.strokes, expected.strokes));
        EXPECT_TRUE(SameSeries(fed.segments, expected.segments));
        EXPECT_TRUE(SameList(fed.strokePoints, expected.strokePoints));
        EXPECT_TRUE(SameList(fed.segmentPoints, expected.segmentPoints));
        EXPECT_TRUE(SameZones(fed.zones[STROKESEG_STROKE], expected.zones[STROKESEG_STROKE]));
        EXPECT_TRUE(SameZones(fed.zones[STROKESEG_SEGMENT], expected.zones[STROKESEG_SEGMENT]));
    }
}

// Bars appended many at once (plain ones first, then runs across the
// denormals and the NaN) give the same under every host state.
TEST(StreamFloatState, BarsAppendedAtOnceGiveTheDefaultResult) {
    const Bars bars = PlainDenormalNanPlain();
    const Fed expected = FeedUnder(kIeeeDefault, bars, 7, false);
    for (uint32_t state : kHostStates) {
        SCOPED_TRACE(state);
        strokeseg_stream* stream = strokeseg_stream_new();
        size_t done = 0;
        for (size_t run : {size_t{150}, size_t{1}, size_t{300}, bars.high.size()}) {
            run = std::min(run, bars.high.size() - done);
            _mm_setcsr(state);
            const int appended =
                strokeseg_stream_append_bars(stream, static_cast<int32_t>(run), &bars.high[done],
                                             &bars.low[done], &bars.third[done], nullptr);
            const uint32_t after = _mm_getcsr();
            _mm_setcsr(kIeeeDefault);
            EXPECT_EQ(appended, STROKESEG_OK);
            EXPECT_EQ(after, state) << std::hex << "after the bars up to " << done + run;
            done += run;
        }
        std::vector<float> strokes(done), segments(done);
        strokeseg_stream_series(stream, strokes.data(), segments.data());
        EXPECT_TRUE(SameSeries(strokes, expected.strokes));
        EXPECT_TRUE(SameSeries(segments, expected.segments));
        EXPECT_TRUE(SameList(Points(strokeseg_stream_points(stream, STROKESEG_SEGMENT),
                                    strokeseg_stream_count(stream, STROKESEG_SEGMENT)),
                             expected.segmentPoints));
        strokeseg_stream_free(stream);
    }
}

}  // namespace

#endif
