// The table that RegisterTdxFunc hands out: function 1 strokes, function 2
// segments, then the all-zero end entry.
#pragma once

#include "plugin/plugin.h"

namespace strokeseg {

inline constexpr int kFuncTableEntries = 3;

}  // namespace strokeseg

extern "C" const FuncTableEntry funcTable[strokeseg::kFuncTableEntries];
