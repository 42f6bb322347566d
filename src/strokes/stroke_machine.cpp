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

bool MergeBar(OpenMergedBar* open, int32_t bar, float high, float low, MergedBar* closed) noexcept {
    // A bar is included when it spans the open merged bar or lies within it;
    // equal highs or equal lows count as inclusion. NaN is never included.
    const bool reachesHigh = high >= open->high;
    const bool reachesLow = open->low >= low;
    const bool inside = open->high >= high && low >= open->low;
    if ((reachesHigh && reachesLow) || inside) {
        // Up keeps the larger high and low, down the smaller (the new value
        // is taken only when strictly beyond, which decides signed zeros);
        // none, the first merged bar's direction, keeps both.
        if (open->direction == MergeUp) {
            if (low > open->low) open->low = low;
            if (high > open->high) open->high = high;
        } else if (open->direction == MergeDown) {
            if (low < open->low) open->low = low;
            if (high < open->high) open->high = high;
        }
        return false;
    }
    *closed = MergedBar{open->firstBar, bar - 1, open->high, open->low};
    // The direction is fixed here for the merged bar's whole life: a merged
    // bar whose high reaches its predecessor's merges up, and merging up
    // keeps it so; else one whose low lies at or below merges down.
    const int32_t direction = reachesHigh ? MergeUp : (reachesLow ? MergeDown : MergeNone);
    *open = OpenMergedBar{high, low, bar, direction};
    return true;
}

StrokeStep CloseMergedBar(EndpointChoice* choice, const MergedBar& closed) noexcept {
    StrokeStep step{StrokeUnchanged, choice->last, StrokeEndpoint{FractalNone, 0, 0, 0}, 0};
    // The window is the middle's predecessor (through middleSide), the
    // middle, and the closed bar. All comparisons are strict.
    const bool rightBelow = choice->middleHigh > closed.high && choice->middleLow > closed.low;
    const bool rightAbove = closed.high > choice->middleHigh && closed.low > choice->middleLow;
    int32_t kind = FractalNone;
    if (choice->middleSide == SideAbove && rightBelow) kind = FractalTop;
    if (choice->middleSide == SideBelow && rightAbove) kind = FractalBottom;

    if (kind != FractalNone) {
        const StrokeEndpoint found{kind, closed.firstBar - 1,
                                   kind == FractalTop ? choice->middleHigh : choice->middleLow,
                                   choice->middleFirstBar};
        StrokeEndpoint& last = choice->last;
        if (last.kind == FractalNone) {
            step.change = StrokeAccepted;
        } else if (last.kind == kind) {
            // The later of two equally far fractals takes the mark.
            const bool reaches =
                kind == FractalTop ? found.value >= last.value : last.value >= found.value;
            if (reaches) {
                step.change = StrokeMoved;
                step.movedFrom = last.markBar;
            }
        } else {
            // An opposite fractal needs four merged bars of distance, or
            // three when the bars from the first bar of the last endpoint's
            // middle bar to the new mark span at least four.
            const int32_t d = choice->distance;
            if (d >= kFarEnough || (d == 3 && found.markBar - last.middleFirstBar >= 4)) {
                step.change = StrokeAccepted;
                step.finalized = last;
            }
        }
        if (step.change != StrokeUnchanged) {
            last = found;
            step.endpoint = found;
            choice->distance = 0;
        }
    }

    // The closed bar becomes the middle of the next window.
    choice->middleHigh = closed.high;
    choice->middleLow = closed.low;
    choice->middleFirstBar = closed.firstBar;
    choice->middleSide = rightAbove ? SideAbove : (rightBelow ? SideBelow : SideNeither);
    if (choice->distance < kFarEnough) ++choice->distance;
    return step;
}

StrokeStep FeedStrokeBar(StrokeMachine* machine, int32_t bar, float high, float low) noexcept {
    MergedBar closed;
    if (!MergeBar(&machine->open, bar, high, low, &closed)) {
        return StrokeStep{StrokeUnchanged, machine->choice.last,
                          StrokeEndpoint{FractalNone, 0, 0, 0}, 0};
    }
    return CloseMergedBar(&machine->choice, closed);
}

StrokeStep FinishStrokeMachine(const StrokeMachine& machine) noexcept {
    // The newest merged bar ends the series as it stands: the right bar of
    // the last window. Its last bar is not needed by the window.
    EndpointChoice choice = machine.choice;
    const OpenMergedBar& open = machine.open;
    return CloseMergedBar(&choice, MergedBar{open.firstBar, open.firstBar, open.high, open.low});
}

namespace {

template <bool withMoves>
void RunMachine(StrokeMachine* machine, int32_t from, int32_t to, const float* high,
                const float* low, float* out, float* moved) {
    for (int32_t j = from; j < to; ++j) {
        out[j] = 0.0f;
        const float lastValue = machine->choice.last.value;
        const StrokeStep step = FeedStrokeBar(machine, j, high[j], low[j]);
        if (step.finalized.kind != FractalNone) out[step.finalized.markBar] = step.finalized.value;
        if (withMoves && step.change == StrokeMoved) moved[step.movedFrom] = lastValue;
    }
}

}  // namespace

void RunStrokeMachine(StrokeMachine* machine, int32_t from, int32_t to, const float* high,
                      const float* low, float* out) noexcept {
    RunMachine<false>(machine, from, to, high, low, out, nullptr);
}

void RunStrokeMachineWithMoves(StrokeMachine* machine, int32_t from, int32_t to, const float* high,
                               const float* low, float* out, float* moved) noexcept {
    RunMachine<true>(machine, from, to, high, low, out, moved);
}

void WriteFinishedEndpoints(const StrokeMachine& machine, float* out) noexcept {
    const StrokeStep step = FinishStrokeMachine(machine);
    if (step.finalized.kind != FractalNone) out[step.finalized.markBar] = step.finalized.value;
    if (step.endpoint.kind != FractalNone) out[step.endpoint.markBar] = step.endpoint.value;
}

}  // namespace strokeseg
