// The segment rules over the marks of function 1's output as they become
// known: strokes are formed from two neighbouring marks on the fly, and the
// one-stroke step of function 2 is run on them.
#pragma once

#include <cstdint>

#include "segments/segment_step.h"
#include "segments/stroke_scan.h"
#include "strokeseg/analysis.h"

namespace strokeseg::analysis {

// A bar of function 1's output whose value is above 0.
struct Mark {
    int32_t bar;
    float value;
};

// The stroke from mark a to mark b, as function 2 forms it.
inline StrokeRecord StrokeBetween(const Mark& a, const Mark& b) {
    return strokeseg::StrokeBetween(a.bar, a.value, b.bar, b.value);
}

// Runs the step for strokes next.. while the stroke has three marks after it
// (mark(i) for i < markCount), and keeps the written extremes in written:
// Pop() drops the last one written, Push() adds one. Returns the next stroke
// to examine.
template <typename MarkAt, typename Written>
int32_t RunSegmentSteps(SegmentFractal* lastfx, int32_t next, int32_t markCount, const MarkAt& mark,
                        Written* written) {
    for (int32_t s = next; s + 3 < markCount; ++s) {
        const bool lastWritten = lastfx->kind != FractalNone && !lastfx->pending;
        const SegmentStep step = StepSegmentStroke(lastfx, StrokeBetween(mark(s - 3), mark(s - 2)),
                                                   StrokeBetween(mark(s - 2), mark(s - 1)),
                                                   StrokeBetween(mark(s), mark(s + 1)),
                                                   StrokeBetween(mark(s + 2), mark(s + 3)));
        if (!step.accepted) continue;
        // A cleared bar is the last extreme's; it is in the list only when
        // it was written rather than held back.
        if (step.clearedBar >= 0 && lastWritten) written->Pop();
        if (step.confirmedBar >= 0) {
            written->Push(
                strokeseg_point{step.confirmedBar, step.confirmedKind, step.confirmedValue, 0});
        }
        if (!lastfx->pending)
            written->Push(strokeseg_point{lastfx->bar, lastfx->kind, lastfx->value, 0});
    }
    return next > markCount - 3 ? next : markCount - 3;
}

}  // namespace strokeseg::analysis
