// Function 1's instruction paths inside the 32-bit build: the core's own
// objects, linked into the host, run on each path; the DLL runs on the one
// it chooses. All of them must give the literal model's bits.
#include <random>

#include "cases/core_cases.h"
#include "common/simd.h"
#include "host_checks.h"
#include "plugin_loading.h"
#include "reference/reference_model.h"
#include "strokes/strokes.h"
#include "support/random_series.h"

namespace {

// The output starts as 9.0f, so a bar that the path leaves unwritten shows up as a difference
// wherever another value is expected. A null report is passed when the caller has no use for the
// counts.
std::vector<float> OnPath(strokeseg::StrokePath path, const std::vector<float>& high,
                          const std::vector<float>& low, const std::vector<float>& third,
                          strokeseg::StrokeRunReport* report) {
    std::vector<float> out(high.size(), 9.0f);
    strokeseg::CalcStrokesOn(path, static_cast<int32_t>(out.size()), out.data(), high.data(),
                             low.data(), third.data(), report);
    return out;
}

}  // namespace

void CheckStrokePaths(const HostSetup& setup, CheckLog* log) {
    LoadedPlugin plugin;
    CalcFunctions functions;
    if (!LoadCalcFunctions(setup, &plugin, &functions, log)) return;
    const bool avx2 = strokeseg::CpuHasAvx2();
    const strokeseg::StrokePath paths[] = {strokeseg::StrokePathScalar, strokeseg::StrokePathSse2,
                                           strokeseg::StrokePathAvx2};
    const char* names[] = {"scalar", "SSE2", "AVX2"};
    // AVX2 stands last in both arrays, so a count of 2 drops it and keeps the other indexes valid.
    // Running that path without processor support would raise an illegal instruction.
    const int pathCount = avx2 ? 3 : 2;

    for (const StrokeCase& c : StrokeCases()) {
        for (int p = 0; p < pathCount; ++p) {
            const std::string difference =
                SeriesDifference(OnPath(paths[p], c.high, c.low, ThirdSeries(c), nullptr), c.out);
            Expect(log, difference.empty(),
                   std::string(names[p]) + ", " + c.name + ": " + difference);
        }
    }

    // The seed is a constant, so a failing round comes back with the same bars on the next run of
    // the same build.
    std::mt19937 rng(kRandomSeriesSeed);
    std::uniform_int_distribution<size_t> length(100, 9000);
    // Chunks summed over all random rounds, indexed like paths; the case table passes no report
    // and adds nothing.
    int32_t chunks[3] = {0, 0, 0};
    for (int round = 0; round < 60; ++round) {
        const size_t n = length(rng);
        // The 60 rounds split into three kinds of 20: remainder 0 takes adversarial bars, 1 random
        // bars with the flag false, 2 random bars with it true.
        const RandomPriceBars bars =
            round % 3 == 0 ? MakeAdversarialBars(rng, n) : MakeRandomBars(rng, n, round % 3 == 2);
        const std::vector<float> expected = ReferenceStrokes(bars.high, bars.low, bars.third);
        const std::string what =
            "random series " + std::to_string(round) + " (" + std::to_string(n) + " bars)";
        for (int p = 0; p < pathCount; ++p) {
            // Fresh for each run, so that adding its chunks to the total cannot count an earlier
            // run twice.
            strokeseg::StrokeRunReport report{};
            const std::string difference = SeriesDifference(
                OnPath(paths[p], bars.high, bars.low, bars.third, &report), expected);
            Expect(log, difference.empty(),
                   std::string(names[p]) + ", " + what + ": " + difference);
            chunks[p] += report.chunks;
        }
        const std::string difference = SeriesDifference(
            RunStrokes(functions.strokes, bars.high, bars.low, bars.third), expected);
        Expect(log, difference.empty(), "the DLL, " + what + ": " + difference);
    }
    // Starts at 1 to skip the scalar path. Equal bits alone would not reveal a lane path that did
    // all its work in scalar code, so at least one chunk must be reported over the whole set of
    // rounds.
    for (int p = 1; p < pathCount; ++p) {
        Expect(log, chunks[p] > 0, std::string(names[p]) + ": the lanes never ran");
    }
    Note(*log, std::string("case table and 60 long series on the scalar path, SSE2") +
                   (avx2 ? " and AVX2" : " (this processor has no AVX2)") +
                   ", and through the DLL");
    UnloadPlugin(&plugin);
}
