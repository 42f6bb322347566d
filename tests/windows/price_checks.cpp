/*
 * Runs both functions on each sample price file and compares the results, bit for bit, with files
 * that the native build left in the reference directory. The marks from function 1 are checked and
 * also serve as the input of function 2.
 */
#include "host_checks.h"
#include "plugin_loading.h"
#include "reference_files.h"
#include "support/price_file.h"

namespace {

void CompareWithNative(const std::string& csv, const std::string& function,
                       const std::vector<float>& actual, const HostSetup& setup, CheckLog* log) {
    const std::string path = ReferencePath(setup.referenceDir, csv, function);
    std::vector<float> native;
    // A missing or malformed reference counts as a failure, so a skipped native stage cannot pass
    // unnoticed.
    if (!Expect(log, ReadFloats(path, &native),
                "cannot read " + path + ": the native stage writes it (ctest --preset default)")) {
        return;
    }
    const std::string difference = SeriesDifference(actual, native);
    Expect(log, difference.empty(),
           csv + ", " + function + " differ from the native build: " + difference);
}

}  // namespace

void CheckSamplePricesMatchNative(const HostSetup& setup, CheckLog* log) {
    LoadedPlugin plugin;
    CalcFunctions functions;
    if (!LoadCalcFunctions(setup, &plugin, &functions, log)) return;
    const std::vector<std::string> files = SamplePriceFiles();
    // Without this, an empty list would skip the loop and the group would pass with nothing
    // compared.
    Expect(log, !files.empty(), "no sample price files found");
    for (const std::string& csv : files) {
        const PriceSeries prices = ReadSamplePrices(csv);
        const std::vector<float> marks =
            RunStrokes(functions.strokes, prices.high, prices.low, prices.close);
        CompareWithNative(csv, "strokes", marks, setup, log);
        // These marks come from the DLL, not from the reference, so a difference in strokes can
        // cause one in segments too.
        CompareWithNative(csv, "segments", RunSegments(functions.segments, marks), setup, log);
        Note(*log, csv + ": " + std::to_string(prices.high.size()) + " bars compared");
    }
    UnloadPlugin(&plugin);
}
