// Times what the float-environment scope that opens every calculation call
// costs: both functions of a loaded plug-in library, through its table as
// the terminal calls them, at 10, 100 and 10^4 bars, each bare and inside
// one more FloatEnvironmentScope, and the scope alone against an empty loop.
// Built with the MinGW toolchain it runs under Wine against strokeseg.dll,
// where the scope also saves, sets and restores the x87 control word.
//
//   scope_timing LIBRARY
//
// A sample is a batch of calls of about 0.2 ms; the batches of the two
// variants alternate, and every figure is the median of 201 samples.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench_series.h"
#include "common/float_environment.h"
#include "median.h"
#include "plugin_functions.h"

namespace host = strokeseg::host;

namespace {

constexpr uint64_t kWalkSeed = 20240601;
constexpr int kSamples = 201;
constexpr double kBatchNs = 200000.0;

template <class Work>
double NsPerRepetition(const Work& work, int repetitions) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repetitions; ++i) work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / repetitions;
}

// The median ns per repetition of a and of b, measured in alternating
// batches so that both see the same state of the machine.
template <class A, class B>
std::pair<double, double> MedianPair(const A& a, const B& b) {
    int repetitions = 1;
    while (repetitions < (1 << 24) && NsPerRepetition(a, repetitions) * repetitions < kBatchNs) {
        repetitions *= 2;
    }
    std::vector<double> timesA, timesB;
    for (int s = 0; s < kSamples; ++s) {
        timesA.push_back(NsPerRepetition(a, repetitions));
        timesB.push_back(NsPerRepetition(b, repetitions));
    }
    return {Median(timesA), Median(timesB)};
}

// Keeps the compiler from folding the loop body away.
void Barrier() { std::atomic_signal_fence(std::memory_order_seq_cst); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scope_timing LIBRARY\n");
        return 2;
    }
    PluginFunctions functions;
    if (!LoadPluginFunctions("scope_timing", argv[1], &functions)) return 1;
    const CalcFunc strokes = functions.strokes;
    const CalcFunc segments = functions.segments;

    const auto [empty, scope] = MedianPair([] { Barrier(); },
                                           [] {
                                               const strokeseg::FloatEnvironmentScope s;
                                               Barrier();
                                           });
    std::printf("scope alone: %.2f ns per call (empty loop %.2f ns)\n\n", scope - empty, empty);
    std::printf("%6s  %-12s  %10s  %16s  %8s  %10s\n", "bars", "function", "call ns", "+1 scope ns",
                "ratio", "scope/call");

    for (const int32_t bars : {10, 100, 10000}) {
        const BarSeries walk = RandomWalkBars(bars, kWalkSeed);
        std::vector<float> marks(static_cast<size_t>(bars)), out(marks.size());
        strokes(bars, marks.data(), walk.high.data(), walk.low.data(), walk.close.data());
        const auto callStrokes = [&] {
            strokes(bars, out.data(), walk.high.data(), walk.low.data(), walk.close.data());
        };
        const auto callSegments = [&] {
            segments(bars, out.data(), marks.data(), nullptr, nullptr);
        };
        const std::pair<const char*, std::pair<double, double>> rows[] = {
            {"CalcStrokes", MedianPair(callStrokes,
                                       [&] {
                                           const strokeseg::FloatEnvironmentScope s;
                                           callStrokes();
                                       })},
            {"CalcSegments", MedianPair(callSegments, [&] {
                 const strokeseg::FloatEnvironmentScope s;
                 callSegments();
             })}};
        for (const auto& [name, times] : rows) {
            std::printf("%6d  %-12s  %10.1f  %16.1f  %8.3f  %9.1f%%\n", bars, name, times.first,
                        times.second, times.second / times.first,
                        100.0 * (scope - empty) / times.first);
        }
    }
    host::UnloadPlugin(&functions.plugin);
    return 0;
}
