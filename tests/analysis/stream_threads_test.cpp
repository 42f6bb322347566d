// One C++ Stream shared by threads: readers at once, and a writer with
// readers, see whole results, as the serial calls give them. Run under
// ThreadSanitizer too, which would report any read that is not locked.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "prefix_results.h"
#include "strokeseg/analysis.hpp"
#include "support/fuzz_series.h"

namespace {

constexpr int kReaders = 4;

template <typename Item>
bool SameBytes(const std::vector<Item>& a, const std::vector<Item>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Item)) == 0);
}

Bars WalkOf(uint32_t seed, size_t bars) {
    const BarSeries walk = RandomBars(seed, bars);
    return Bars{"walk", walk.high, walk.low, walk.third};
}

// The stream's series on the bars it holds, compared with both functions on
// that prefix.
::testing::AssertionResult HoldsPrefix(const strokeseg::analysis::Stream& live, const Bars& bars) {
    std::vector<float> strokes, segments;
    live.Series(&strokes, &segments);
    if (strokes.empty()) return ::testing::AssertionSuccess();
    const SeriesPair expected = PluginOnPrefix(bars, static_cast<int32_t>(strokes.size()) - 1);
    ::testing::AssertionResult same = SameSeries(strokes, expected.strokes);
    return same ? SameSeries(segments, expected.segments) : same;
}

TEST(StreamThreads, ReadersAtOnceFinishTheCallsTakenOnce) {
    const Bars bars = WalkOf(11, 1200);
    strokeseg::analysis::Stream live;
    strokeseg::analysis::Stream serial;
    for (size_t from = 0; from < bars.high.size(); from += 150) {
        // Calls taken and not yet evaluated, the last an update, so that the
        // readers' first read does the evaluation.
        for (size_t j = from; j < from + 150; ++j) {
            for (strokeseg::analysis::Stream* s : {&live, &serial}) {
                s->Append(bars.low[j], bars.low[j], bars.third[j]);
                s->UpdateLast(bars.high[j], bars.low[j], bars.third[j]);
            }
        }
        const std::vector<strokeseg_change> changes = serial.Changes();
        const std::vector<strokeseg_point> strokes = serial.Points(STROKESEG_STROKE);
        const std::vector<strokeseg_point> segments = serial.Points(STROKESEG_SEGMENT);
        const std::function<bool()> reads[] = {
            [&] { return SameBytes(live.Changes(), changes); },
            [&] { return SameBytes(live.Points(STROKESEG_STROKE), strokes); },
            [&] { return SameBytes(live.Points(STROKESEG_SEGMENT), segments); }};
        std::atomic<int> waiting{kReaders};
        std::vector<int> same(kReaders, 0);
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r) {
            readers.emplace_back([&, r] {
                for (waiting.fetch_sub(1); waiting.load() > 0;) std::this_thread::yield();
                // Each reader starts with a different read.
                bool ok = true;
                for (int k = 0; k < 3; ++k) ok = reads[(r + k) % 3]() && ok;
                same[static_cast<size_t>(r)] = ok && HoldsPrefix(live, bars);
            });
        }
        for (std::thread& reader : readers) reader.join();
        for (int r = 0; r < kReaders; ++r) EXPECT_TRUE(same[static_cast<size_t>(r)]) << r;
        ASSERT_EQ(live.Bars(), static_cast<int32_t>(from + 150));
    }
}

TEST(StreamThreads, ReadersBesideAWriterSeeWholeResults) {
    const Bars bars = WalkOf(12, 2500);
    strokeseg::analysis::Stream live;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::vector<int> failures(kReaders, 0);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            const auto at = static_cast<size_t>(r);
            for (bool last = false; !last;) {
                last = done.load();
                // Every read is whole: its series are those of one prefix,
                // and no list holds a bar not yet seen.
                failures[at] += !HoldsPrefix(live, bars);
                for (const strokeseg_point& p : live.Points(r % 2)) {
                    failures[at] += p.bar >= live.Bars();
                }
                live.Changes();
                live.LineRange();
                ++reads;
            }
        });
    }
    // The writer lets the readers in now and then, so that reads meet calls
    // not yet evaluated: bars one at a time, then in batches.
    const auto letReadersIn = [&] {
        for (const int before = reads.load(); reads.load() < before + kReaders;) {
            std::this_thread::yield();
        }
    };
    const size_t half = bars.high.size() / 2;
    for (size_t j = 0; j < half; ++j) {
        live.Append(bars.high[j], bars.low[j], bars.third[j]);
        if (j % 50 == 0) letReadersIn();
    }
    for (size_t j = half; j < bars.high.size(); j += 250) {
        auto part = [&](const std::vector<float>& s) {
            return std::vector<float>(s.begin() + static_cast<std::ptrdiff_t>(j),
                                      s.begin() + static_cast<std::ptrdiff_t>(j + 250));
        };
        live.AppendBars(part(bars.high), part(bars.low), part(bars.third));
        letReadersIn();
    }
    done = true;
    for (std::thread& reader : readers) reader.join();
    for (int r = 0; r < kReaders; ++r) EXPECT_EQ(failures[static_cast<size_t>(r)], 0) << r;
    EXPECT_TRUE(HoldsPrefix(live, bars));
    EXPECT_EQ(live.Bars(), static_cast<int32_t>(bars.high.size()));
}

}  // namespace
