// Loading the plug-in under test the way the terminal does: LoadLibrary by
// path, RegisterTdxFunc through GetProcAddress, functions through the table.
#pragma once

#include <strokeseg/strokeseg.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "host_check.h"
#include "plugin_loader.h"

// The checks name the host emulator's loader unqualified.
using strokeseg::host::CallFunction;
using strokeseg::host::FindFunction;
using strokeseg::host::LoadedPlugin;
using strokeseg::host::LoadPlugin;
using strokeseg::host::UnloadPlugin;

using RegisterTdxFuncPointer = int32_t(__cdecl*)(const FuncTableEntry**);

// Loads setup.dllPath with the host emulator; false, with a FAIL line, when
// the DLL does not load or its table is refused.
bool LoadPluginUnderTest(const HostSetup& setup, LoadedPlugin* plugin, CheckLog* log);

struct CalcFunctions {
    CalcFunc strokes = nullptr;   // function 1
    CalcFunc segments = nullptr;  // function 2
};

// LoadPluginUnderTest, then functions 1 and 2 from the table; false, with a
// FAIL line and nothing left loaded, when any step fails.
bool LoadCalcFunctions(const HostSetup& setup, LoadedPlugin* plugin, CalcFunctions* functions,
                       CheckLog* log);

HMODULE ModuleOf(const LoadedPlugin& plugin);

// The export, as GetProcAddress hands it out; null when there is none.
RegisterTdxFuncPointer RegisterExport(const LoadedPlugin& plugin);

// Function 1 on high and low with inC, or function 2 on marks (inB and inC
// null), into an out array first filled with NaN.
std::vector<float> RunStrokes(CalcFunc strokes, const std::vector<float>& high,
                              const std::vector<float>& low, const std::vector<float>& third);
std::vector<float> RunSegments(CalcFunc segments, const std::vector<float>& marks);
