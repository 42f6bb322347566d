#include "strokes/stroke_machine.h"

#include <limits>

namespace strokeseg {

StrokeMachine StartStrokeMachine(int32_t bar, float high, float low) noexcept {
    return StrokeMachine{OpenMergedBar{high, low, bar, MergeNone}, StartEndpointChoice(bar)};
}

EndpointChoice StartEndpointChoice(int32_t firstBar) noexcept {
    // A NaN record in front of the first merged bar: no comparison with it
    // holds, so the first merged bar lies neither above nor below anything
    // and is never the middle of a fractal.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return EndpointChoice{nan, nan, firstBar - 1, SideNeither, StrokeEndpoint{FractalNone, 0, 0, 0},
                          0};
}

// Its loop is the whole of function 1 on series that defeat the lanes, and
// its branches measured up to a tenth slower where other code had moved it
// by 32 bytes: it starts on a cache line of its own.
#if defined(__GNUC__)
#define STROKESEG_LINE_ALIGNED [[gnu::aligned(64)]]
#else
#define STROKESEG_LINE_ALIGNED
#endif

STROKESEG_LINE_ALIGNED void RunStrokeMachine(StrokeMachine* machine, int32_t from, int32_t to,
                                             const float* high, const float* low,
                                             float* out) noexcept {
    for (int32_t j = from; j < to; ++j) {
        out[j] = 0.0f;
        const StrokeStep step = FeedStrokeBar(machine, j, high[j], low[j]);
        if (step.finalized.kind != FractalNone) out[step.finalized.markBar] = step.finalized.value;
    }
}

void WriteFinishedEndpoints(const StrokeMachine& machine, float* out) noexcept {
    const StrokeStep step = FinishStrokeMachine(machine);
    if (step.finalized.kind != FractalNone) out[step.finalized.markBar] = step.finalized.value;
    if (step.endpoint.kind != FractalNone) out[step.endpoint.markBar] = step.endpoint.value;
}

}  // namespace strokeseg
