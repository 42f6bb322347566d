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

// Feeds bar `bar` (the bar after the last one fed).
StrokeStep FeedStrokeBar(StrokeMachine* machine, int32_t bar, float high, float low) noexcept;

// The step that testing the last window would make; the machine is unchanged.
StrokeStep FinishStrokeMachine(const StrokeMachine& machine) noexcept;

// Feeds bars from to to - 1 and writes out as it goes: 0 at each bar fed, and
// each endpoint's value at its bar once the endpoint is final.
void RunStrokeMachine(StrokeMachine* machine, int32_t from, int32_t to, const float* high,
                      const float* low, float* out) noexcept;

// The same, and moved gets, at its bar, the value of each endpoint that a
// further fractal of the same kind replaced (nothing at the other bars).
void RunStrokeMachineWithMoves(StrokeMachine* machine, int32_t from, int32_t to, const float* high,
                               const float* low, float* out, float* moved) noexcept;

// Writes the endpoints that FinishStrokeMachine leaves provisional.
void WriteFinishedEndpoints(const StrokeMachine& machine, float* out) noexcept;

// The merging rules alone: merges bar `bar` into the open merged bar, or
// closes it into *closed and opens a new one from the bar (returns true).
bool MergeBar(OpenMergedBar* open, int32_t bar, float high, float low, MergedBar* closed) noexcept;

// The fractal test and the choice of endpoints alone: the window whose right
// bar is `closed`, the merged bar after the current middle.
StrokeStep CloseMergedBar(EndpointChoice* choice, const MergedBar& closed) noexcept;

// The choice before the first merged bar has closed.
EndpointChoice StartEndpointChoice(int32_t firstBar) noexcept;

}  // namespace strokeseg
