// The stroke endpoints and the segment extremes as lists, read back from the
// two output series.
#pragma once

#include <cstdint>
#include <vector>

#include "price_history.h"

namespace strokeseg::cli {

enum class ExtremeKind { Top, Bottom };

struct Extreme {
    int32_t bar;
    ExtremeKind kind;
    float value;
};

const char* KindName(ExtremeKind kind);  // "top" or "bottom"

// Every stroke endpoint: the marks of bars 1 to n - 2 (the first and the last
// bar carry the third input, not endpoints).
std::vector<Extreme> StrokeEndpoints(const readers::PriceHistory& history,
                                     const std::vector<float>& strokes);

// The extremes through which the segment polyline runs: stroke endpoints,
// tops and bottoms in turn, between which the line is drawn.
std::vector<Extreme> SegmentExtremes(const std::vector<Extreme>& strokeEndpoints,
                                     const std::vector<float>& segments);

}  // namespace strokeseg::cli
