#include "strokes/stroke_machine.h"
#include "strokes/strokes.h"

namespace strokeseg {

void MarkStrokeEndpoints(const MergedBar* merged, int32_t mergedCount, float* out) noexcept {
    EndpointChoice choice = StartEndpointChoice(0);
    for (int32_t k = 0; k < mergedCount; ++k) {
        const StrokeStep step = CloseMergedBar(&choice, merged[k]);
        if (step.finalized.kind != FractalNone) out[step.finalized.markBar] = step.finalized.value;
    }
    // The last endpoint stays movable to the end of the series.
    if (choice.last.kind != FractalNone) out[choice.last.markBar] = choice.last.value;
}

}  // namespace strokeseg
