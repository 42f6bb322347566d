// The as-of history of a series: one row per stretch of consecutive bars t
// whose results hold the same stroke endpoint or segment extreme.
#pragma once

#include <cstdint>
#include <vector>

#include "strokeseg/analysis.h"

namespace strokeseg::analysis {

// Throws std::bad_alloc.
std::vector<strokeseg_row> BuildHistory(int32_t bars, const float* high, const float* low,
                                        const float* third);

}  // namespace strokeseg::analysis
