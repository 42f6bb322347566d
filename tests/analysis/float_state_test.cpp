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
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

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

// Ordinary prices, then a denormal zig-zag and a NaN, then ordinary prices
// again: the values held from before matter to every later call, whatever
// that call brings, as sealed NaN bars trap where exceptions are unmasked,
// and denormal endpoints compare differently under denormals-are-zero in
// the segment steps of later bars.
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

// The calls of a sequence, read only at its end: a replay feeds the values
// that the last update replaced once more.
struct Call {
    enum What { Bars, Append, Update, Read } what;
    std::vector<float> high, low, third;
};

Call AppendBarsCall(std::vector<float> high, std::vector<float> low, std::vector<float> third) {
    return Call{Call::Bars, std::move(high), std::move(low), std::move(third)};
}
Call AppendCall(float high, float low, float third) {
    return Call{Call::Append, {high}, {low}, {third}};
}
Call UpdateCall(float high, float low, float third) {
    return Call{Call::Update, {high}, {low}, {third}};
}
const Call kRead{Call::Read, {}, {}, {}};

struct Sequence {
    const char* name;
    std::vector<Call> calls;
};

float FloatOfBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// 21 bars at once, then a 22nd whose mark 1e-39 (above 0, so a mark) the
// update takes away again.
Sequence DenormalMarkUpdatedAway() {
    const std::vector<float> high22 = {102, 92,  93,  97,  98,  102, 97,  93,  90,  91,  92,
                                       96,  120, 119, 116, 115, 104, 106, 104, 109, 108, 108};
    const std::vector<float> low22 = {100, 90,  91,  94,  95,  98,  95,  91,  90,  90,  92,
                                      93,  117, 117, 114, 113, 102, 105, 104, 105, 106, 105};
    return {"22 bars, the last one's denormal mark updated away",
            {AppendBarsCall({high22.begin(), high22.end() - 1}, {low22.begin(), low22.end() - 1},
                            std::vector<float>(21, 0.0f)),
             AppendCall(high22.back(), low22.back(), 1e-39f),
             UpdateCall(high22.back(), low22.back(), 0.0f)}};
}

std::vector<Sequence> Sequences() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float signalling = FloatOfBits(0x7F800001u);
    const Call threeBars = AppendBarsCall({10, 12, 14}, {8, 10, 12}, {9, 11, 13});
    return {
        {"plain", {threeBars, AppendCall(13, 11, 12), UpdateCall(13, 11, 12.5f)}},
        {"a NaN third appended, updated away",
         {threeBars, AppendCall(13, 11, nan), UpdateCall(13, 11, 12)}},
        {"a denormal third appended, updated away",
         {threeBars, AppendCall(13, 11, 1e-40f), UpdateCall(13, 11, 12)}},
        {"a signalling NaN high appended, updated away",
         {threeBars, AppendCall(signalling, 11, 12), UpdateCall(13, 11, 12)}},
        {"a NaN high in an update, updated away",
         {threeBars, AppendCall(13, 11, 12), kRead, UpdateCall(nan, 11, 12),
          UpdateCall(13, 11, 12)}},
        {"a denormal low in an update, updated away",
         {threeBars, AppendCall(13, 11, 12), kRead, UpdateCall(13, 1e-41f, 12),
          UpdateCall(13, 11, 12)}},
        {"a NaN high among the bars appended at once",
         {AppendBarsCall({10, nan, 14}, {8, 10, 12}, {9, 11, 13}), AppendCall(13, 11, 12),
          UpdateCall(13, 11, 12.5f)}},
        DenormalMarkUpdatedAway(),
    };
}

struct Outcome {
    std::vector<float> strokes, segments;
    std::vector<strokeseg_point> strokePoints, segmentPoints;
    std::vector<strokeseg_change> changes;
    int32_t lineFirst = 0, lineLast = 0;
    std::vector<strokeseg_zone> zones[2];
    std::vector<strokeseg_zone_change> zoneChanges;
};

// The reads of a stream, the first of them evaluating the calls taken.
using ReadCall = void (*)(const strokeseg_stream*, Outcome*);
const ReadCall kReads[] = {
    [](const strokeseg_stream* s, Outcome* o) {
        o->strokePoints = Points(strokeseg_stream_points(s, STROKESEG_STROKE),
                                 strokeseg_stream_count(s, STROKESEG_STROKE));
    },
    [](const strokeseg_stream* s, Outcome* o) {
        o->segmentPoints = Points(strokeseg_stream_points(s, STROKESEG_SEGMENT),
                                  strokeseg_stream_count(s, STROKESEG_SEGMENT));
    },
    [](const strokeseg_stream* s, Outcome* o) {
        const strokeseg_change* c = strokeseg_stream_changes(s);
        o->changes.assign(c, c + strokeseg_stream_change_count(s));
    },
    [](const strokeseg_stream* s, Outcome* o) {
        strokeseg_stream_line_range(s, &o->lineFirst, &o->lineLast);
    },
    [](const strokeseg_stream* s, Outcome* o) {
        for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
            const strokeseg_zone* z = strokeseg_stream_zones(s, level);
            o->zones[level].assign(z, z + strokeseg_stream_zone_count(s, level));
        }
    },
    [](const strokeseg_stream* s, Outcome* o) {
        const strokeseg_zone_change* c = strokeseg_stream_zone_changes(s);
        o->zoneChanges.assign(c, c + strokeseg_stream_zone_change_count(s));
    },
    [](const strokeseg_stream* s, Outcome* o) {
        const auto n = static_cast<size_t>(strokeseg_stream_bars(s));
        o->strokes.resize(n);
        o->segments.resize(n);
        strokeseg_stream_series(s, o->strokes.data(), o->segments.data());
    },
};
constexpr size_t kReadCount = sizeof kReads / sizeof kReads[0];

// Runs the calls each under state, reading after every call (eachRead) or
// where the sequence reads and at the end, the reads in turn from `first`
// on; every call and read must hand the state back unchanged.
Outcome RunUnder(const Sequence& sequence, uint32_t state, bool eachRead, size_t first) {
    strokeseg_stream* stream = strokeseg_stream_new();
    Outcome outcome;
    auto readAll = [&] {
        for (size_t k = 0; k < kReadCount; ++k) {
            _mm_setcsr(state);
            kReads[(first + k) % kReadCount](stream, &outcome);
            const uint32_t after = _mm_getcsr();
            _mm_setcsr(kIeeeDefault);
            EXPECT_EQ(after, state) << std::hex << "after read " << (first + k) % kReadCount;
        }
    };
    for (const Call& call : sequence.calls) {
        _mm_setcsr(state);
        int result = STROKESEG_OK;
        switch (call.what) {
            case Call::Bars:
                result = strokeseg_stream_append_bars(
                    stream, static_cast<int32_t>(call.high.size()), call.high.data(),
                    call.low.data(), call.third.data(), nullptr);
                break;
            case Call::Append:
                result = strokeseg_stream_append(stream, call.high[0], call.low[0], call.third[0]);
                break;
            case Call::Update:
                result =
                    strokeseg_stream_update_last(stream, call.high[0], call.low[0], call.third[0]);
                break;
            case Call::Read: break;
        }
        const uint32_t after = _mm_getcsr();
        _mm_setcsr(kIeeeDefault);
        EXPECT_EQ(result, STROKESEG_OK);
        EXPECT_EQ(after, state) << std::hex << "after a call";
        if (eachRead || call.what == Call::Read) readAll();
    }
    readAll();
    strokeseg_stream_free(stream);
    return outcome;
}

bool SameChanges(const std::vector<strokeseg_change>& a, const std::vector<strokeseg_change>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
               return p.level == q.level && p.action == q.action && p.kind == q.kind &&
                      p.bar == q.bar && SameBits(p.value, q.value) && p.fromBar == q.fromBar &&
                      SameBits(p.fromValue, q.fromValue);
           });
}

// Each sequence under the default state, invalid unmasked, and
// flush-to-zero with denormals-are-zero, whichever read comes first: the
// answer of the default state with every call read on its own, bit for bit,
// with the same changes of the last call and line range, and the state
// handed back after every call and read.
TEST(StreamFloatState, CallSequencesGiveTheDefaultAnswerAndHandTheStateBack) {
    const uint32_t states[] = {kIeeeDefault, 0x1F00, 0x9FC0};
    for (const Sequence& sequence : Sequences()) {
        SCOPED_TRACE(sequence.name);
        const Outcome expected = RunUnder(sequence, kIeeeDefault, true, 0);
        for (uint32_t state : states) {
            for (size_t first = 0; first < kReadCount; ++first) {
                SCOPED_TRACE(testing::Message()
                             << std::hex << "state " << state << ", read " << first << " first");
                const Outcome o = RunUnder(sequence, state, false, first);
                EXPECT_TRUE(SameSeries(o.strokes, expected.strokes));
                EXPECT_TRUE(SameSeries(o.segments, expected.segments));
                EXPECT_TRUE(SameList(o.strokePoints, expected.strokePoints));
                EXPECT_TRUE(SameList(o.segmentPoints, expected.segmentPoints));
                EXPECT_TRUE(SameChanges(o.changes, expected.changes));
                EXPECT_EQ(o.lineFirst, expected.lineFirst);
                EXPECT_EQ(o.lineLast, expected.lineLast);
                for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
                    EXPECT_TRUE(SameZones(o.zones[level], expected.zones[level]));
                }
                ASSERT_EQ(o.zoneChanges.size(), expected.zoneChanges.size());
                for (size_t k = 0; k < o.zoneChanges.size(); ++k) {
                    EXPECT_EQ(o.zoneChanges[k].action, expected.zoneChanges[k].action);
                    EXPECT_TRUE(
                        SameZones(&o.zoneChanges[k].zone, 1, {expected.zoneChanges[k].zone}));
                }
            }
        }
    }
}

// The last bar's denormal mark, being above 0, held the segment top at bar
// 13 written: the update that takes the mark away drops it, in every state
// (with denormals taken for 0 the mark would have been none, and nothing
// changed).
TEST(StreamFloatState, ADenormalMarkUpdatedAwayDropsWhatItHeld) {
    const Sequence sequence = DenormalMarkUpdatedAway();
    for (uint32_t state : {kIeeeDefault, 0x1F00u, 0x9FC0u}) {
        SCOPED_TRACE(state);
        const Outcome o = RunUnder(sequence, state, false, 2);
        ASSERT_EQ(o.changes.size(), 1u);
        EXPECT_EQ(o.changes[0].level, STROKESEG_SEGMENT);
        EXPECT_EQ(o.changes[0].action, STROKESEG_DROPPED);
        EXPECT_EQ(o.changes[0].kind, STROKESEG_TOP);
        EXPECT_EQ(o.changes[0].bar, 13);
        EXPECT_TRUE(SameBits(o.changes[0].value, 120.0f));
        EXPECT_EQ(o.lineFirst, 13);
        EXPECT_EQ(o.lineLast, 13);
    }
}

}  // namespace

#endif
