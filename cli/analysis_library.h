// Where the calculation functions come from: a plug-in library loaded the way
// the terminal loads it, or the core linked into this program. Either way the
// functions are found by number in the table that RegisterTdxFunc hands out.
#pragma once

#include <string>

#include "plugin/plugin.h"
#include "plugin_host.h"

namespace strokeseg::cli {

struct AnalysisLibrary {
    CalcFunc strokes = nullptr;   // function 1
    CalcFunc segments = nullptr;  // function 2
    LoadedPlugin plugin;          // nothing loaded for the linked core
    std::string source;           // the library's path, or "linked core"
};

// The library at path; with an empty path the default: the linked core in a
// build that links it, otherwise the plug-in library next to the executable.
bool OpenAnalysisLibrary(const std::string& path, AnalysisLibrary* library, std::string* error);
void CloseAnalysisLibrary(AnalysisLibrary* library);

// The plug-in library's file name in the executable's folder.
std::string LibraryNextToExecutable();

}  // namespace strokeseg::cli
