// Function 1: stroke endpoints from high and low.
#pragma once

#include <cstdint>

#include "plugin/plugin.h"
#include "strokes/merged_bar.h"

namespace strokeseg {

// out gets the high of every top endpoint and the low of every bottom
// endpoint at its bar, inC at the first and the last bar, 0 elsewhere.
void STROKESEG_CDECL CalcStrokes(int32_t dataLen, float* out, const float* inA, const float* inB,
                                 const float* inC);

// Folds every bar that stands in an inclusion relation with the newest merged
// bar into it; returns mergedCount (1 to dataLen, for dataLen >= 1).
int32_t MergeInclusiveBars(int32_t dataLen, const float* high, const float* low,
                           MergedBar* merged) noexcept;

// Finds fractals among the merged bars and writes the alternating stroke
// endpoints into out (bars 1 to dataLen - 2 only).
void MarkStrokeEndpoints(const MergedBar* merged, int32_t mergedCount, float* out) noexcept;

}  // namespace strokeseg
