// Where the calculation functions come from: a plug-in library loaded the way
// the terminal loads it, or the core linked into this program. Either way the
// functions are found by number in the table that RegisterTdxFunc hands out.
#pragma once

#include <strokeseg/strokeseg.h>

#include <string>

#include "plugin_loader.h"

namespace strokeseg::cli {

// Owns the plug-in library that it loaded: the destructor unloads it. Not
// copied, so that nothing unloads the library twice or too early.
struct CalcLibrary {
    CalcLibrary() = default;
    ~CalcLibrary();
    CalcLibrary(const CalcLibrary&) = delete;
    CalcLibrary& operator=(const CalcLibrary&) = delete;

    CalcFunc strokes = nullptr;   // STROKESEG_CALC_STROKES
    CalcFunc segments = nullptr;  // STROKESEG_CALC_SEGMENTS
    host::LoadedPlugin plugin;    // nothing loaded for the linked core
    std::string source;           // the library's path, or "linked core"
    // Named with --library: its functions give the two series. The tool's
    // own library gives the same series as the analysis library, which
    // computes them in the pass that lists the endpoints.
    bool named = false;
};

// Opens the library at path into library, unloading what it held before; with
// an empty path the default: the linked core in a build that links it,
// otherwise the plug-in library next to the executable. On failure library
// holds no functions and nothing loaded.
bool OpenCalcLibrary(const std::string& path, CalcLibrary* library, std::string* error);

// The plug-in library's file name in the executable's folder.
std::string LibraryNextToExecutable();

}  // namespace strokeseg::cli
