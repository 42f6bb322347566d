/*
 * Loads, runs and unloads the DLL twice in one process, checking after each round that it is no
 * longer mapped. The check needs the DLL to be absent at the start, since another reference would
 * keep it mapped after the unload.
 */
#include <filesystem>

#include "cases/core_cases.h"
#include "host_checks.h"
#include "plugin_loading.h"

namespace {

// Loads the DLL, runs one case through each function and unloads it again;
// false when any step fails.
bool LoadRunUnload(const HostSetup& setup, const std::string& round, CheckLog* log) {
    LoadedPlugin plugin;
    CalcFunctions functions;
    if (!LoadCalcFunctions(setup, &plugin, &functions, log)) return false;
    const StrokeCase& strokes = StrokeCases().back();
    const SegmentCase& segments = SegmentCases().back();
    const std::string strokeDifference = SeriesDifference(
        RunStrokes(functions.strokes, strokes.high, strokes.low, ThirdSeries(strokes)),
        strokes.out);
    const std::string segmentDifference =
        SeriesDifference(RunSegments(functions.segments, segments.marks), segments.out);
    // When function 1 differs, && skips the report for function 2.
    const bool ok =
        Expect(log, strokeDifference.empty(), round + ", function 1: " + strokeDifference) &&
        Expect(log, segmentDifference.empty(), round + ", function 2: " + segmentDifference);
    // Kept from before the unload, because the lookup below needs the address afterwards.
    const HMODULE module = ModuleOf(plugin);
    UnloadPlugin(&plugin);
    // Nothing else holds the DLL, so FreeLibrary must have unmapped it.
    HMODULE still = nullptr;
    // Searches by address, and without raising the reference count, so that the query itself
    // cannot keep the DLL loaded.
    const bool found = GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                          reinterpret_cast<LPCSTR>(module), &still) != 0;
    // Expect stands before ok so that a DLL still mapped is reported even when a function has
    // already failed.
    return Expect(log, !found, round + ": the DLL is still mapped after FreeLibrary") && ok;
}

}  // namespace

void CheckFreeAndReload(const HostSetup& setup, CheckLog* log) {
    const std::string name = std::filesystem::path(setup.dllPath).filename().string();
    if (!Expect(log, GetModuleHandleA(name.c_str()) == nullptr,
                name + " is loaded before the check starts")) {
        return;
    }
    // The second load runs only after a clean first round.
    if (LoadRunUnload(setup, "first load", log)) LoadRunUnload(setup, "second load", log);
}
