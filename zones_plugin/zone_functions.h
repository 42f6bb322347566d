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
#include "strokeseg/analysis.h"

namespace strokeseg::zones {

// The band edge Bound (zg or zd) of the zones of Level (STROKESEG_STROKE
// or STROKESEG_SEGMENT): the companion's functions 1 to 4 are those of the
// stroke level's zg and zd, then of the segment level's.
template <int32_t Level, float strokeseg_zone::*Bound>
void STROKESEG_CDECL CalcZoneBand(int32_t dataLen, float* out, const float* high, const float* low,
                                  const float* third);

// X(number, level, bound) for every function, in table order.
#define STROKESEG_ZONE_FUNCTIONS(X) \
    X(1, STROKESEG_STROKE, zg)      \
    X(2, STROKESEG_STROKE, zd)      \
    X(3, STROKESEG_SEGMENT, zg)     \
    X(4, STROKESEG_SEGMENT, zd)

}  // namespace strokeseg::zones
