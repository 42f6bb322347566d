// One merged bar: a run of consecutive input bars that counts as one bar.
#pragma once

#include <cstdint>

namespace strokeseg {

struct MergedBar {
    int32_t firstBar;  // first input bar of the run
    int32_t lastBar;   // last input bar of the run
    float high;
    float low;
};

// How merging a bar into the newest merged bar moves its high and low.
enum MergeDirection : int32_t {
    MergeNone = 0,
    MergeUp = 1,    // keep the larger high and the larger low
    MergeDown = 2,  // keep the smaller high and the smaller low
};

}  // namespace strokeseg
