// Every allocation of the analysis library may fail: the call then returns
// STROKESEG_NO_MEMORY and leaves its objects as they were. This program
// replaces operator new for all of its tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>

#include "prefix_results.h"
#include "support/fuzz_series.h"

namespace {

// Allocations left before the next one fails; -1: none fails.
long allowance = -1;

}  // namespace

// Counts down and fails once: with an allowance of 2 two allocations succeed, the third throws,
// and the decrement leaves -1, so later ones succeed again. An allowance still at 0 after a call
// therefore shows that the call allocated nothing.
void* operator new(size_t bytes) {
    if (allowance >= 0 && allowance-- == 0) throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure, so a request for no bytes takes
    // one.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
// Sanitizer runtimes bring their own nothrow form; this one fails alike.
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    try {
        // Goes through the throwing form, so both draw on the same allowance.
        return operator new(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// Blocks come from malloc above, so they have to go back through free; replacing new alone would
// mix two allocators.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

// What a reader sees of a stream at one moment, copied so that it can be compared after a later
// call.
struct Snapshot {
    std::vector<float> strokes, segments;
    int32_t strokeCount, segmentCount;
};

// Allocates its vectors through the replaced operator new, so it may be called only while the
// allowance is -1.
Snapshot Take(const strokeseg_stream* stream) {
    const auto n = static_cast<size_t>(strokeseg_stream_bars(stream));
    Snapshot s{std::vector<float>(n), std::vector<float>(n),
               strokeseg_stream_count(stream, STROKESEG_STROKE),
               strokeseg_stream_count(stream, STROKESEG_SEGMENT)};
    strokeseg_stream_series(stream, s.strokes.data(), s.segments.data());
    return s;
}

TEST(MemoryFailure, AStreamThatCannotGrowKeepsItsResult) {
    const BarSeries walk = RandomBars(11, 3000);
    const Bars bars{"walk", walk.high, walk.low, walk.third};
    strokeseg_stream* stream = strokeseg_stream_new();
    ASSERT_NE(stream, nullptr);
    int failures = 0;
    for (size_t j = 0; j < bars.high.size(); ++j) {
        const Snapshot before = Take(stream);
        // Each append is first tried with no allocation granted. Most need none and succeed; one
        // that must grow something is refused.
        allowance = 0;
        const int refused =
            strokeseg_stream_append(stream, bars.high[j], bars.low[j], bars.third[j]);
        // Lifted before anything else happens, since the snapshots and the messages of gtest
        // allocate too.
        allowance = -1;
        if (refused != STROKESEG_OK) {
            ASSERT_EQ(refused, STROKESEG_NO_MEMORY);
            ++failures;
            const Snapshot after = Take(stream);
            // A refused bar must leave no trace: the series have the same length and the same bits
            // as before, and the counts agree.
            ASSERT_TRUE(SameSeries(after.strokes, before.strokes)) << "bar " << j;
            ASSERT_TRUE(SameSeries(after.segments, before.segments)) << "bar " << j;
            ASSERT_EQ(after.strokeCount, before.strokeCount);
            ASSERT_EQ(after.segmentCount, before.segmentCount);
            // The same bar again, now with memory: the refusal must leave a stream that can go on.
            // It also keeps the stream in step with bars, so the comparison at the end covers the
            // whole walk.
            ASSERT_EQ(strokeseg_stream_append(stream, bars.high[j], bars.low[j], bars.third[j]),
                      STROKESEG_OK);
        }
    }
    // Without any refusal the checks above would never have run.
    EXPECT_GE(failures, 3) << "the lists should have grown now and then";
    const Snapshot end = Take(stream);
    const SeriesPair expected = PluginOnPrefix(bars, static_cast<int32_t>(bars.high.size()) - 1);
    EXPECT_TRUE(SameSeries(end.strokes, expected.strokes));
    EXPECT_TRUE(SameSeries(end.segments, expected.segments));
    strokeseg_stream_free(stream);
}

// Calls with no read between them: one refused for want of memory changes
// nothing, and the read that evaluates the others needs no memory at all.
TEST(MemoryFailure, CallsTakenBeforeAReadNeedNoMemoryWhenRead) {
    int failures = 0;
    for (uint32_t seed : {16u, 17u, 18u, 19u}) {
        const BarSeries walk = RandomBars(seed, 6000);
        // Holds just the accepted calls, and so what the stream should hold.
        Bars seen{"walk", {}, {}, {}};
        std::mt19937 rng(seed);
        strokeseg_stream* stream = strokeseg_stream_new();
        ASSERT_NE(stream, nullptr);
        for (size_t j = 0; j < walk.high.size(); ++j) {
            // An update needs a bar to replace, so the first accepted call is an append.
            const bool update = !seen.high.empty() && rng() % 5 == 0;
            // An update puts the values of walk bar j, with the high raised by 0.5, in place of
            // the last accepted bar. Bar j is then not appended as well.
            const float h = update ? walk.high[j] + 0.5f : walk.high[j];
            // About one call in four gets no memory; whether it is refused depends on its need to
            // allocate.
            allowance = rng() % 4 == 0 ? 0 : -1;
            const int result =
                update ? strokeseg_stream_update_last(stream, h, walk.low[j], walk.third[j])
                       : strokeseg_stream_append(stream, h, walk.low[j], walk.third[j]);
            allowance = -1;
            // A refused call is not repeated: walk bar j is left out of both the stream and seen.
            if (result != STROKESEG_OK) {
                ASSERT_EQ(result, STROKESEG_NO_MEMORY);
                ++failures;
            } else if (update) {
                seen.high.back() = h;
                seen.low.back() = walk.low[j];
                seen.third.back() = walk.third[j];
            } else {
                seen.high.push_back(h);
                seen.low.push_back(walk.low[j]);
                seen.third.push_back(walk.third[j]);
            }
            ASSERT_EQ(strokeseg_stream_bars(stream), static_cast<int32_t>(seen.high.size()));
            // Reads about once in 700 calls, and at the last bar of the walk, so long runs of
            // calls wait to be evaluated together. With no bar accepted yet there is no prefix to
            // compare.
            if (seen.high.empty() || (rng() % 700 != 0 && j + 1 < walk.high.size())) continue;
            // The read reports no error, so the allowance itself is the evidence: it stays 0 if
            // nothing was allocated, and an allocation would have turned it to -1. It is saved
            // before being lifted, because the check and the snapshot need memory.
            allowance = 0;
            strokeseg_stream_change_count(stream);
            const long left = allowance;
            allowance = -1;
            ASSERT_EQ(left, 0) << "the read at bar " << j << " allocated";
            const Snapshot held = Take(stream);
            const SeriesPair expected =
                PluginOnPrefix(seen, static_cast<int32_t>(seen.high.size()) - 1);
            ASSERT_TRUE(SameSeries(held.strokes, expected.strokes)) << "bar " << j;
            ASSERT_TRUE(SameSeries(held.segments, expected.segments)) << "bar " << j;
        }
        strokeseg_stream_free(stream);
    }
    // Summed over the four seeds; it guards against a run in which no call was refused.
    EXPECT_GE(failures, 8) << "room should have been made now and then";
}

// Bars appended at once: those for which there was room are appended, and
// the stream holds the result on them.
TEST(MemoryFailure, BarsAppendedAtOnceStopWhereMemoryRanOut) {
    // Longer than the bars sealed between two evaluations, so that room is
    // made more than once.
    BarSeries walk;
    for (uint32_t seed : {13u, 14u, 15u}) {
        const BarSeries part = RandomBars(seed, 4000);
        // The three walks are joined end to end; a jump in price where they meet does no harm, as
        // the plug-in is given the same bars.
        walk.high.insert(walk.high.end(), part.high.begin(), part.high.end());
        walk.low.insert(walk.low.end(), part.low.begin(), part.low.end());
        walk.third.insert(walk.third.end(), part.third.begin(), part.third.end());
    }
    const Bars bars{"walk", walk.high, walk.low, walk.third};
    const auto n = static_cast<int32_t>(walk.high.size());
    bool partly = false;
    // Round k grants k allocations and starts with a new stream, so the failure moves one
    // allocation further each time. The loop ends at the first k that is enough for all the bars.
    for (long k = 0;; ++k) {
        strokeseg_stream* stream = strokeseg_stream_new();
        ASSERT_NE(stream, nullptr);
        // Starts at -1, which no outcome allows, so a call that fails to write the count is
        // noticed.
        int32_t appended = -1;
        allowance = k;
        const int result = strokeseg_stream_append_bars(
            stream, n, walk.high.data(), walk.low.data(), walk.third.data(), &appended);
        allowance = -1;
        ASSERT_TRUE(result == STROKESEG_OK || result == STROKESEG_NO_MEMORY) << k;
        // On a refusal the reported count must be what the stream really holds, since a caller
        // would continue from there.
        ASSERT_EQ(appended, result == STROKESEG_OK ? n : strokeseg_stream_bars(stream)) << k;
        ASSERT_EQ(strokeseg_stream_bars(stream), appended) << k;
        // With no bar appended there is no prefix to give to the plug-in.
        if (appended > 0) {
            const Snapshot held = Take(stream);
            const SeriesPair expected = PluginOnPrefix(bars, appended - 1);
            ASSERT_TRUE(SameSeries(held.strokes, expected.strokes)) << k;
            ASSERT_TRUE(SameSeries(held.segments, expected.segments)) << k;
        }
        // Refusals before the first bar do not count: the case of interest is a stream left with
        // part of the bars.
        partly = partly || (result == STROKESEG_NO_MEMORY && appended > 0);
        strokeseg_stream_free(stream);
        if (result == STROKESEG_OK) break;
    }
    EXPECT_TRUE(partly) << "memory should have run out after some bars once";
}

TEST(MemoryFailure, BatchAndHistoryReportItAndHandOutNothing) {
    const BarSeries walk = RandomBars(12, 2000);
    const auto n = static_cast<int32_t>(walk.high.size());
    for (long k = 0;; ++k) {
        // Both pointers start out non-null, so the checks below can tell that a failing call wrote
        // null. The address is just a value that is not null and is never read through.
        strokeseg_lists* lists = reinterpret_cast<strokeseg_lists*>(&allowance);
        strokeseg_history* history = reinterpret_cast<strokeseg_history*>(&allowance);
        allowance = k;
        const int analysed = strokeseg_analyze(n, walk.high.data(), walk.low.data(),
                                               walk.third.data(), nullptr, nullptr, &lists);
        // Set again, because the first call has used up part or all of it.
        allowance = k;
        const int built = strokeseg_history_build(n, walk.high.data(), walk.low.data(),
                                                  walk.third.data(), &history);
        allowance = -1;
        ASSERT_TRUE(analysed == STROKESEG_OK || (analysed == STROKESEG_NO_MEMORY && !lists)) << k;
        ASSERT_TRUE(built == STROKESEG_OK || (built == STROKESEG_NO_MEMORY && !history)) << k;
        // After a failure this passes null, so the free functions must accept it.
        strokeseg_lists_free(lists);
        strokeseg_history_free(history);
        // Both must succeed at the same k, so the one that needs fewer allocations simply keeps
        // succeeding until the other is through.
        if (analysed == STROKESEG_OK && built == STROKESEG_OK) break;
    }
    // Creating a stream has no result code, so null is its way to report the failure.
    allowance = 0;
    strokeseg_stream* stream = strokeseg_stream_new();
    allowance = -1;
    EXPECT_EQ(stream, nullptr);
    strokeseg_stream_free(stream);
}

}  // namespace
