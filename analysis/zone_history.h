// The as-of history of the zones: one row per stretch of consecutive bars t
// whose results hold a zone with the same fields.
#pragma once

#include <cstdint>
#include <vector>

#include "strokeseg/analysis.h"

namespace strokeseg::analysis {

// From the lists of every result as the point history builds them, in bar
// order: the zone search resumes where each changed. Throws std::bad_alloc.
std::vector<strokeseg_zone_row> BuildZoneHistory(int32_t bars, const float* high, const float* low,
                                                 const float* third);

}  // namespace strokeseg::analysis
