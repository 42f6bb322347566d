// Function 2: the segment polyline from a series of stroke marks.
#pragma once

#include <cstdint>

#include "common/calling_convention.h"
#include "segments/stroke_record.h"

namespace strokeseg {

// Reads inA only; inB and inC may be null.
void STROKESEG_CDECL CalcSegments(int32_t dataLen, float* out, const float* inA, const float* inB,
                                  const float* inC);

// One record per mark, each completed into a stroke by the next mark; returns
// markCount. The last record holds only its startBar.
int32_t BuildStrokeTable(int32_t dataLen, const float* marks, StrokeRecord* strokes) noexcept;

// Writes every confirmed segment extreme into out at its bar.
void MarkSegmentEndpoints(const StrokeRecord* strokes, int32_t markCount, float* out) noexcept;

// Draws the straight line between each two consecutive extremes in out.
void FillSegmentLines(int32_t dataLen, float* out) noexcept;

}  // namespace strokeseg
