// BuildStrokeTable, MarkSegmentEndpoints and FillSegmentLines in one pass
// with a state of fixed size: the strokes are kept only as long as the
// segment rules look at them, and the extremes in a small buffer rather than
// written into out and found there again, so that out is written once, in
// order.
#pragma once

#include <cstdint>

#include "strokes/stroke_paths.h"

namespace strokeseg {

// out gets the segment polyline of the mark series: 0 before the first and
// after the last extreme, the extremes' values, the lines between them. out
// need not be cleared first. The loops over many bars or strokes at once
// follow the instruction path that function 1 takes (or the fastest below it
// that this processor runs): eight wide on the AVX2 path, four wide on the
// others. Every path gives the same bits.
void WriteSegmentPolylineOn(StrokePath path, int32_t dataLen, const float* marks,
                            float* out) noexcept;

}  // namespace strokeseg
