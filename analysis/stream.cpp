#include "stream.h"

#include <algorithm>
#include <cstring>

namespace strokeseg::analysis {

namespace {

// Room in the result's lists for evaluating `bars` bars taken.
void MakeRoomToEvaluate(Stream* stream, int32_t bars) {
    const int64_t calls = CallsToEvaluate(bars);
    if (!HasRoomForCalls(stream->engine, calls)) ReserveForCalls(&stream->engine, calls);
}

}  // namespace

void MakeRoomToTake(Stream* stream) {
    const int32_t bars = stream->bars + 1;
    MakeRoomToEvaluate(stream, bars);
    if (bars <= stream->capacity) return;
    // Doubles from 16 up to kBarsAtOnce: 0, 16, 32 and so on to 4096. A stream already holding
    // 4096 bars must be evaluated first, since the capacity cannot grow past that.
    const int32_t capacity = std::min(kBarsAtOnce, std::max(16, 2 * stream->capacity));
    const std::ptrdiff_t stride = StrideOf(capacity);
    std::vector<float> taken(3 * static_cast<size_t>(stride));
    const auto kept = static_cast<size_t>(stream->bars) * sizeof(float);
    if (kept > 0) {
        // The three series are copied one by one because their offsets depend on the capacity:
        // going from 16 to 32 bars moves low from float 32 to float 48. The accessors still use
        // the old capacity here, so it is changed only after the copies.
        std::memcpy(taken.data(), stream->High(), kept);
        std::memcpy(taken.data() + stride, stream->Low(), kept);
        std::memcpy(taken.data() + 2 * stride, stream->Third(), kept);
    }
    stream->taken.swap(taken);
    stream->capacity = capacity;
}

void MakeRoomToUpdate(Stream* stream) { MakeRoomToEvaluate(stream, stream->bars); }

void ReplayTaken(Stream* stream) noexcept {
    Engine* engine = &stream->engine;
    const int32_t bars = stream->bars;
    // No buffer yet where only updates came.
    float* high = bars > 0 ? stream->High() : nullptr;
    float* low = bars > 0 ? stream->Low() : nullptr;
    float* third = bars > 0 ? stream->Third() : nullptr;
    const bool record = engine->recordChanges;
    // The calls before the last one, quietly: their result is only what the
    // last one's changes start from.
    engine->recordChanges = false;
    if (stream->formingUpdated) {
        // With no bar appended since, every call updated that bar, the last
        // one from the values before it.
        if (bars > 0) {
            UpdateLastBar(engine, stream->formingHigh, stream->formingLow, stream->formingThird);
        } else {
            UpdateLastBar(engine, stream->beforeHigh, stream->beforeLow, stream->beforeThird);
        }
    }
    if (!stream->lastUpdates) {
        // The bars appended at once tell what the last of them changed.
        engine->recordChanges = record;
        AppendBars(engine, bars, high, low, third);
    } else {
        const float lastHigh = bars > 0 ? high[bars - 1] : stream->formingHigh;
        const float lastLow = bars > 0 ? low[bars - 1] : stream->formingLow;
        const float lastThird = bars > 0 ? third[bars - 1] : stream->formingThird;
        if (bars > 0) {
            high[bars - 1] = stream->beforeHigh;
            low[bars - 1] = stream->beforeLow;
            third[bars - 1] = stream->beforeThird;
            AppendBars(engine, bars, high, low, third);
        }
        engine->recordChanges = record;
        UpdateLastBar(engine, lastHigh, lastLow, lastThird);
    }
    engine->recordChanges = record;
}

}  // namespace strokeseg::analysis
