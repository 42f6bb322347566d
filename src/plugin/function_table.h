// The plug-in's functions, listed once: each with its number (the public
// header's constant) and its name. The table that RegisterTdxFunc hands out
// is built from this list, with the all-zero end entry after it, and the
// tests walk it.
#pragma once

#include <cstdint>

#include "plugin/plugin.h"
#include "segments/segments.h"
#include "strokes/strokes.h"

namespace strokeseg {

struct PluginFunction {
    uint16_t number;
    const char* name;
    CalcFunc function;
};

// X(number, function) for every function, in table order.
#define STROKESEG_PLUGIN_FUNCTIONS(X)      \
    X(STROKESEG_CALC_STROKES, CalcStrokes) \
    X(STROKESEG_CALC_SEGMENTS, CalcSegments)

#define STROKESEG_PLUGIN_FUNCTION(number, function) {number, #function, &function},
inline constexpr PluginFunction kPluginFunctions[] = {
    STROKESEG_PLUGIN_FUNCTIONS(STROKESEG_PLUGIN_FUNCTION)};
#undef STROKESEG_PLUGIN_FUNCTION

inline constexpr int kFuncTableEntries =
    static_cast<int>(sizeof kPluginFunctions / sizeof kPluginFunctions[0]) + 1;

}  // namespace strokeseg

extern "C" const FuncTableEntry funcTable[strokeseg::kFuncTableEntries];
