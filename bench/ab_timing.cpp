// Times two builds of the plug-in against each other, call by call, so that
// the load of a shared machine falls on both alike:
//
//   ab_timing LIBRARY_A LIBRARY_B [FUNCTION [MAX_BARS]]
//
// FUNCTION is 1 (CalcStrokes, the default), 2 (CalcSegments on function 1's
// marks) or 3 (the chain of both). For the random walk, the tiled samples,
// the one-tick and the noisy zig-zag and the equal runs, at 10^3 bars up to
// MAX_BARS (10^7 unless given), the calls of A and B alternate, every other
// pair in the order B, A, and the program prints the median ns per bar of
// each and the median of the per-pair ratios A/B. Built natively and with the
// MinGW toolchain, as dll_timing is.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_series.h"
#include "median.h"
#include "plugin_functions.h"

namespace host = strokeseg::host;

namespace {

constexpr uint64_t kWalkSeed = 20240601;

enum class Timed { Strokes = 1, Segments = 2, Chain = 3 };

// The inputs of one series and the outputs the calls write.
struct Work {
    const BarSeries* bars;
    int32_t count;
    std::vector<float> marks;
    std::vector<float> out;
};

double SecondsOfCall(const PluginFunctions& build, Timed timed, Work* work) {
    const BarSeries& in = *work->bars;
    const auto start = std::chrono::steady_clock::now();
    if (timed != Timed::Segments) {
        float* out = timed == Timed::Strokes ? work->out.data() : work->marks.data();
        build.strokes(work->count, out, in.high.data(), in.low.data(), in.close.data());
    }
    if (timed != Timed::Strokes) {
        build.segments(work->count, work->out.data(), work->marks.data(), in.high.data(),
                       in.low.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CompareOn(const char* series, int32_t count, const PluginFunctions& a,
               const PluginFunctions& b, Timed timed) {
    const BarSeries bars = NamedBars(series, count, kWalkSeed);
    Work work{&bars, count, std::vector<float>(bars.high.size()),
              std::vector<float>(bars.high.size())};
    // Function 2 reads function 1's marks, which both builds give alike.
    a.strokes(count, work.marks.data(), bars.high.data(), bars.low.data(), bars.close.data());
    // About 3 * 10^7 bars per build, from 11 to 2001 pairs of calls.
    const int32_t pairs = std::max(11, std::min(2001, 30000000 / count));
    std::vector<double> timesA, timesB, ratios;
    for (int32_t i = 0; i < pairs; ++i) {
        double secondsA = 0;
        double secondsB = 0;
        if (i % 2 == 0) {
            secondsA = SecondsOfCall(a, timed, &work);
            secondsB = SecondsOfCall(b, timed, &work);
        } else {
            secondsB = SecondsOfCall(b, timed, &work);
            secondsA = SecondsOfCall(a, timed, &work);
        }
        timesA.push_back(secondsA);
        timesB.push_back(secondsB);
        ratios.push_back(secondsA / secondsB);
    }
    std::printf("%-7s %9d  A %8.3f  B %8.3f ns/bar  A/B %.3f\n", series, count,
                Median(timesA) / count * 1e9, Median(timesB) / count * 1e9, Median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: ab_timing LIBRARY_A LIBRARY_B [FUNCTION [MAX_BARS]]\n");
        return 2;
    }
    const long function = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1;
    const long maxBars = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 10000000;
    if (function < 1 || function > 3 || maxBars < 1000) {
        std::fprintf(stderr, "ab_timing: FUNCTION is 1, 2 or 3 and MAX_BARS at least 1000\n");
        return 2;
    }
    PluginFunctions a;
    PluginFunctions b;
    if (!LoadPluginFunctions("ab_timing", argv[1], &a) ||
        !LoadPluginFunctions("ab_timing", argv[2], &b)) {
        return 1;
    }
    const auto timed = static_cast<Timed>(function);
    for (const char* series : {"walk", "sample", "zigzag", "noisy", "equal"}) {
        for (int32_t count = 1000; count <= maxBars && count <= 10000000; count *= 10) {
            CompareOn(series, count, a, b, timed);
        }
    }
    host::UnloadPlugin(&a.plugin);
    host::UnloadPlugin(&b.plugin);
    return 0;
}
