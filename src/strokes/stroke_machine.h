// The stroke rules one bar at a time: merging, the fractal test and the choice
// of endpoints in one pass, with a state of fixed size and no table.
//
//   StrokeMachine m = StartStrokeMachine(0, high[0], low[0]);
//   for (j = 1; j < n; ++j) {
//       const StrokeStep step = FeedStrokeBar(&m, j, high[j], low[j]);
//       if (step.finalized.kind != FractalNone) ...  // that endpoint can no longer move
//   }
//   const StrokeStep end = FinishStrokeMachine(m);   // m is left as it is
//
// A step tells what the bar did to the endpoints:
// - StrokeAccepted: step.endpoint is a new endpoint (the first one, or one
//   opposite to the last); when it is opposite, step.finalized is the
//   endpoint before it, which is now final (else its kind is FractalNone).
// - StrokeMoved: a fractal of the same kind that reaches at least as far took
//   the last endpoint's place; it left bar step.movedFrom for
//   step.endpoint.markBar.
// - StrokeUnchanged: nothing happened to the endpoints.
// step.endpoint is always the last endpoint after the step (kind FractalNone
// before the first one).
//
// FinishStrokeMachine tests the last window, with the newest merged bar as it
// stands, on a copy: the endpoints of bars 0 to the last bar fed are the
// final ones reported so far, plus step.finalized (when its kind is not
// none) and step.endpoint (when its kind is not none). Those two are
// provisional: bars fed later may still change them. Feeding may go on after
// a finish.
//
// The machine is trivially copyable and holds no pointers, so it can be saved,
// compared bit for bit and restored.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/series.h"
#include "strokes/merged_bar.h"

namespace strokeseg {

// The newest merged bar, into which later bars may still be merged.
struct OpenMergedBar {
    float high;
    float low;
    int32_t firstBar;
    int32_t direction;  // MergeDirection, fixed when the merged bar opens
};

// Which way a closed merged bar lies from the one before it.
enum MergedSide : int32_t {
    SideNeither = 0,  // no merged bar before it, or a NaN among the four values
    SideAbove = 1,    // higher high and higher low
    SideBelow = 2,    // lower high and lower low
};

struct StrokeEndpoint {
    int32_t kind;            // FractalKind
    int32_t markBar;         // the bar of out that carries it
    float value;             // the top's high or the bottom's low
    int32_t middleFirstBar;  // first bar of the fractal's middle merged bar
};

// Everything the choice of endpoints remembers between two merged bars.
struct EndpointChoice {
    // The newest closed merged bar: the middle of the next window.
    float middleHigh;
    float middleLow;
    int32_t middleFirstBar;
    int32_t middleSide;  // MergedSide against the merged bar before it
    // The last endpoint, and how many merged bars its middle bar lies before
    // the current middle (counted up to kFarEnough only: every distance from
    // there on is far enough).
    StrokeEndpoint last;
    int32_t distance;
};

struct StrokeMachine {
    OpenMergedBar open;
    EndpointChoice choice;
};

static_assert(std::is_trivially_copyable<StrokeMachine>::value, "saved and compared as bytes");
static_assert(sizeof(StrokeMachine) == 13 * 4, "no padding: bitwise comparison sees only fields");

enum StrokeChange : int32_t {
    StrokeUnchanged = 0,
    StrokeAccepted = 1,
    StrokeMoved = 2,
};

struct StrokeStep {
    StrokeChange change;
    StrokeEndpoint endpoint;   // the last endpoint after the step
    StrokeEndpoint finalized;  // the endpoint made final by an opposite one
    int32_t movedFrom;         // StrokeMoved: the mark bar the endpoint left
};

// Merged-bar distance from which an opposite fractal is always far enough.
constexpr int32_t kFarEnough = 4;

// The state after bar `bar` alone: it opens the first merged bar, which keeps
// its high and low whatever is merged into it, and nothing lies before it.
StrokeMachine StartStrokeMachine(int32_t bar, float high, float low) noexcept;

// Feeds bars from to to - 1 and writes out as it goes: 0 at each bar fed, and
// each endpoint's value at its bar once the endpoint is final.
void RunStrokeMachine(StrokeMachine* machine, int32_t from, int32_t to, const float* high,
                      const float* low, float* out) noexcept;

// Writes the endpoints that FinishStrokeMachine leaves provisional.
void WriteFinishedEndpoints(const StrokeMachine& machine, float* out) noexcept;

// The choice before the first merged bar has closed.
EndpointChoice StartEndpointChoice(int32_t firstBar) noexcept;

// The rules themselves are inline: a stream feeds one bar per call, and a
// step returned through memory and read back whole would stall.

// The merging rules alone: merges bar `bar` into the open merged bar, or
// closes it into *closed and opens a new one from the bar (returns true).
inline bool MergeBar(OpenMergedBar* open, int32_t bar, float high, float low,
                     MergedBar* closed) noexcept {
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

// The fractal test and the choice of endpoints alone: the window whose right
// bar is `closed`, the merged bar after the current middle. Choice is
// EndpointChoice, which moves on to the next window, or a const one, which
// only tells the step.
template <typename Choice>
inline StrokeStep TakeWindow(Choice* choice, const MergedBar& closed) noexcept {
    constexpr bool kMovesOn = !std::is_const<Choice>::value;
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
        const StrokeEndpoint& last = choice->last;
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
            if constexpr (kMovesOn) {
                choice->last = found;
                choice->distance = 0;
            }
            step.endpoint = found;
        }
    }

    if constexpr (kMovesOn) {
        // The closed bar becomes the middle of the next window.
        choice->middleHigh = closed.high;
        choice->middleLow = closed.low;
        choice->middleFirstBar = closed.firstBar;
        choice->middleSide = rightAbove ? SideAbove : (rightBelow ? SideBelow : SideNeither);
        if (choice->distance < kFarEnough) ++choice->distance;
    }
    return step;
}

inline StrokeStep CloseMergedBar(EndpointChoice* choice, const MergedBar& closed) noexcept {
    return TakeWindow(choice, closed);
}

// Feeds bar `bar` (the bar after the last one fed).
inline StrokeStep FeedStrokeBar(StrokeMachine* machine, int32_t bar, float high,
                                float low) noexcept {
    MergedBar closed;
    if (!MergeBar(&machine->open, bar, high, low, &closed)) {
        return StrokeStep{StrokeUnchanged, machine->choice.last,
                          StrokeEndpoint{FractalNone, 0, 0, 0}, 0};
    }
    return CloseMergedBar(&machine->choice, closed);
}

// The step that testing the last window would make; the machine is unchanged.
inline StrokeStep FinishStrokeMachine(const StrokeMachine& machine) noexcept {
    // The newest merged bar ends the series as it stands: the right bar of
    // the last window. Its last bar is not needed by the window.
    // Read in place: a copy of the choice, loaded whole right after feeding
    // wrote it field by field, would stall.
    const OpenMergedBar& open = machine.open;
    return TakeWindow(&machine.choice,
                      MergedBar{open.firstBar, open.firstBar, open.high, open.low});
}

}  // namespace strokeseg
