// The segment rules one stroke at a time. MarkSegmentEndpoints runs this step
// over the stroke table; the analysis library runs it over strokes as they
// become known, so the rules exist once.
#pragma once

#include <cstdint>

#include "segments/segment_reach.h"
#include "segments/stroke_record.h"

namespace strokeseg {

// What examining one stroke did to out. Bars are -1 where nothing was done;
// a cleared bar is always the last extreme's, a confirmed one the bar of the
// extreme held back until now.
struct SegmentStep {
    int32_t clearedBar;    // the last extreme, written and now replaced by a further one
    int32_t confirmedBar;  // the held extreme written now, with its value
    float confirmedValue;
    FractalKind confirmedKind;
    bool accepted;  // the stroke became the last extreme (lastfx)
};

// A down stroke may begin a segment top, an up stroke a segment bottom. The
// candidate must reach at least as far as the strokes two before and two
// after it (non-strict). It is written at once when the stroke three before
// overlaps it, else held back until the next opposite extreme; lastfx.pending
// tells which, and an accepted extreme that is not pending is written at
// lastfx.bar with lastfx.value.
inline SegmentStep StepSegmentStroke(SegmentFractal* lastfx, const StrokeRecord& threeBefore,
                                     const StrokeRecord& twoBefore, const StrokeRecord& stroke,
                                     const StrokeRecord& twoAfter) noexcept {
    SegmentStep step{-1, -1, 0.0f, FractalNone, false};
    const FractalKind kind = stroke.direction == StrokeDown ? FractalTop : FractalBottom;
    if (!IsSegmentCandidate(kind, twoBefore, stroke, twoAfter)) return step;
    const float value = kind == FractalTop ? stroke.high : stroke.low;

    if (kind == lastfx->kind) {
        // Only a strictly more extreme candidate replaces the last one.
        const bool further = kind == FractalTop ? value > lastfx->value : value < lastfx->value;
        if (!further) return step;
        // One held back was never written.
        if (!lastfx->pending) step.clearedBar = lastfx->bar;
    } else if (lastfx->pending) {
        // The opposite extreme confirms the one held back.
        step.confirmedBar = lastfx->bar;
        step.confirmedValue = lastfx->value;
        step.confirmedKind = lastfx->kind;
    }

    lastfx->bar = stroke.startBar;
    lastfx->value = value;
    lastfx->kind = kind;
    lastfx->pending =
        kind == FractalTop ? !(threeBefore.high >= stroke.low) : !(stroke.high >= threeBefore.low);
    step.accepted = true;
    return step;
}

// Examines one stroke as StepSegmentStroke does and tells written what that
// did to the extremes written so far, in order: written->TakeBack(bar) for
// the last one written, replaced by a further one; written->Write(bar, kind,
// value) for each one written, a held extreme once the opposite one confirms
// it. Every pass over strokes follows the step through this.
template <typename Written>
inline void ExamineSegmentStroke(SegmentFractal* lastfx, const StrokeRecord& threeBefore,
                                 const StrokeRecord& twoBefore, const StrokeRecord& stroke,
                                 const StrokeRecord& twoAfter, Written* written) {
    const SegmentStep step = StepSegmentStroke(lastfx, threeBefore, twoBefore, stroke, twoAfter);
    if (!step.accepted) return;
    if (step.clearedBar >= 0) written->TakeBack(step.clearedBar);
    if (step.confirmedBar >= 0) {
        written->Write(step.confirmedBar, step.confirmedKind, step.confirmedValue);
    }
    if (!lastfx->pending) written->Write(lastfx->bar, lastfx->kind, lastfx->value);
}

// The state before the first stroke is examined.
inline SegmentFractal StartSegmentFractal() noexcept {
    return SegmentFractal{0, 0.0f, false, FractalNone};
}

}  // namespace strokeseg
