// Every change of the last stroke endpoint that function 1's pass makes over
// a whole series, in bar order, handed to a consumer a batch at a time. The
// pass runs as in function 1 (lanes where they hold, the scalar machine
// elsewhere) but writes no series: what it found stays in a small buffer.
#pragma once

#include <cstdint>

#include "common/select.h"
#include "strokes/lane_endpoints.h"
#include "strokes/stroke_machine.h"
#include "strokes/stroke_pass.h"
#include "strokes/strokes.h"

namespace strokeseg::analysis {

// The last endpoint became this one: opposite to the one before, which is
// now final (replaces 0), or of its kind and reaching as far, in its place
// (replaces 1). The first endpoint has nothing before it.
struct StrokeEvent {
    int32_t bar;
    float value;
    int32_t kind;
    uint32_t replaces;
};

// The event of a step that changed the last endpoint.
inline StrokeEvent EventOf(const StrokeStep& step) {
    return StrokeEvent{step.endpoint.markBar, step.endpoint.value, step.endpoint.kind,
                       step.change == StrokeMoved};
}

// Events handed over at once: at least a chunk's worth, as a lane's go in
// one piece.
constexpr int32_t kEventBatch = 2048;
static_assert(kEventBatch >= kStrokeMaxChunk, "a lane's events fit in one batch");

// The output of the pass (stroke_pass.h) for consumer->Take(events, count).
template <typename Consumer>
class StrokeEventOutput {
  public:
    explicit StrokeEventOutput(Consumer* consumer) : consumer_(consumer) {}

    void Scalar(StrokeMachine* machine, int32_t from, int32_t to, const float* high,
                const float* low) {
        for (int32_t j = from; j < to; ++j) {
            const StrokeStep step = FeedStrokeBar(machine, j, high[j], low[j]);
            if (step.change == StrokeUnchanged) continue;
            if (count_ == kEventBatch) Flush();
            events_[count_++] = EventOf(step);
        }
    }
    void LanesRan(const LaneScratch& scratch, int32_t lanes, int32_t chunk, int32_t) {
        changes_.Read(scratch, lanes, chunk);
    }
    // The events of lane k's chunk. The step made the endpoint before final
    // or replaced it.
    void LaneTaken(const LaneScratch& scratch, int32_t lanes, int32_t chunk, int32_t k,
                   const StrokeMachine& ended) {
        if (count_ + chunk > kEventBatch) Flush();
        const int32_t first = count_;
        changes_.ForEach(scratch, lanes, chunk, k, ended,
                         [&](int32_t bar, float value, uint32_t final) {
                             events_[count_++] = StrokeEvent{bar, value, FractalNone, final ^ 1u};
                         });
        // The kinds, back from the last endpoint's: a replaced endpoint has
        // the kind of the one in its place, a final one the other kind.
        int32_t kind = ended.choice.last.kind;
        for (int32_t i = count_; i-- > first;) {
            events_[i].kind = kind;
            kind = SelectInt(MaskOf(events_[i].replaces != 0), kind,
                             FractalTop + FractalBottom - kind);
        }
    }
    void LaneRefused(const LaneScratch&, int32_t, int32_t, int32_t) {}
    void RoundDone(const LaneScratch&, int32_t) {}

    void Flush() {
        if (count_ > 0) consumer_->Take(events_, count_);
        count_ = 0;
    }

  private:
    Consumer* consumer_;
    int32_t count_ = 0;
    StrokeEvent events_[kEventBatch];
    LaneEndpointChanges changes_;
};

// Runs the pass over bars 0 to bars - 1 (at least one), handing every event
// to consumer->Take; *end is the machine after the last bar. False, with
// nothing handed over, when no memory could be had for the lanes.
template <typename Consumer>
bool RunStrokeEvents(int32_t bars, const float* high, const float* low, StrokeMachine* end,
                     Consumer* consumer) {
    StrokeEventOutput<Consumer> output(consumer);
    if (!RunStrokeRounds(BestStrokePath(bars), bars, high, low, end, &output, nullptr)) {
        return false;
    }
    output.Flush();
    return true;
}

}  // namespace strokeseg::analysis
