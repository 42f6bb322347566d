// The table that RegisterTdxFunc hands out: function 1 strokes, function 2
// segments, then the all-zero end entry.
#pragma once

#include "plugin/plugin.h"

inline constexpr uint16_t kCalcStrokesNumber = 1;
inline constexpr uint16_t kCalcSegmentsNumber = 2;
inline constexpr int kFuncTableEntries = 3;

extern "C" const FuncTableEntry funcTable[kFuncTableEntries];
