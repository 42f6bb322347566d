// The stroke endpoints and the segment extremes as lists, taken from the
// computation by the analysis library (not read back from the two output
// series, which cannot tell every kind).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "price_history.h"
#include "strokeseg/analysis.h"

namespace strokeseg::cli {

enum class ExtremeKind { Top, Bottom };

struct Extreme {
    int32_t bar;
    ExtremeKind kind;
    float value;
    // Bars after the last one of the file could still move or remove it: the
    // last stroke endpoint (and the one before it while only the last
    // window of merged bars confirms it), the last segment extreme while it
    // stands written, and every extreme that rests on those or on the third
    // series at the last bar. What is not provisional stays in the result
    // whatever bars follow.
    bool provisional;
};

const char* KindName(ExtremeKind kind);  // "top" or "bottom"

// The stroke endpoints (STROKESEG_STROKE) or segment extremes of lists.
std::vector<Extreme> ExtremesOf(const strokeseg_lists* lists, int32_t level);

// The segment extreme that function 2 holds back at the end of marks (its
// output series 1), waiting for the next opposite extreme to confirm it:
// the segment line does not reach it yet. False when none is held.
bool HeldSegmentExtreme(const std::vector<float>& marks, Extreme* held);

}  // namespace strokeseg::cli
