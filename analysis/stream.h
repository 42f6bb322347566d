// A stream takes each call as it comes and evaluates its result when it is
// read. Appending a bar then costs about what appending many at once does,
// and a read after several calls tells what the last of them changed, as it
// would had the result been evaluated after every call: the stream replays
// the calls before the last one without recording what they change, and the
// last one as a call of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine.h"

namespace strokeseg::analysis {

// Bars sealed at once between two evaluations, whether appended in one call
// or taken one call at a time: few enough that the room made for them is a
// small reserve, many enough that the evaluations cost next to nothing and
// function 1's widest lanes run.
constexpr int32_t kBarsAtOnce = 4096;

// Where low and third start after high in a buffer for capacity bars.
inline std::ptrdiff_t StrideOf(int32_t capacity) {
    return static_cast<std::ptrdiff_t>(capacity) + 16;
}

struct Stream {
    Engine engine;  // the result as last evaluated

    // The calls taken since. The bars appended, with their latest values:
    // high, then low, then third, capacity floats each (and a gap, so that
    // the three stores of a bar do not fall 4 KiB apart).
    std::vector<float> taken;
    int32_t capacity = 0;
    int32_t bars = 0;
    int32_t calls = 0;  // 0, 1, or 2 for two or more
    // The bar that was forming at the evaluation got new values.
    bool formingUpdated = false;
    // The last call was an update.
    bool lastUpdates = false;
    // The forming bar's new values.
    float formingHigh = 0.0f, formingLow = 0.0f, formingThird = 0.0f;
    // The last bar's values before the last update.
    float beforeHigh = 0.0f, beforeLow = 0.0f, beforeThird = 0.0f;

    float* High() { return taken.data(); }
    float* Low() { return taken.data() + Stride(); }
    float* Third() { return taken.data() + 2 * Stride(); }
    const float* High() const { return taken.data(); }
    const float* Low() const { return taken.data() + Stride(); }
    const float* Third() const { return taken.data() + 2 * Stride(); }
    std::ptrdiff_t Stride() const { return StrideOf(capacity); }
};

inline int32_t BarsOf(const Stream& stream) { return stream.engine.bars + stream.bars; }

// Whether an append must first evaluate the calls taken.
inline bool TakenBarsFull(const Stream& stream) { return stream.bars == kBarsAtOnce; }

// The room an evaluation needs for `bars` bars taken: one call for each, an
// update of the bar that was forming before them and one of the last bar.
inline int64_t CallsToEvaluate(int32_t bars) { return int64_t{bars} + 2; }

// Makes room to take another bar. Throws std::bad_alloc, with the stream as
// it was.
void MakeRoomToTake(Stream* stream);

// Whether there is room to take another bar (then the bars taken are not
// TakenBarsFull either).
inline bool HasRoomToTake(const Stream& stream) {
    return stream.bars < stream.capacity &&
           HasRoomForCalls(stream.engine, CallsToEvaluate(stream.bars + 1));
}

// Takes an append where HasRoomToTake.
inline void PutAppend(Stream* stream, float high, float low, float third) {
    const int32_t i = stream->bars++;
    stream->High()[i] = high;
    stream->Low()[i] = low;
    stream->Third()[i] = third;
    stream->calls = std::min(stream->calls + 1, 2);
    stream->lastUpdates = false;
}

// Takes an append (not when TakenBarsFull). Throws std::bad_alloc, with the
// stream as it was.
inline void TakeAppend(Stream* stream, float high, float low, float third) {
    if (!HasRoomToTake(*stream)) MakeRoomToTake(stream);
    PutAppend(stream, high, low, third);
}

// Makes room to evaluate the bars taken and an update. Throws
// std::bad_alloc, with the stream as it was.
void MakeRoomToUpdate(Stream* stream);

// Whether there is room to take an update.
inline bool HasRoomToUpdate(const Stream& stream) {
    return HasRoomForCalls(stream.engine, CallsToEvaluate(stream.bars));
}

// Takes an update of the last bar (which needs one) where HasRoomToUpdate.
inline void PutUpdate(Stream* stream, float high, float low, float third) {
    if (stream->calls == 0) {
        // The first call since the evaluation: the values before it are the
        // evaluated ones, which no replay reads (a later update keeps its
        // own, and after an append none is read).
        stream->formingHigh = high;
        stream->formingLow = low;
        stream->formingThird = third;
        stream->formingUpdated = true;
        stream->calls = 1;
        stream->lastUpdates = true;
        return;
    }
    float *h, *l, *c;
    if (stream->bars > 0) {
        const int32_t last = stream->bars - 1;
        h = &stream->High()[last];
        l = &stream->Low()[last];
        c = &stream->Third()[last];
    } else {
        if (!stream->formingUpdated) {
            stream->formingHigh = stream->engine.lastHigh;
            stream->formingLow = stream->engine.lastLow;
            stream->formingThird = stream->engine.lastThird;
            stream->formingUpdated = true;
        }
        h = &stream->formingHigh;
        l = &stream->formingLow;
        c = &stream->formingThird;
    }
    stream->beforeHigh = std::exchange(*h, high);
    stream->beforeLow = std::exchange(*l, low);
    stream->beforeThird = std::exchange(*c, third);
    stream->calls = std::min(stream->calls + 1, 2);
    stream->lastUpdates = true;
}

// Takes an update of the last bar (which needs one). Throws std::bad_alloc,
// with the stream as it was.
inline void TakeUpdate(Stream* stream, float high, float low, float third) {
    if (!HasRoomToUpdate(*stream)) MakeRoomToUpdate(stream);
    PutUpdate(stream, high, low, third);
}

// Two calls taken or more: those before the last one, then the last one as
// a call of its own.
void ReplayTaken(Stream* stream) noexcept;

// Evaluates the calls taken; needs the default floating-point state.
// Allocates nothing.
inline void EvaluateTaken(Stream* stream) noexcept {
    if (stream->calls == 1) {
        // The result before it is the one evaluated.
        if (stream->bars == 1) {
            AppendBar(&stream->engine, stream->High()[0], stream->Low()[0], stream->Third()[0]);
        } else {
            UpdateLastBar(&stream->engine, stream->formingHigh, stream->formingLow,
                          stream->formingThird);
        }
    } else if (stream->calls > 1) {
        ReplayTaken(stream);
    }
    stream->bars = 0;
    stream->calls = 0;
    stream->formingUpdated = false;
    stream->lastUpdates = false;
}

}  // namespace strokeseg::analysis
