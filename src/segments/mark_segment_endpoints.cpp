#include "segments/segment_step.h"
#include "segments/segments.h"

namespace strokeseg {

void MarkSegmentEndpoints(const StrokeRecord* strokes, int32_t markCount, float* out) noexcept {
    SegmentFractal lastfx = StartSegmentFractal();

    // An extreme needs three marks on each side.
    for (int32_t s = 3; s <= markCount - 4; ++s) {
        const SegmentStep step =
            StepSegmentStroke(&lastfx, strokes[s - 3], strokes[s - 2], strokes[s], strokes[s + 2]);
        if (!step.accepted) continue;
        if (step.clearedBar >= 0) out[step.clearedBar] = 0.0f;
        if (step.confirmedBar >= 0) out[step.confirmedBar] = step.confirmedValue;
        if (!lastfx.pending) out[lastfx.bar] = lastfx.value;
    }
    // An extreme still held back here is dropped.
}

}  // namespace strokeseg
