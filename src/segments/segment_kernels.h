// The loops of function 2's chunked pass that run over many bars or strokes
// at once: packing a chunk's marks, keeping the strokes between them,
// testing the strokes as candidates and drawing the lines between extremes.
// The pass runs them four wide on SSE2, which every x86 build has
// (segment_polyline.cpp), or eight wide on AVX2 as declared here
// (segment_kernels_avx2.cpp, only on x86 targets and only where CpuHasAvx2
// says so). Both give the same bits: every bar of a line is computed by the
// same three operations in the same order.
#pragma once

#include <cstdint>

namespace strokeseg {

// A segment extreme written, at its bar.
struct SegmentExtreme {
    int32_t bar;
    float value;
};

// Writes the bars of the marks among the count bars from first into found,
// in order, and returns how many there are. found has room for count + 7.
int32_t PackMarksAvx2(const float* marks, int32_t first, int32_t count, int32_t* found) noexcept;

// The strokes from the mark at openBar through the count marks at bars:
// stroke i ends at bars[i]. Its fields an array each, as StrokeBetween makes
// them (down: all ones for a down stroke).
void KeepStrokesAvx2(const float* marks, int32_t openBar, const int32_t* bars, int32_t count,
                     float* low, float* high, uint32_t* down) noexcept;

// Writes the places of the segment candidates among the strokes from `from`
// to before `to` into candidates, in order, and returns how many there are;
// the strokes' fields an array each. Reads the strokes from - 2 to to + 8;
// candidates has room for to - from + 7.
int32_t FindCandidatesAvx2(const float* high, const float* low, const uint32_t* down, int32_t from,
                           int32_t to, int32_t* candidates) noexcept;

// Draws the lines between extremes[0] and extremes[last] and writes the
// value of each of extremes 1 to last at its bar.
void DrawLinesAvx2(float* out, const SegmentExtreme* extremes, int32_t last) noexcept;

}  // namespace strokeseg
