#include "segments/segment_step.h"
#include "segments/segments.h"

namespace strokeseg {

namespace {

// The extremes written straight into function 2's output.
struct WrittenInto {
    float* out;
    void TakeBack(int32_t bar) const { out[bar] = 0.0f; }
    void Write(int32_t bar, FractalKind, float value) const { out[bar] = value; }
};

}  // namespace

void MarkSegmentEndpoints(const StrokeRecord* strokes, int32_t markCount, float* out) noexcept {
    SegmentFractal lastfx = StartSegmentFractal();
    WrittenInto written{out};
    // An extreme needs three marks on each side.
    for (int32_t s = 3; s <= markCount - 4; ++s) {
        ExamineSegmentStroke(&lastfx, strokes[s - 3], strokes[s - 2], strokes[s], strokes[s + 2],
                             &written);
    }
    // An extreme still held back here is dropped.
}

}  // namespace strokeseg
