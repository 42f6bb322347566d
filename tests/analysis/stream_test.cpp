// A stream fed bar by bar, with the forming bar updated at random, holds the
// plug-in's result on the bars seen after every call, and its changes lead
// from the lists before the call to the lists after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "prefix_results.h"
#include "support/series_match.h"
#include "zone_reference.h"

namespace {

// Frees the stream on each way out of a test, including the early return of a failed ASSERT.
struct StreamDeleter {
    void operator()(strokeseg_stream* s) const { strokeseg_stream_free(s); }
};
using Stream = std::unique_ptr<strokeseg_stream, StreamDeleter>;

// Returns a copy, so the list from before a call can still be compared once the stream has moved
// on.
std::vector<strokeseg_point> List(const strokeseg_stream* s, int32_t level) {
    return Points(strokeseg_stream_points(s, level), strokeseg_stream_count(s, level));
}

// Leaves the provisional flag out: a point that turns from provisional to final is still the same
// item, and needs no change to explain it. SameStream compares the flag on its own.
bool SamePoint(const strokeseg_point& a, int32_t kind, int32_t bar, float value) {
    return a.kind == kind && a.bar == bar && SameBits(a.value, value);
}

// Applies the changes of one level to the list before the call, which
// name no item both as one that came (added, or moved to) and as one that
// left (dropped, or moved from). The list stays in bar order.
std::vector<strokeseg_point> Applied(std::vector<strokeseg_point> list,
                                     const std::vector<strokeseg_change>& changes, int32_t level) {
    // An added item goes to came and a dropped one to left. A moved one goes to both: a top moved
    // from bar 9 to bar 12 puts bar 12 in came and bar 9 in left.
    std::vector<strokeseg_point> came, left;
    for (const strokeseg_change& c : changes) {
        if (c.level != level) continue;
        if (c.action != STROKESEG_DROPPED)
            came.push_back(strokeseg_point{c.bar, c.kind, c.value, 0});
        if (c.action == STROKESEG_DROPPED)
            left.push_back(strokeseg_point{c.bar, c.kind, c.value, 0});
        if (c.action == STROKESEG_MOVED) {
            left.push_back(strokeseg_point{c.fromBar, c.kind, c.fromValue, 0});
        }
    }
    // Items leave before the new ones are put in, so an item that left is looked up in the old
    // list alone. The checks are EXPECT, because ASSERT cannot be used in a function that returns
    // a value.
    for (const strokeseg_point& gone : left) {
        for (const strokeseg_point& p : came) {
            EXPECT_FALSE(SamePoint(p, gone.kind, gone.bar, gone.value))
                << "the item at bar " << gone.bar << " came and left in one call";
        }
        auto at = std::find_if(list.begin(), list.end(), [&](const strokeseg_point& p) {
            return SamePoint(p, gone.kind, gone.bar, gone.value);
        });
        EXPECT_NE(at, list.end()) << "change of an item that was not listed: bar " << gone.bar;
        // A missing item has already been reported above; erasing end() would be undefined, so the
        // list is left as it is.
        if (at != list.end()) list.erase(at);
    }
    list.insert(list.end(), came.begin(), came.end());
    // The new items were put at the end and have to be sorted in, because SameItems compares
    // position by position. For equal bars the stable sort keeps the items that were already
    // listed first.
    std::stable_sort(
        list.begin(), list.end(),
        [](const strokeseg_point& a, const strokeseg_point& b) { return a.bar < b.bar; });
    return list;
}

::testing::AssertionResult SameItems(const std::vector<strokeseg_point>& a,
                                     const std::vector<strokeseg_point>& b) {
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << a.size() << " items against " << b.size();
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SamePoint(a[i], b[i].kind, b[i].bar, b[i].value)) {
            return ::testing::AssertionFailure()
                   << "item " << i << ": bar " << a[i].bar << " against " << b[i].bar;
        }
    }
    return ::testing::AssertionSuccess();
}

// Copies the changes of the last call. With a count of 0 the two pointers are equal and the result
// is empty.
std::vector<strokeseg_change> Changes(const strokeseg_stream* s) {
    const strokeseg_change* c = strokeseg_stream_changes(s);
    return std::vector<strokeseg_change>(c, c + strokeseg_stream_change_count(s));
}

// A value the forming bar might show before its final one.
float Draft(std::mt19937& rng, float value) {
    // One draw in 16 gives NaN and one gives the value unchanged. The others move it by -4 to 4
    // steps, where 0 steps leaves it unchanged too.
    const int pick = static_cast<int>(rng() % 16);
    if (pick == 0) return std::numeric_limits<float>::quiet_NaN();
    if (pick == 1) return value;
    // A step is 2% of the value, so 100 becomes something from 92 to 108. Zero would give a step
    // of 0, so it uses 1 and becomes -4 to 4. An infinity or a NaN also gets step 1 and stays what
    // it is.
    const float step = std::isfinite(value) && value != 0.0f ? std::fabs(value) * 0.02f : 1.0f;
    return value + step * static_cast<float>(static_cast<int>(rng() % 9) - 4);
}

// Feeds the bars one call at a time, the forming bar updated at random
// first, and holds the stream after every call to the plug-in on the bars
// seen, its changes to what leads from the lists before to those after, and
// its line range to the bars whose line changed.
void FeedCheckingEveryCall(const Bars& full, std::mt19937& rng) {
    const auto n = static_cast<int32_t>(full.high.size());
    Stream stream(strokeseg_stream_new());
    ASSERT_NE(stream, nullptr);
    Bars seen{full.name, {}, {}, {}};
    // What the stream showed after the previous call; all three start empty, like a stream without
    // bars.
    std::vector<strokeseg_point> strokes, segments;
    std::vector<float> line;

    // Holds the generator by reference, so drafts and update counts draw from one sequence. A copy
    // would leave the caller's generator behind and repeat the same drafts.
    const auto draft = [&rng](float value) { return Draft(rng, value); };
    for (int32_t t = 0; t < n; ++t) {
        const size_t b = static_cast<size_t>(t);
        // Gives each bar one to four calls: the append and up to three updates. With 0 updates the
        // append already carries the bar's own values.
        const int updates = static_cast<int>(rng() % 4);
        for (int call = 0; call <= updates; ++call) {
            ASSERT_EQ(StreamCall(stream.get(), full, t, call, updates, draft, &seen), STROKESEG_OK);
            // The new bar had no line before this call, so 0.0f stands in for it. If the reported
            // range leaves this bar out, its line has to be exactly 0.0f.
            if (call == 0) line.push_back(0.0f);
            ASSERT_EQ(strokeseg_stream_bars(stream.get()), t + 1);

            // Runs on seen and not on full, because the last bar may still hold a draft at this
            // point.
            const SeriesPair expected = PluginOnPrefix(seen, t);
            SeriesPair actual{std::vector<float>(b + 1), std::vector<float>(b + 1)};
            ASSERT_EQ(strokeseg_stream_series(stream.get(), actual.strokes.data(),
                                              actual.segments.data()),
                      STROKESEG_OK);
            ASSERT_TRUE(SameSeries(actual.strokes, expected.strokes)) << "t " << t;
            ASSERT_TRUE(SameSeries(actual.segments, expected.segments)) << "t " << t;

            // A second way to the same result: the lists are turned back into series, so a wrong
            // list is found even when strokeseg_stream_series is right.
            const std::vector<strokeseg_point> newStrokes = List(stream.get(), STROKESEG_STROKE);
            const std::vector<strokeseg_point> newSegments = List(stream.get(), STROKESEG_SEGMENT);
            const SeriesPair listed =
                SeriesOfLists(t + 1, newStrokes, newSegments, seen.third[0], seen.third[b]);
            ASSERT_TRUE(SameSeries(listed.strokes, expected.strokes)) << "t " << t;
            ASSERT_TRUE(SameSeries(listed.segments, expected.segments)) << "t " << t;

            // strokes and segments still hold the lists from before this call, so applying the
            // changes to them must give the new lists item by item.
            const std::vector<strokeseg_change> changes = Changes(stream.get());
            ASSERT_TRUE(SameItems(Applied(strokes, changes, STROKESEG_STROKE), newStrokes))
                << "t " << t;
            ASSERT_TRUE(SameItems(Applied(segments, changes, STROKESEG_SEGMENT), newSegments))
                << "t " << t;

            // Both ends of the range belong to it. Bars inside are skipped, so a range wider than
            // needed passes, while one that misses a changed bar fails. If first is above lastBar,
            // no bar is skipped and the whole line must be as before.
            int32_t first = 0, lastBar = 0;
            strokeseg_stream_line_range(stream.get(), &first, &lastBar);
            for (int32_t m = 0; m <= t; ++m) {
                if (first <= m && m <= lastBar) continue;
                ASSERT_TRUE(SameBits(line[static_cast<size_t>(m)],
                                     expected.segments[static_cast<size_t>(m)]))
                    << "bar " << m << " changed outside " << first << ".." << lastBar;
            }
            // Taken over only after the checks above, as the starting point for the next call,
            // which may be another update of the same bar.
            strokes = newStrokes;
            segments = newSegments;
            line = expected.segments;
        }
    }
}

TEST(Stream, HoldsThePluginResultAfterEveryAppendAndUpdate) {
    std::mt19937 rng(7);
    for (const Bars& full : TestSeries()) {
        // The plug-in runs over the whole prefix after each call, so the time grows with the
        // square of the length. This leaves out the walks of 4000 bars and keeps the grids of
        // 2500.
        if (full.high.size() > 2600) continue;
        SCOPED_TRACE(full.name);
        FeedCheckingEveryCall(full, rng);
    }
}

// An extreme that moves up its list as the one before it drops is no
// change: bar 28 drops the segment top at bar 9 and leaves the bottom at 13.
TEST(Stream, AnExtremeThatMovesUpItsListIsNoChange) {
    const Bars bars = BottomThatMovesUp();
    Stream stream(strokeseg_stream_new());
    // Bars 0 to 27 go in together and bar 28 on its own, so the changes read below belong to bar
    // 28 alone.
    ASSERT_EQ(strokeseg_stream_append_bars(stream.get(), 28, bars.high.data(), bars.low.data(),
                                           bars.third.data(), nullptr),
              STROKESEG_OK);
    ASSERT_EQ(strokeseg_stream_append(stream.get(), bars.high[28], bars.low[28], bars.third[28]),
              STROKESEG_OK);
    std::vector<strokeseg_change> segments;
    for (const strokeseg_change& c : Changes(stream.get())) {
        if (c.level == STROKESEG_SEGMENT) segments.push_back(c);
    }
    // The list goes from top 9, bottom 13 to bottom 13 alone. Compared by position, the first
    // entry would seem to have changed from the top to the bottom; compared by item, only the top
    // is gone. Exactly one change shows the second reading.
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].action, STROKESEG_DROPPED);
    EXPECT_EQ(segments[0].kind, STROKESEG_TOP);
    EXPECT_EQ(segments[0].bar, 9);
    const std::vector<strokeseg_point> after = List(stream.get(), STROKESEG_SEGMENT);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(SamePoint(after[0], STROKESEG_BOTTOM, 13, 1.0f));
    std::mt19937 rng(29);
    // The same bars again with random updates, so the move up the list is also met while a bar is
    // still forming.
    FeedCheckingEveryCall(bars, rng);
}

// Series around 0, where extremes often move up their lists: the changes
// of every call lead from the lists before it to those after it.
TEST(Stream, ChangesLeadFromListToListAroundZero) {
    std::mt19937 rng(31);
    // These series have at most 47 bars, so 1500 of them can be checked after each call.
    for (const Bars& full : SeriesAroundZero(31, 1500)) {
        SCOPED_TRACE(full.name);
        FeedCheckingEveryCall(full, rng);
    }
}

::testing::AssertionResult SameStream(const strokeseg_stream* a, const strokeseg_stream* b) {
    // Compares what two streams show: bars, lists, changes, zones, zone changes, line range and
    // series, and returns the first difference found. Both streams are read here, so a caller that
    // wants one of them to stay unread must not call this in between.
    const int32_t n = strokeseg_stream_bars(a);
    if (n != strokeseg_stream_bars(b)) return ::testing::AssertionFailure() << "bars differ";
    for (int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        const std::vector<strokeseg_point> x = List(a, level), y = List(b, level);
        ::testing::AssertionResult same = SameItems(x, y);
        if (!same) return same << " (level " << level << ")";
        // SameItems ignores the provisional flag, so it is compared here; the sizes are known to
        // be equal by now.
        for (size_t i = 0; i < x.size(); ++i) {
            if (x[i].provisional != y[i].provisional) {
                return ::testing::AssertionFailure() << "provisional differs at item " << i;
            }
        }
    }
    const std::vector<strokeseg_change> x = Changes(a), y = Changes(b);
    // The sizes are compared first because this form of std::equal reads as many elements of y as
    // x has.
    if (x.size() != y.size() ||
        !std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
            // fromBar and fromValue are compared for each action, not only for moves, so both
            // streams must fill them alike. The floats are compared by bits, so that equal NaN
            // values match.
            return p.level == q.level && p.action == q.action && p.kind == q.kind &&
                   p.bar == q.bar && SameBits(p.value, q.value) && p.fromBar == q.fromBar &&
                   SameBits(p.fromValue, q.fromValue);
        })) {
        return ::testing::AssertionFailure() << x.size() << " changes against " << y.size();
    }
    for (int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        const strokeseg_zone* za = strokeseg_stream_zones(a, level);
        ::testing::AssertionResult same =
            SameZones(za, strokeseg_stream_zone_count(a, level),
                      std::vector<strokeseg_zone>(strokeseg_stream_zones(b, level),
                                                  strokeseg_stream_zones(b, level) +
                                                      strokeseg_stream_zone_count(b, level)));
        if (!same) return same << " (zones of level " << level << ")";
    }
    const int32_t zoneChanges = strokeseg_stream_zone_change_count(a);
    if (zoneChanges != strokeseg_stream_zone_change_count(b)) {
        return ::testing::AssertionFailure() << "zone changes differ";
    }
    // Zone changes must also come in the same order. Each zone is passed as a list of one, so that
    // the rules of SameZones apply here too.
    for (int32_t k = 0; k < zoneChanges; ++k) {
        const strokeseg_zone_change& p = strokeseg_stream_zone_changes(a)[k];
        const strokeseg_zone_change& q = strokeseg_stream_zone_changes(b)[k];
        if (p.action != q.action || !SameZones(&p.zone, 1, {q.zone})) {
            return ::testing::AssertionFailure() << "zone change " << k << " differs";
        }
    }
    int32_t fa = 0, la = 0, fb = 0, lb = 0;
    strokeseg_stream_line_range(a, &fa, &la);
    strokeseg_stream_line_range(b, &fb, &lb);
    if (fa != fb || la != lb) return ::testing::AssertionFailure() << "line ranges differ";
    // One value per bar; the copy below gives the second stream buffers of the same size.
    SeriesPair sa{std::vector<float>(static_cast<size_t>(n)),
                  std::vector<float>(static_cast<size_t>(n))};
    SeriesPair sb = sa;
    strokeseg_stream_series(a, sa.strokes.data(), sa.segments.data());
    strokeseg_stream_series(b, sb.strokes.data(), sb.segments.data());
    const ::testing::AssertionResult strokes = SameSeries(sa.strokes, sb.strokes);
    if (!strokes) return strokes;
    return SameSeries(sa.segments, sb.segments);
}

// A walk on a grid of 0.1 with steps of up to `step` and bars of up to 0.4
// around the close: longer than the test series, with many equal values.
Bars CoarseWalk(std::mt19937& rng, int bars, float close, int step) {
    Bars walk{"walk of " + std::to_string(bars) + " bars", {}, {}, {}};
    for (int i = 0; i < bars; ++i) {
        // The draw is 0 to 2 * step and becomes an int before step is taken off, so that it can go
        // negative. A step of 10 moves the close by -1.0 to 1.0 per bar.
        close += static_cast<float>(static_cast<int>(rng() % static_cast<unsigned>(2 * step + 1)) -
                                    step) *
                 0.1f;
        // The spread is only added to the high and taken from the low, so low <= close <= high
        // holds for each bar.
        walk.high.push_back(close + static_cast<float>(rng() % 5) * 0.1f);
        walk.low.push_back(close - static_cast<float>(rng() % 5) * 0.1f);
        walk.third.push_back(close);
    }
    return walk;
}

// Runs of bars appended at once (short ones, and runs longer than what is
// sealed between two evaluations), with forming-bar updates between them,
// leave the stream as the same bars appended one at a time.
TEST(Stream, BarsAppendedAtOnceAreThoseAppendedOneAtATime) {
    std::mt19937 rng(11);
    std::vector<Bars> series = TestSeries();
    // Long enough for a run of 9000 to fit, which the test series, at about 4000 bars, cut short.
    series.push_back(CoarseWalk(rng, 12000, 100.0f, 10));
    for (const Bars& full : series) {
        SCOPED_TRACE(full.name);
        const auto n = static_cast<int32_t>(full.high.size());
        Stream atOnce(strokeseg_stream_new()), oneByOne(strokeseg_stream_new());
        for (int32_t t = 0; t < n;) {
            // Built anew each round, so both random lengths are drawn even when another entry is
            // picked. A random length can be 0, which tries an empty append and leaves t where it
            // is.
            const int32_t lengths[] = {
                1,   2, 3, static_cast<int32_t>(rng() % 60), static_cast<int32_t>(rng() % 3000),
                9000};
            // Cuts the run at the end of the series: with 10 bars left, a draw of 9000 appends 10.
            // The 6 has to match the number of entries above.
            const int32_t count = std::min(n - t, lengths[rng() % 6]);
            const size_t b = static_cast<size_t>(t);
            // Starts at -1, so that a run of 0 bars also shows whether the count was written.
            int32_t appended = -1;
            ASSERT_EQ(strokeseg_stream_append_bars(atOnce.get(), count, &full.high[b], &full.low[b],
                                                   &full.third[b], &appended),
                      STROKESEG_OK);
            ASSERT_EQ(appended, count);
            for (size_t i = b; i < b + static_cast<size_t>(count); ++i) {
                ASSERT_EQ(strokeseg_stream_append(oneByOne.get(), full.high[i], full.low[i],
                                                  full.third[i]),
                          STROKESEG_OK);
                // Read, so that each bar is evaluated on its own.
                strokeseg_stream_change_count(oneByOne.get());
            }
            ASSERT_TRUE(SameStream(atOnce.get(), oneByOne.get())) << "after bar " << t + count;
            t += count;
            // An empty run may be the very first one, and a stream without bars refuses an update,
            // so count must be above 0.
            if (count > 0 && rng() % 3 == 0) {
                // Drawn once, outside the loop, so both streams get the same values. They are not
                // put back afterwards: the next run follows a last bar that keeps them.
                const float h = Draft(rng, full.high[b]), l = Draft(rng, full.low[b]);
                for (strokeseg_stream* s : {atOnce.get(), oneByOne.get()}) {
                    ASSERT_EQ(strokeseg_stream_update_last(s, h, l, full.third[b]), STROKESEG_OK);
                }
                ASSERT_TRUE(SameStream(atOnce.get(), oneByOne.get())) << "update at " << t;
            }
        }
    }
}

// A stream read only now and then (after runs of calls longer than it takes
// before evaluating, too) reads as one read after every call: the same
// lists, series, and changes of the last call.
TEST(Stream, ReadsAfterManyCallsSeeWhatReadsAfterEachCallSee) {
    std::mt19937 rng(13);
    std::vector<Bars> series = TestSeries();
    series.push_back(CoarseWalk(rng, 9000, 50.0f, 5));
    for (const Bars& full : series) {
        SCOPED_TRACE(full.name);
        const auto n = static_cast<int32_t>(full.high.size());
        Stream seldom(strokeseg_stream_new()), always(strokeseg_stream_new());
        // Mostly a read every few calls, now and then after thousands.
        const int32_t gaps[] = {1, 2, 2, 3, 3, 4, 5, 8, 2, 3, 4, 6, 12, 40, 300, 3000};
        // Counts calls, not bars, down to the next comparison; the first comparison comes right
        // after the first call.
        int32_t gap = 1;
        // t moves only when bars are appended. Updates and empty runs count as calls and leave it
        // alone, so a series takes more calls than it has bars.
        for (int32_t t = 0, calls = 0; t < n; ++calls) {
            const size_t b = static_cast<size_t>(t);
            const int pick = static_cast<int>(rng() % 8);
            // Three picks in eight update the last bar, one appends a run of up to 49 bars and
            // four append a single bar. At t == 0 there is nothing to update, so those three picks
            // append a single bar as well.
            if (t > 0 && pick < 3) {
                const size_t last = b - 1;
                // Drafts are drawn before the loop over the streams; drawn inside it, the two
                // would get different bars.
                const float h = Draft(rng, full.high[last]), l = Draft(rng, full.low[last]),
                            c = Draft(rng, full.third[last]);
                for (strokeseg_stream* s : {seldom.get(), always.get()}) {
                    ASSERT_EQ(strokeseg_stream_update_last(s, h, l, c), STROKESEG_OK);
                }
            } else if (pick == 3) {
                const int32_t count = std::min(n - t, static_cast<int32_t>(rng() % 50));
                for (strokeseg_stream* s : {seldom.get(), always.get()}) {
                    ASSERT_EQ(strokeseg_stream_append_bars(s, count, &full.high[b], &full.low[b],
                                                           &full.third[b], nullptr),
                              STROKESEG_OK);
                }
                t += count;
            } else {
                for (strokeseg_stream* s : {seldom.get(), always.get()}) {
                    ASSERT_EQ(strokeseg_stream_append(s, full.high[b], full.low[b], full.third[b]),
                              STROKESEG_OK);
                }
                ++t;
            }
            ASSERT_EQ(strokeseg_stream_bars(seldom.get()), t);
            // Reads this stream after each call, so that it evaluates them one by one, while
            // seldom waits for the comparison below.
            strokeseg_stream_change_count(always.get());
            // The end of the series forces a comparison, so calls left over from a long gap are
            // still checked.
            if (--gap == 0 || t == n) {
                ASSERT_TRUE(SameStream(seldom.get(), always.get()))
                    << "after call " << calls << ", bar " << t;
                // The 16 has to match the number of entries in gaps.
                gap = gaps[rng() % 16];
            }
        }
    }
}

// A read after updates evaluates the calls before the last one from the
// values that the last update replaced. Bar 3 opens spanning bar 2 (merged
// with it) and closes on one side of it, which makes bar 2 a top (or a
// bottom) only with the last update; the high (or the low) alone decides.
TEST(Stream, ReadsAfterUpdatesTellWhatTheLastUpdateChanged) {
    // Read makes no call on the streams; it marks the places where seldom is compared with always.
    enum Action { Append, Update, Read };
    struct Call {
        Action action;
        float high, low;
    };
    // One case: three bars, the values bar 3 takes in turn, and the kind and value that bar 2 must
    // have as an extreme at the end.
    struct Extreme {
        const char* name;
        std::vector<Call> bars;  // bars 0 to 2
        Call opens, between, closes;
        int32_t kind;
        float value;
    };
    // In the top case bar 2 is 14/12. Bar 3 opens at 15/11 and at 14.5/11 still spans it, then
    // closes at 13/11, below it on both sides, so bar 2 is a top at 14. The low is 11 throughout.
    // The bottom case mirrors this: bar 2 is 10/8, the high of bar 3 stays 11, and its low goes
    // from 7 over 7.5 to 9.
    const Extreme extremes[] = {
        {"top, the high decides",
         {{Append, 10, 8}, {Append, 12, 10}, {Append, 14, 12}},
         {Append, 15, 11},
         {Update, 14.5f, 11},
         {Update, 13, 11},
         STROKESEG_TOP,
         14.0f},
        {"bottom, the low decides",
         {{Append, 14, 12}, {Append, 12, 10}, {Append, 10, 8}},
         {Append, 11, 7},
         {Update, 11, 7.5f},
         {Update, 11, 9},
         STROKESEG_BOTTOM,
         8.0f},
    };
    const Call read{Read, 0, 0};
    for (const Extreme& e : extremes) {
        // The orders differ in what seldom has evaluated before the last read: bars 0 to 2, bar 3
        // as it opened, or nothing at all. In the second, the update in between still spans bar 2,
        // so the extreme has to come from the last update.
        const std::vector<std::pair<const char*, std::vector<Call>>> orders = {
            {"appended and updated since the read", {read, e.opens, e.closes, read}},
            {"updated twice since the read", {e.opens, read, e.between, e.closes, read}},
            {"every bar and the update in one read", {e.opens, e.closes, read}},
        };
        for (const auto& [order, last] : orders) {
            SCOPED_TRACE(std::string(e.name) + ", " + order);
            std::vector<Call> calls = e.bars;
            calls.insert(calls.end(), last.begin(), last.end());
            Stream seldom(strokeseg_stream_new()), always(strokeseg_stream_new());
            for (const Call& call : calls) {
                for (strokeseg_stream* s : {seldom.get(), always.get()}) {
                    if (call.action == Append) {
                        ASSERT_EQ(strokeseg_stream_append(s, call.high, call.low, 0.0f),
                                  STROKESEG_OK);
                    } else if (call.action == Update) {
                        ASSERT_EQ(strokeseg_stream_update_last(s, call.high, call.low, 0.0f),
                                  STROKESEG_OK);
                    }
                }
                // Runs after a Read step as well, where no call has been made since the last one;
                // reading again must leave the changes as they were.
                strokeseg_stream_change_count(always.get());
                if (call.action == Read) {
                    ASSERT_TRUE(SameStream(seldom.get(), always.get()));
                }
            }
            // Changes belong to the last call only. If the append of bar 3 were evaluated with its
            // closing values, bar 2 would be an extreme before the last update, and that update
            // would show no change.
            const std::vector<strokeseg_change> changes = Changes(seldom.get());
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0].level, STROKESEG_STROKE);
            EXPECT_EQ(changes[0].action, STROKESEG_ADDED);
            EXPECT_EQ(changes[0].kind, e.kind);
            EXPECT_EQ(changes[0].bar, 2);
            EXPECT_TRUE(SameBits(changes[0].value, e.value));
        }
    }
}

// Covers the refusals and the empty inputs next to them: a refused call reports a code and leaves
// the stream without bars, while 0 bars are accepted.
TEST(Stream, RefusesWhatItCannotDo) {
    Stream stream(strokeseg_stream_new());
    EXPECT_EQ(strokeseg_stream_update_last(stream.get(), 1, 1, 1), STROKESEG_NO_BAR);
    EXPECT_EQ(strokeseg_stream_bars(stream.get()), 0);
    EXPECT_EQ(strokeseg_stream_append(nullptr, 1, 1, 1), STROKESEG_BAD_ARGUMENT);
    // Set to -1 so that the 0 expected below must have been written by the refused call itself.
    int32_t appended = -1;
    EXPECT_EQ(strokeseg_stream_append_bars(stream.get(), 2, nullptr, nullptr, nullptr, &appended),
              STROKESEG_BAD_ARGUMENT);
    EXPECT_EQ(appended, 0);
    EXPECT_EQ(strokeseg_stream_append_bars(stream.get(), -1, nullptr, nullptr, nullptr, nullptr),
              STROKESEG_BAD_ARGUMENT);
    // Null arrays are accepted here because there are no bars to read; with a count of 2 the same
    // nulls were refused above.
    EXPECT_EQ(strokeseg_stream_append_bars(stream.get(), 0, nullptr, nullptr, nullptr, &appended),
              STROKESEG_OK);
    EXPECT_EQ(strokeseg_stream_series(nullptr, nullptr, nullptr), STROKESEG_BAD_ARGUMENT);
    // The count functions have no result code, so a null stream and an unknown level such as 7
    // both read as 0 items.
    EXPECT_EQ(strokeseg_stream_count(nullptr, STROKESEG_STROKE), 0);
    EXPECT_EQ(strokeseg_stream_count(stream.get(), 7), 0);
    EXPECT_EQ(strokeseg_analyze(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              STROKESEG_BAD_ARGUMENT);
    EXPECT_EQ(strokeseg_analyze(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              STROKESEG_BAD_ARGUMENT);
    strokeseg_history* history = nullptr;
    // No bars is a valid history without rows, and it is freed like one that has some.
    EXPECT_EQ(strokeseg_history_build(0, nullptr, nullptr, nullptr, &history), STROKESEG_OK);
    EXPECT_EQ(strokeseg_history_count(history), 0);
    strokeseg_history_free(history);
}

}  // namespace
