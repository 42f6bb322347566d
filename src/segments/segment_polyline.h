// MarkSegmentEndpoints and FillSegmentLines in one pass that writes every
// bar of out once, in order: the extremes are kept in a small buffer rather
// than written into out and found there again.
#pragma once

#include <cstdint>

#include "segments/stroke_record.h"

namespace strokeseg {

// out gets the segment polyline of the stroke table: 0 before the first and
// after the last extreme, the extremes' values, the lines between them. out
// need not be cleared first.
void WriteSegmentPolyline(const StrokeRecord* strokes, int32_t markCount, int32_t dataLen,
                          float* out) noexcept;

}  // namespace strokeseg
