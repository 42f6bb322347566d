// Every change of the last stroke endpoint that function 1's pass makes over
// a whole series, in bar order, handed to a consumer a batch at a time. The
// pass runs as in function 1 (lanes where they hold, the scalar machine
// elsewhere) but writes no series: what it found stays in a small buffer.
#pragma once

#include <cstdint>

#include "common/bits.h"
#include "common/select.h"
#include "common/simd.h"
#include "strokes/stroke_machine.h"
#include "strokes/stroke_pass.h"
#include "strokes/strokes.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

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
    // Which lanes' last endpoint changed at each step of the round's chunks
    // but the last: bit k of changed_[t] for lane k, where the bar before
    // step t + 1 differs from the bar before step t (endpoint bars only
    // grow, and every change is a new bar).
    void LanesRan(const LaneScratch& scratch, int32_t lanes, int32_t chunk, int32_t) {
        const int32_t* bars = scratch.lastBars;
#if defined(STROKESEG_HAS_SSE2)
        auto same = [&](int32_t cell) {
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bars + cell));
            const __m128i after =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bars + cell + lanes));
            return static_cast<uint32_t>(
                _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(before, after))));
        };
        if (lanes == 8) {
            for (int32_t t = 0; t + 1 < chunk; ++t) {
                changed_[t] = static_cast<uint8_t>(~(same(8 * t) | same(8 * t + 4) << 4));
            }
        } else {
            for (int32_t t = 0; t + 1 < chunk; ++t) {
                changed_[t] = static_cast<uint8_t>(~same(4 * t) & 0xFu);
            }
        }
#else
        for (int32_t t = 0; t + 1 < chunk; ++t) {
            uint32_t changed = 0;
            for (int32_t k = 0; k < lanes; ++k) {
                changed |= static_cast<uint32_t>(bars[t * lanes + k] != bars[(t + 1) * lanes + k])
                           << k;
            }
            changed_[t] = static_cast<uint8_t>(changed);
        }
#endif
        for (int32_t t = chunk - 1; t < chunk - 1 + kChangedRead; ++t) changed_[t] = 0;
    }
    // The events of lane k's chunk: at each step that changed the last
    // endpoint, and at the last step where the lane ended on another one. The
    // step made the endpoint before final or replaced it.
    void LaneTaken(const LaneScratch& scratch, int32_t lanes, int32_t chunk, int32_t k,
                   const StrokeMachine& ended) {
        if (count_ + chunk > kEventBatch) Flush();
        const int32_t first = count_;
        const int32_t* bars = scratch.lastBars + k;
        auto put = [&](int32_t t, int32_t bar, float value) {
            const int32_t cell = t * lanes + k;
            const uint32_t final = scratch.finalBits[cell / 32] >> (cell % 32) & 1u;
            events_[count_++] = StrokeEvent{bar, value, FractalNone, final ^ 1u};
        };
        for (int32_t block = 0; block < chunk - 1; block += kChangedRead) {
            for (uint32_t steps = ChangedSteps(block, k); steps != 0; steps &= steps - 1) {
                const int32_t t = block + LowestSetBit(steps);
                put(t, bars[(t + 1) * lanes], scratch.lastValues[(t + 1) * lanes + k]);
            }
        }
        if (ended.choice.last.markBar != bars[(chunk - 1) * lanes]) {
            put(chunk - 1, ended.choice.last.markBar, ended.choice.last.value);
        }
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
    // Steps whose changes are read at once.
    static constexpr int32_t kChangedRead = 16;

    // Bit i: lane k changed at step block + i.
    uint32_t ChangedSteps(int32_t block, int32_t k) const {
#if defined(STROKESEG_HAS_SSE2)
        // Bit k of each byte moved to its top bit, where movemask reads it.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(changed_ + block));
        return static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_sll_epi16(bytes, _mm_cvtsi32_si128(7 - k))));
#else
        uint32_t steps = 0;
        for (int32_t i = 0; i < kChangedRead; ++i) steps |= (changed_[block + i] >> k & 1u) << i;
        return steps;
#endif
    }

    Consumer* consumer_;
    int32_t count_ = 0;
    StrokeEvent events_[kEventBatch];
    uint8_t changed_[kStrokeMaxChunk + kChangedRead];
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
