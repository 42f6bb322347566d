// Sixteen threads call both functions at once on random series that they all
// share as inputs, each call with an out of its own prefilled with garbage;
// every result must equal, bit for bit, the result of the same call made
// alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/fuzz_series.h"
#include "support/output_properties.h"
#include "support/plugin_under_test.h"

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 48;
constexpr uint32_t kInputs = 40;

struct Serial {
    BarSeries bars;
    std::vector<float> marks;     // function 1 on bars
    std::vector<float> segments;  // function 2 on marks
};

std::vector<float> Call(CalcFunc function, const std::vector<float>& a, const float* b,
                        const float* c, float prefill) {
    std::vector<float> out(a.size(), prefill);
    function(static_cast<int32_t>(a.size()), out.data(), a.data(), b, c);
    return out;
}

class Stress : public ::testing::TestWithParam<PluginUnderTest (*)()> {
  protected:
    PluginUnderTest plugin = GetParam()();
};

TEST_P(Stress, SixteenThreadsGiveTheSerialResults) {
    std::vector<Serial> serial;
    for (uint32_t seed = 0; seed < kInputs; ++seed) {
        Serial s;
        s.bars = RandomBars(seed, 1 + seed * 97 % 4096);
        s.marks = Call(plugin.strokes, s.bars.high, s.bars.low.data(), s.bars.third.data(), 0.0f);
        s.segments = Call(plugin.segments, s.marks, nullptr, nullptr, 0.0f);
        serial.push_back(std::move(s));
    }

    std::atomic<int> waiting{kThreads};
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Start together, so that the calls overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            const auto prefill = static_cast<float>(t) - 8.5f;
            std::string& failure = failures[static_cast<size_t>(t)];
            for (int round = 0; round < kRounds && failure.empty(); ++round) {
                const size_t input = static_cast<size_t>(t * 7 + round * 13) % serial.size();
                const Serial& s = serial[input];
                // Half the threads chain the two calls, half call function 2
                // on the serial marks while others still call function 1.
                const std::vector<float> marks = Call(
                    plugin.strokes, s.bars.high, s.bars.low.data(), s.bars.third.data(), prefill);
                const std::vector<float>& segmentInput = t % 2 == 0 ? marks : s.marks;
                const std::vector<float> segments =
                    Call(plugin.segments, segmentInput, nullptr, nullptr, prefill);
                const int64_t m = FirstDifference(marks.data(), s.marks.data(), marks.size());
                const int64_t g =
                    FirstDifference(segments.data(), s.segments.data(), segments.size());
                if (m >= 0 || g >= 0) {
                    failure = "input " + std::to_string(input) + ": function " +
                              (m >= 0 ? "1" : "2") + " differs at bar " +
                              std::to_string(m >= 0 ? m : g);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

INSTANTIATE_TEST_SUITE_P(Plugins, Stress, ::testing::Values(&LinkedPlugin, &LoadedSharedPlugin),
                         [](const auto& test) { return test.param().name; });

}  // namespace
