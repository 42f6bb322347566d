// A plug-in library loaded for timing, with its two calculation functions
// found by number.
#pragma once

#include "plugin_loader.h"

struct PluginFunctions {
    strokeseg::host::LoadedPlugin plugin;
    CalcFunc strokes = nullptr;
    CalcFunc segments = nullptr;
};

// Loads the library at path and finds functions 1 and 2; on failure prints
// what went wrong, prefixed by program, and returns false.
bool LoadPluginFunctions(const char* program, const char* path, PluginFunctions* functions);
