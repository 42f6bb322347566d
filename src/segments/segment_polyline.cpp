#include "segments/segment_polyline.h"

#include "common/series.h"
#include "segments/segment_line.h"
#include "segments/segment_step.h"
#include "segments/stroke_scan.h"

namespace strokeseg {

namespace {

struct Extreme {
    int32_t bar;
    float value;
};

// Extremes found but not yet drawn; a small fixed buffer (an extreme comes
// every tens of bars, so drawing often costs nothing to speak of). Only the
// last extreme written can still be taken back (a further one of the same
// kind replaces it), so when a new one comes, all the held ones are final:
// a full buffer is drawn then, before the new one is added.
constexpr int32_t kHeldExtremes = 16;

// The strokes kept: a power of two above the six that a step reads, so
// that a stroke's place is its number masked.
constexpr uint32_t kStrokeRing = 8;

inline uint32_t RingPlace(int32_t stroke) {
    return static_cast<uint32_t>(stroke) & (kStrokeRing - 1);
}

struct Polyline {
    float* out;
    int32_t drawnTo;  // bars before drawnTo hold their final values
    Extreme held[kHeldExtremes];
    int32_t count;
};

// Draws out up to and including held extreme `upTo`: zeros before the
// first extreme of the series, the lines between extremes after it.
void DrawUpTo(Polyline* line, int32_t upTo) {
    float* out = line->out;
    int32_t i = 0;
    if (line->drawnTo == 0) {
        ClearSeries(line->held[0].bar, out);
        out[line->held[0].bar] = line->held[0].value;
        line->drawnTo = line->held[0].bar + 1;
    }
    for (; i < upTo; ++i) {
        const Extreme& a = line->held[i];
        const Extreme& b = line->held[i + 1];
        FillSpan(out, a.bar, a.value, b.bar, b.value);
        out[b.bar] = b.value;
    }
    line->drawnTo = line->held[upTo].bar + 1;
    // The drawn extreme stays as the left end of the next line.
    for (int32_t j = upTo; j < line->count; ++j) line->held[j - upTo] = line->held[j];
    line->count -= upTo;
}

void Append(Polyline* line, int32_t bar, float value) {
    if (line->count == kHeldExtremes) DrawUpTo(line, kHeldExtremes - 1);
    line->held[line->count++] = Extreme{bar, value};
}

// A written extreme replaced by a further one: it is the last one written.
void TakeBack(Polyline* line, int32_t bar) {
    if (line->count > 0 && line->held[line->count - 1].bar == bar) --line->count;
}

}  // namespace

void WriteSegmentPolyline(int32_t dataLen, const float* marks, float* out) noexcept {
    Polyline line;
    line.out = out;
    line.drawnTo = 0;
    line.count = 0;
    SegmentFractal lastfx = StartSegmentFractal();
    // The strokes as the marks complete them, the last kStrokeRing of them:
    // the step for stroke s reads strokes s - 3 to s + 2, and runs as soon as
    // the mark that ends stroke s + 2 is found (MarkSegmentEndpoints runs it
    // for every stroke with three marks after it, the same strokes).
    StrokeRecord ring[kStrokeRing];
    int32_t markCount = 0;
    int32_t openBar = 0;
    float openValue = 0.0f;
    ForEachMark(dataLen, marks, [&](int32_t k, float b) {
        if (markCount > 0) {
            ring[RingPlace(markCount - 1)] = StrokeBetween(openBar, openValue, k, b);
        }
        openBar = k;
        openValue = b;
        const int32_t s = markCount - 3;
        ++markCount;
        if (s < 3) return;
        // The step's outcome is followed here rather than through
        // ExamineSegmentStroke: in the 32-bit DLL the shared driver kept the
        // polyline in memory and measured 4 to 10% slower.
        const SegmentStep step =
            StepSegmentStroke(&lastfx, ring[RingPlace(s - 3)], ring[RingPlace(s - 2)],
                              ring[RingPlace(s)], ring[RingPlace(s + 2)]);
        if (!step.accepted) return;
        if (step.clearedBar >= 0) TakeBack(&line, step.clearedBar);
        if (step.confirmedBar >= 0) Append(&line, step.confirmedBar, step.confirmedValue);
        if (!lastfx.pending) Append(&line, lastfx.bar, lastfx.value);
    });
    // An extreme still held back here is dropped.
    if (line.count > 0) DrawUpTo(&line, line.count - 1);
    ClearSeries(dataLen - line.drawnTo, out + line.drawnTo);
}

}  // namespace strokeseg
