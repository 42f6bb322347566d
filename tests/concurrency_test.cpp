// Calls on several threads at once, each with its own out, give the serial
// results: the library keeps no state between or across calls.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/plugin_under_test.h"
#include "support/price_file.h"
#include "support/series_match.h"

namespace {

struct Result {
    std::vector<float> strokes;
    std::vector<float> segments;
};

// The strokes must be computed first, as the segments are derived from them. Each call allocates
// its own outputs and just reads p, so threads can share one series.
Result RunBoth(const PluginUnderTest& plugin, const PriceSeries& p) {
    const auto n = static_cast<int32_t>(p.high.size());
    Result r{std::vector<float>(p.high.size()), std::vector<float>(p.high.size())};
    plugin.strokes(n, r.strokes.data(), p.high.data(), p.low.data(), p.close.data());
    plugin.segments(n, r.segments.data(), r.strokes.data(), nullptr, nullptr);
    return r;
}

TEST(Concurrency, ThreadsGiveTheSerialResults) {
    const PluginUnderTest plugin = LoadedSharedPlugin();
    std::vector<PriceSeries> inputs;
    // serial[i] belongs to inputs[i]; both are filled before any thread starts and are just read
    // from then on.
    std::vector<Result> serial;
    for (const std::string& file : SamplePriceFiles()) {
        inputs.push_back(ReadSamplePrices(file));
        serial.push_back(RunBoth(plugin, inputs.back()));
    }
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    // Sized up front: each thread appends to its own element, and the outer vector does not change
    // while they run, so no lock is needed.
    std::vector<std::vector<Result>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it; the rest is shared by reference and
        // outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Threads start at different inputs, so different series are in work at once. With
                // three inputs, thread 2 in round 5 takes input 7 % 3 = 1.
                results[static_cast<size_t>(t)].push_back(
                    RunBoth(plugin, inputs[static_cast<size_t>(t + round) % inputs.size()]));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int round = 0; round < kRounds; ++round) {
            // Must repeat the formula used in the threads, or results would be compared with
            // another input's.
            const size_t input = static_cast<size_t>(t + round) % inputs.size();
            const Result& r = results[static_cast<size_t>(t)][static_cast<size_t>(round)];
            ASSERT_TRUE(SeriesEqual(r.strokes, serial[input].strokes));
            ASSERT_TRUE(SeriesEqual(r.segments, serial[input].segments));
        }
    }
}

}  // namespace
