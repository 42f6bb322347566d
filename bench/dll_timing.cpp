// Times a built plug-in library loaded the way the terminal loads it, with a
// plain clock and no benchmark framework, so that the same program runs as
// a native executable against libstrokeseg.so and as a Windows executable
// under Wine against the shipped 32-bit strokeseg.dll.
//
//   dll_timing LIBRARY [MAX_BARS [REFERENCE_LIBRARY]]
//
// Prints, for 10^3 bars up to MAX_BARS (10^7 unless given) on the random
// walk, the tiled samples, the equal runs and the one-tick and the noisy
// zig-zag, the median ns per bar of the baseline pass,
// CalcStrokes, CalcSegments and their chain, and each one's ratio to the
// baseline of the same run. CalcStrokes.SSE2 and CalcStrokes.AVX2 are the
// core's own objects, linked into this program, on each instruction path
// (AVX2 only where the processor has it), with the lanes run again per call
// of lanes run, and CalcStrokes.scalar the scalar machine alone, which a
// series that defeats the lanes falls back to. The row "fresh table" is what
// the platform's heap alone costs: calloc of 20 bytes per bar (function 2's
// table), one write to every cache line, free.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baseline_pass.h"
#include "bench_series.h"
#include "common/simd.h"
#include "plugin_functions.h"
#include "strokes/strokes.h"

namespace host = strokeseg::host;

namespace {

constexpr uint64_t kWalkSeed = 20240601;

// The median of at least five runs, and of as many more as fit in about a
// fifth of a second.
template <class Work>
double MedianSeconds(Work work) {
    std::vector<double> runs;
    const auto start = std::chrono::steady_clock::now();
    while (runs.size() < 5 || (runs.size() < 1000 && std::chrono::steady_clock::now() - start <
                                                         std::chrono::milliseconds(200))) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const auto t1 = std::chrono::steady_clock::now();
        runs.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void FreshTable(int32_t bars) {
    const size_t bytes = static_cast<size_t>(bars) * 20;
    auto* table = static_cast<volatile char*>(std::calloc(bytes, 1));
    if (table == nullptr) return;
    for (size_t i = 0; i < bytes; i += 64) table[i] = 1;
    std::free(const_cast<char*>(table));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: dll_timing LIBRARY [MAX_BARS [REFERENCE_LIBRARY]]\n");
        return 2;
    }
    const long maxBars = argc > 2 ? std::atol(argv[2]) : 10000000L;
    PluginFunctions functions, reference;
    if (!LoadPluginFunctions("dll_timing", argv[1], &functions)) return 1;
    const bool hasReference = argc > 3;
    if (hasReference && !LoadPluginFunctions("dll_timing", argv[3], &reference)) return 1;
    const CalcFunc strokes = functions.strokes;
    const CalcFunc segments = functions.segments;

    const bool avx2 = strokeseg::CpuHasAvx2();
    std::printf("%-7s %9s  %-18s %8s %11s %13s\n", "series", "length", "function", "ns/bar",
                "x baseline", "reruns/lanes");
    for (const std::string series : {"walk", "sample", "equal", "zigzag", "noisy"}) {
        for (long n = 1000; n <= maxBars; n *= 10) {
            const int32_t bars = static_cast<int32_t>(n);
            const BarSeries in = NamedBars(series, bars, kWalkSeed);
            std::vector<float> out(static_cast<size_t>(bars)), marks(out.size());
            const float* h = in.high.data();
            const float* l = in.low.data();
            const float* c = in.close.data();
            volatile CalcFunc baseline = BaselinePass;
            strokes(bars, marks.data(), h, l, c);
            auto onPath = [&](strokeseg::StrokePath path, strokeseg::StrokeRunReport* report) {
                strokeseg::CalcStrokesOn(path, bars, out.data(), h, l, c, report);
            };
            strokeseg::StrokeRunReport reports[2] = {};
            onPath(strokeseg::StrokePathSse2, &reports[0]);
            onPath(strokeseg::StrokePathAvx2, &reports[1]);

            const double seconds[] = {
                MedianSeconds([&] { baseline(bars, out.data(), h, l, c); }),
                MedianSeconds([&] { strokes(bars, out.data(), h, l, c); }),
                MedianSeconds([&] { onPath(strokeseg::StrokePathSse2, nullptr); }),
                avx2 ? MedianSeconds([&] { onPath(strokeseg::StrokePathAvx2, nullptr); }) : 0.0,
                MedianSeconds([&] { onPath(strokeseg::StrokePathScalar, nullptr); }),
                MedianSeconds([&] { segments(bars, out.data(), marks.data(), h, l); }),
                MedianSeconds([&] {
                    strokes(bars, marks.data(), h, l, c);
                    segments(bars, out.data(), marks.data(), h, l);
                }),
                MedianSeconds([&] { FreshTable(bars); }),
                hasReference ? MedianSeconds([&] { reference.strokes(bars, out.data(), h, l, c); })
                             : 0.0,
                hasReference ? MedianSeconds([&] {
                    reference.segments(bars, out.data(), marks.data(), h, l);
                })
                             : 0.0,
                hasReference ? MedianSeconds([&] {
                    reference.strokes(bars, marks.data(), h, l, c);
                    reference.segments(bars, out.data(), marks.data(), h, l);
                })
                             : 0.0,
            };
            const char* names[] = {"baseline",
                                   "CalcStrokes",
                                   "CalcStrokes.SSE2",
                                   "CalcStrokes.AVX2",
                                   "CalcStrokes.scalar",
                                   "CalcSegments",
                                   "chain",
                                   "fresh table",
                                   "ref.CalcStrokes",
                                   "ref.CalcSegments",
                                   "ref.chain"};
            constexpr int kRows = sizeof seconds / sizeof *seconds;
            static_assert(sizeof names / sizeof *names == kRows, "a name for every row");
            for (int i = 0; i < kRows; ++i) {
                if (i == 3 && !avx2) continue;
                if (i >= 8 && !hasReference) continue;
                char lanes[32] = "";
                if (i == 2 || i == 3) {
                    const strokeseg::StrokeRunReport& r = reports[i - 2];
                    std::snprintf(lanes, sizeof lanes, "%d/%d", r.recomputed, r.chunks);
                }
                std::printf("%-7s %9ld  %-18s %8.3f %11.2f %13s\n", series.c_str(), n, names[i],
                            seconds[i] * 1e9 / static_cast<double>(n), seconds[i] / seconds[0],
                            lanes);
            }
            std::fflush(stdout);
        }
    }
    if (hasReference) host::UnloadPlugin(&reference.plugin);
    host::UnloadPlugin(&functions.plugin);
    return 0;
}
