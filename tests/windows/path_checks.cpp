// The instruction paths inside the 32-bit build: the core's own objects,
// linked into the host, run function 1 and function 2's polyline on each
// path; the DLL runs on the one it chooses. All of them must give the
// literal model's bits.
#include <random>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "common/simd.h"
#include "host_checks.h"
#include "plugin_loading.h"
#include "reference/reference_model.h"
#include "segments/segment_polyline.h"
#include "strokes/strokes.h"
#include "support/random_series.h"

namespace {

// Runs function 1 on the given path. The prefill with 9.0 makes a bar that the path leaves
// unwritten show up as a difference, where a default 0 could pass for a result. report may be
// null, as the case table passes it.
std::vector<float> OnPath(strokeseg::StrokePath path, const std::vector<float>& high,
                          const std::vector<float>& low, const std::vector<float>& third,
                          strokeseg::StrokeRunReport* report) {
    std::vector<float> out(high.size(), 9.0f);
    strokeseg::CalcStrokesOn(path, static_cast<int32_t>(out.size()), out.data(), high.data(),
                             low.data(), third.data(), report);
    return out;
}

// Function 2's counterpart of OnPath, with the same prefill for the same reason.
std::vector<float> SegmentsOnPath(strokeseg::StrokePath path, const std::vector<float>& marks) {
    std::vector<float> out(marks.size(), 9.0f);
    strokeseg::WriteSegmentPolylineOn(path, static_cast<int32_t>(out.size()), marks.data(),
                                      out.data());
    return out;
}

}  // namespace

void CheckStrokePaths(const HostSetup& setup, CheckLog* log) {
    LoadedPlugin plugin;
    CalcFunctions functions;
    if (!LoadCalcFunctions(setup, &plugin, &functions, log)) return;
    // The paths this processor runs.
    std::vector<strokeseg::StrokePath> paths;
    std::string names;
    for (int32_t p = 0; p < strokeseg::kStrokePathCount; ++p) {
        const auto path = static_cast<strokeseg::StrokePath>(p);
        // A path runs here when RunnableStrokePath gives it back unchanged. The rest are left out,
        // so from here on p indexes paths and chunks, not kStrokePaths.
        if (strokeseg::RunnableStrokePath(path) != path) continue;
        paths.push_back(path);
        names += std::string(names.empty() ? "" : ", ") + strokeseg::kStrokePaths[p].name;
    }
    const auto pathCount = static_cast<int>(paths.size());
    // The system's record of the processor's features says what the
    // processor itself says.
    const bool system = strokeseg::SystemReportsAvx2();
    const bool processor = strokeseg::ProcessorReportsAvx2();
    // Three answers have to agree, CpuHasAvx2 being the third. The message prints the first two,
    // so a failure that shows the same word twice points to CpuHasAvx2.
    Expect(log, system == processor && strokeseg::CpuHasAvx2() == processor,
           std::string("AVX2: the system says ") + (system ? "yes" : "no") + ", the processor " +
               (processor ? "yes" : "no"));
    // Goes through paths[p] because a skipped path shifts the positions: with paths 0 and 2
    // runnable, p = 1 names kStrokePaths[2].
    auto nameOf = [&](int p) { return std::string(strokeseg::kStrokePaths[paths[p]].name); };

    for (const StrokeCase& c : StrokeCases()) {
        for (int p = 0; p < pathCount; ++p) {
            const std::string difference =
                SeriesDifference(OnPath(paths[p], c.high, c.low, ThirdSeries(c), nullptr), c.out);
            Expect(log, difference.empty(), nameOf(p) + ", " + c.name + ": " + difference);
        }
    }

    std::mt19937 rng(kRandomSeriesSeed);
    // Marks draw from a generator of their own, so the bars of a round depend on rng alone and not
    // on how many numbers the marks used up.
    std::mt19937 markRng(kRandomSeriesSeed + 1);
    std::uniform_int_distribution<size_t> length(100, 9000);
    // Chunks per runnable path, starting at 0 and summed over all rounds for the check after the
    // loop.
    std::vector<int32_t> chunks(paths.size());
    for (int round = 0; round < 60; ++round) {
        const size_t n = length(rng);
        // The 60 rounds split evenly: 20 adversarial (0, 3, 6...), 20 random with the last
        // argument false (1, 4, 7...) and 20 with it true (2, 5, 8...).
        const RandomPriceBars bars =
            round % 3 == 0 ? MakeAdversarialBars(rng, n) : MakeRandomBars(rng, n, round % 3 == 2);
        const std::vector<float> expected = ReferenceStrokes(bars.high, bars.low, bars.third);
        const std::string what =
            "random series " + std::to_string(round) + " (" + std::to_string(n) + " bars)";
        for (int p = 0; p < pathCount; ++p) {
            // A fresh report for each run, so that adding its chunks counts no earlier run twice.
            strokeseg::StrokeRunReport report{};
            const std::string difference = SeriesDifference(
                OnPath(paths[p], bars.high, bars.low, bars.third, &report), expected);
            Expect(log, difference.empty(), nameOf(p) + ", " + what + ": " + difference);
            chunks[p] += report.chunks;
        }
        const std::string difference = SeriesDifference(
            RunStrokes(functions.strokes, bars.high, bars.low, bars.third), expected);
        Expect(log, difference.empty(), "the DLL, " + what + ": " + difference);
        // Function 2 on those strokes and on loose marks of the same length.
        const std::vector<float> loose = MakeRandomMarks(markRng, n);
        // The strokes come from the reference model and not from a path's output, so an error in
        // function 1 cannot spread into the results for function 2.
        for (const std::vector<float>* marks : {&expected, &loose}) {
            const std::vector<float> line = ReferenceSegments(*marks);
            for (int p = 0; p < pathCount; ++p) {
                const std::string lineDifference =
                    SeriesDifference(SegmentsOnPath(paths[p], *marks), line);
                Expect(log, lineDifference.empty(),
                       nameOf(p) + ", segments of " + what + ": " + lineDifference);
            }
        }
    }
    // Equal bits alone would not show that a path's lanes did any work. The sum over all rounds
    // has to be positive, so single rounds without a chunk are allowed; index 0 is exempt.
    for (int p = 1; p < pathCount; ++p) {
        Expect(log, chunks[p] > 0, nameOf(p) + ": the lanes never ran");
    }
    Note(*log, "case table and 60 long series on the paths this processor runs (" + names +
                   "), and through the DLL; function 2 on the strokes and on loose marks");
    UnloadPlugin(&plugin);
}
