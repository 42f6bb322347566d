/*
 * Runs the stroke and segment cases through the functions of a loaded plug-in, comparing each
 * output with the expected series. The result of Expect is not used here, so the loops go on after
 * a difference.
 */
#include "cases/core_cases.h"
#include "host_checks.h"
#include "plugin_loading.h"

void CheckCaseTable(const HostSetup& setup, CheckLog* log) {
    LoadedPlugin plugin;
    CalcFunctions functions;
    if (!LoadCalcFunctions(setup, &plugin, &functions, log)) return;
    for (const StrokeCase& c : StrokeCases()) {
        const std::string difference =
            SeriesDifference(RunStrokes(functions.strokes, c.high, c.low, ThirdSeries(c)), c.out);
        Expect(log, difference.empty(), "function 1, " + c.name + ": " + difference);
    }
    for (const SegmentCase& c : SegmentCases()) {
        const std::string difference =
            SeriesDifference(RunSegments(functions.segments, c.marks), c.out);
        Expect(log, difference.empty(), "function 2, " + c.name + ": " + difference);
    }
    Note(*log, std::to_string(StrokeCases().size()) + " cases of function 1, " +
                   std::to_string(SegmentCases().size()) + " of function 2");
    // Unloading comes last because the calls above run code inside the library.
    UnloadPlugin(&plugin);
}
