#include "stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace strokeseg::analysis {

void MakeRoomToTake(Stream* stream) {
    const int32_t bars = stream->bars + 1;
    const int64_t calls = CallsToEvaluate(bars);
    if (!HasRoomForCalls(stream->engine, calls)) ReserveForCalls(&stream->engine, calls);
    if (bars <= stream->capacity) return;
    const int32_t capacity = std::min(kBarsAtOnce, std::max(16, 2 * stream->capacity));
    const std::ptrdiff_t stride = StrideOf(capacity);
    std::vector<float> taken(3 * static_cast<size_t>(stride));
    const auto kept = static_cast<size_t>(stream->bars) * sizeof(float);
    if (kept > 0) {
        std::memcpy(taken.data(), stream->High(), kept);
        std::memcpy(taken.data() + stride, stream->Low(), kept);
        std::memcpy(taken.data() + 2 * stride, stream->Third(), kept);
    }
    stream->taken.swap(taken);
    stream->capacity = capacity;
}

void TakeUpdate(Stream* stream, float high, float low, float third) {
    const int64_t calls = CallsToEvaluate(stream->bars);
    if (!HasRoomForCalls(stream->engine, calls)) ReserveForCalls(&stream->engine, calls);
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
    ++stream->calls;
    stream->lastUpdates = true;
}

bool TakenPlainly(const Stream& stream) {
    uint32_t plain = 1;
    const float* high = stream.High();
    const float* low = stream.Low();
    const float* third = stream.Third();
    for (int32_t i = 0; i < stream.bars; ++i) {
        plain &= static_cast<uint32_t>(ComparePlainly(high[i], low[i], third[i]));
    }
    if (stream.formingUpdated) {
        plain &= static_cast<uint32_t>(
            ComparePlainly(stream.formingHigh, stream.formingLow, stream.formingThird));
    }
    if (stream.lastUpdates) {
        plain &= static_cast<uint32_t>(
            ComparePlainly(stream.beforeHigh, stream.beforeLow, stream.beforeThird));
    }
    return plain != 0;
}

void EvaluateTaken(Stream* stream, bool plain) noexcept {
    if (stream->calls == 0) return;
    Engine* engine = &stream->engine;
    const int32_t bars = stream->bars;
    float* high = stream->High();
    float* low = stream->Low();
    float* third = stream->Third();
    const bool record = engine->recordChanges;

    if (stream->calls == 1) {
        // The result before it is the one evaluated.
        if (bars == 1) {
            AppendBar(engine, high[0], low[0], third[0], plain);
        } else {
            UpdateLastBar(engine, stream->formingHigh, stream->formingLow, stream->formingThird,
                          plain);
        }
    } else {
        // The calls before the last one, quietly: their result is only what
        // the last one's changes start from.
        engine->recordChanges = false;
        if (stream->formingUpdated) {
            // With no bar appended since, every call updated that bar, the
            // last one from the values before it.
            if (bars > 0) {
                UpdateLastBar(engine, stream->formingHigh, stream->formingLow, stream->formingThird,
                              plain);
            } else {
                UpdateLastBar(engine, stream->beforeHigh, stream->beforeLow, stream->beforeThird,
                              plain);
            }
        }
        if (!stream->lastUpdates) {
            // The bars appended at once tell what the last of them changed.
            engine->recordChanges = record;
            AppendBars(engine, bars, high, low, third, plain);
        } else {
            const float lastHigh = bars > 0 ? high[bars - 1] : stream->formingHigh;
            const float lastLow = bars > 0 ? low[bars - 1] : stream->formingLow;
            const float lastThird = bars > 0 ? third[bars - 1] : stream->formingThird;
            if (bars > 0) {
                high[bars - 1] = stream->beforeHigh;
                low[bars - 1] = stream->beforeLow;
                third[bars - 1] = stream->beforeThird;
                AppendBars(engine, bars, high, low, third, plain);
            }
            engine->recordChanges = record;
            UpdateLastBar(engine, lastHigh, lastLow, lastThird, plain);
        }
    }
    engine->recordChanges = record;
    stream->bars = 0;
    stream->calls = 0;
    stream->formingUpdated = false;
    stream->lastUpdates = false;
}

}  // namespace strokeseg::analysis
