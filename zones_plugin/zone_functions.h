// The companion plug-in's calculation functions: the pivot zones of the
// stroke endpoints and of the segment extremes that functions 1 and 2 of the
// main plug-in find in (high, low, third), as bands over the bars.
//
// Each writes, on the bars from a zone's first bar through its last one (an
// open zone's through the last bar), the zone's zg or zd, and 0 on every
// other bar; where two zones meet on a bar the later one holds it. A call
// that cannot get the memory for its lists returns without touching out;
// with dataLen below 1 nothing is read or written. The host's floating-point
// state is kept.
#pragma once

#include <cstdint>

#include "plugin/plugin.h"

namespace strokeseg::zones {

// Function numbers in the companion's table.
inline constexpr uint16_t kStrokeZoneTop = 1;      // stroke-level zg
inline constexpr uint16_t kStrokeZoneBottom = 2;   // stroke-level zd
inline constexpr uint16_t kSegmentZoneTop = 3;     // segment-level zg
inline constexpr uint16_t kSegmentZoneBottom = 4;  // segment-level zd

void STROKESEG_CDECL CalcStrokeZoneTops(int32_t dataLen, float* out, const float* high,
                                        const float* low, const float* third);
void STROKESEG_CDECL CalcStrokeZoneBottoms(int32_t dataLen, float* out, const float* high,
                                           const float* low, const float* third);
void STROKESEG_CDECL CalcSegmentZoneTops(int32_t dataLen, float* out, const float* high,
                                         const float* low, const float* third);
void STROKESEG_CDECL CalcSegmentZoneBottoms(int32_t dataLen, float* out, const float* high,
                                            const float* low, const float* third);

}  // namespace strokeseg::zones
