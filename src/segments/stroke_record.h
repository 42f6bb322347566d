// Records of the segment analysis.
#pragma once

#include <cstdint>

#include "common/series.h"

namespace strokeseg {

enum StrokeDirection : int32_t {
    StrokeUp = 0,    // the end mark is greater than the start mark
    StrokeDown = 1,  // the end mark is smaller or equal
};

// One stroke: the move from one mark to the next.
struct StrokeRecord {
    float low;   // the lower of the two mark values
    float high;  // the higher of the two mark values
    int32_t direction;
    int32_t startBar;
    int32_t endBar;
};

// The last segment extreme accepted; pending while it is held back.
struct SegmentFractal {
    int32_t bar;  // startBar of the stroke at which it was found
    float value;
    bool pending;
    FractalKind kind;
};

}  // namespace strokeseg
