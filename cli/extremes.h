// The stroke endpoints and the segment extremes as lists, taken from the
// computation by the analysis library (not read back from the two output
// series, which cannot tell every kind).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "price_history.h"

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

// Every stroke endpoint on bars 1 to n - 2 (the first and the last bar carry
// the third series, not endpoints), whatever its value, and every extreme
// of the segment line, oldest first. False with a message when there is no
// memory for them.
bool ListExtremes(const readers::PriceHistory& history, const float* third,
                  std::vector<Extreme>* strokeEndpoints, std::vector<Extreme>* segmentExtremes,
                  std::string* error);

// The segment extreme that function 2 holds back at the end of marks (its
// output series 1), waiting for the next opposite extreme to confirm it:
// the segment line does not reach it yet. False when none is held.
bool HeldSegmentExtreme(const std::vector<float>& marks, Extreme* held);

}  // namespace strokeseg::cli
