// The as-of history of a series: one row per stretch of consecutive bars t
// whose results hold the same stroke endpoint or segment extreme.
#pragma once

#include <cstdint>
#include <vector>

#include "strokeseg/analysis.h"

namespace strokeseg::analysis {

// From function 1's stroke pass, which tells every endpoint that a prefix
// held and when, and the segment step at every bar. Throws std::bad_alloc.
std::vector<strokeseg_row> BuildHistory(int32_t bars, const float* high, const float* low,
                                        const float* third);

// The same by appending every bar to a stream in turn: where the pass could
// not run (no memory for its lanes). Throws std::bad_alloc.
std::vector<strokeseg_row> HistoryBarByBar(int32_t bars, const float* high, const float* low,
                                           const float* third);

}  // namespace strokeseg::analysis
