#include "segments/segments.h"

namespace strokeseg {

// A down stroke may begin a segment top, an up stroke a segment bottom. The
// candidate must reach at least as far as the strokes two before and two
// after it (non-strict).
static bool IsCandidate(const StrokeRecord* t, int32_t s, FractalKind kind) {
    const StrokeRecord& stroke = t[s];
    if (kind == FractalTop) return stroke.high >= t[s - 2].high && stroke.high >= t[s + 2].high;
    return stroke.low <= t[s - 2].low && stroke.low <= t[s + 2].low;
}

// An extreme is written at once when the stroke three before overlaps the
// candidate stroke; otherwise it is held back until the next opposite extreme.
static bool Overlaps(const StrokeRecord* t, int32_t s, FractalKind kind) {
    const StrokeRecord& stroke = t[s];
    if (kind == FractalTop) return t[s - 3].high >= stroke.low;
    return stroke.high >= t[s - 3].low;
}

void MarkSegmentEndpoints(const StrokeRecord* strokes, int32_t markCount, float* out) noexcept {
    SegmentFractal lastfx{0, 0.0f, false, FractalNone};

    // An extreme needs three marks on each side.
    for (int32_t s = 3; s <= markCount - 4; ++s) {
        const StrokeRecord& stroke = strokes[s];
        const FractalKind kind = stroke.direction == StrokeDown ? FractalTop : FractalBottom;
        if (!IsCandidate(strokes, s, kind)) continue;
        const float value = kind == FractalTop ? stroke.high : stroke.low;

        if (kind == lastfx.kind) {
            // Only a strictly more extreme candidate replaces the last one.
            const bool further = kind == FractalTop ? value > lastfx.value : value < lastfx.value;
            if (!further) continue;
            out[lastfx.bar] = 0.0f;
        } else if (lastfx.pending) {
            // The opposite extreme confirms the one held back.
            out[lastfx.bar] = lastfx.value;
            lastfx.pending = false;
        }

        lastfx.bar = stroke.startBar;
        lastfx.value = value;
        lastfx.kind = kind;
        lastfx.pending = !Overlaps(strokes, s, kind);
        if (!lastfx.pending) out[stroke.startBar] = value;
    }
    // An extreme still held back here is dropped.
}

}  // namespace strokeseg
