/*
 * Loads the DLL for the checks and wraps calls to its two functions. LoadCalcFunctions builds on
 * LoadPluginUnderTest, and after it succeeds the caller must call UnloadPlugin. RunStrokes and
 * RunSegments then take the function pointers, which are valid only while the DLL stays loaded.
 */
#include "plugin_loading.h"

#include <cstring>
#include <limits>

bool LoadPluginUnderTest(const HostSetup& setup, LoadedPlugin* plugin, CheckLog* log) {
    std::string error;
    // Expect takes the text by reference, so it sees what LoadPlugin wrote to error whatever the
    // order of argument evaluation.
    return Expect(log, LoadPlugin(setup.dllPath, plugin, &error), error);
}

bool LoadCalcFunctions(const HostSetup& setup, LoadedPlugin* plugin, CalcFunctions* functions,
                       CheckLog* log) {
    if (!LoadPluginUnderTest(setup, plugin, log)) return false;
    functions->strokes = FindFunction(*plugin, STROKESEG_CALC_STROKES);
    functions->segments = FindFunction(*plugin, STROKESEG_CALC_SEGMENTS);
    if (Expect(log, functions->strokes != nullptr && functions->segments != nullptr,
               "the table lacks function 1 or function 2")) {
        return true;
    }
    // Callers simply return on false, so the DLL has to be released here.
    UnloadPlugin(plugin);
    return false;
}

HMODULE ModuleOf(const LoadedPlugin& plugin) { return static_cast<HMODULE>(plugin.module); }

RegisterTdxFuncPointer RegisterExport(const LoadedPlugin& plugin) {
    const FARPROC address = GetProcAddress(ModuleOf(plugin), "RegisterTdxFunc");
    RegisterTdxFuncPointer function = nullptr;
    static_assert(sizeof function == sizeof address, "function pointers of one size");
    // Copies the pointer's bytes instead of casting between unrelated function types; a null
    // address stays null.
    std::memcpy(&function, &address, sizeof function);
    return function;
}

std::vector<float> RunStrokes(CalcFunc strokes, const std::vector<float>& high,
                              const std::vector<float>& low, const std::vector<float>& third) {
    std::vector<float> out(high.size(), std::numeric_limits<float>::quiet_NaN());
    strokes(static_cast<int32_t>(high.size()), out.data(), high.data(), low.data(), third.data());
    return out;
}

std::vector<float> RunSegments(CalcFunc segments, const std::vector<float>& marks) {
    std::vector<float> out(marks.size(), std::numeric_limits<float>::quiet_NaN());
    segments(static_cast<int32_t>(marks.size()), out.data(), marks.data(), nullptr, nullptr);
    return out;
}
