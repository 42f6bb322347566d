// The properties that the out of each calculation function has for every
// input, checked against the inputs alone. Each check returns an empty string
// when out has them all, or a message that names the first broken one.
#pragma once

#include <cstdint>
#include <string>

// out of function 1 for high, low and third: the first and the last bar from
// third; every other bar 0 or an endpoint, at the last bar of a merged bar
// that is a top or bottom fractal (its high or low, unchanged), endpoints
// alternating in kind and far enough apart, none missing at the end. The
// merged bars are recomputed with MergeInclusiveBars and checked as well.
std::string StrokeViolation(int32_t dataLen, const float* out, const float* high, const float* low,
                            const float* third);

// out of function 2 for marks: 0 before the first and after the last
// endpoint (so the first three and the last three bars are 0), each endpoint
// a mark with three marks on each side carrying its mark's value, and between
// two endpoints the straight line from one to the other.
std::string SegmentViolation(int32_t dataLen, const float* out, const float* marks);

// The first bar at which two series differ in their bits, or -1.
int64_t FirstDifference(const float* a, const float* b, size_t count);
