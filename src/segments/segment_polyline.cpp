#include "segments/segment_polyline.h"

#include "common/block_mask.h"
#include "common/select.h"
#include "common/series.h"
#include "common/simd.h"
#include "segments/segment_kernels.h"
#include "segments/segment_line.h"
#include "segments/segment_reach.h"
#include "segments/segment_step.h"
#include "segments/stroke_scan.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace strokeseg {

namespace {

// Extremes found but not yet drawn; a small fixed buffer (an extreme comes
// every tens of bars, so drawing often costs nothing to speak of). Only the
// last extreme written can still be taken back (a further one of the same
// kind replaces it), so when a new one comes, all the held ones are final:
// a full buffer is drawn then, before the new one is added.
constexpr int32_t kHeldExtremes = 16;

struct Polyline {
    float* out;
    int32_t drawnTo;  // bars before drawnTo hold their final values
    SegmentExtreme held[kHeldExtremes];
    int32_t count;
};

// Draws out up to and including held extreme `upTo`: zeros before the
// first extreme of the series, the lines between extremes after it.
template <class Loops>
void DrawUpTo(Polyline* line, int32_t upTo) {
    float* out = line->out;
    if (line->drawnTo == 0) {
        ClearSeries(line->held[0].bar, out);
        out[line->held[0].bar] = line->held[0].value;
        line->drawnTo = line->held[0].bar + 1;
    }
    Loops::DrawLines(out, line->held, upTo);
    line->drawnTo = line->held[upTo].bar + 1;
    // The drawn extreme stays as the left end of the next line.
    for (int32_t j = upTo; j < line->count; ++j) line->held[j - upTo] = line->held[j];
    line->count -= upTo;
}

template <class Loops>
void Append(Polyline* line, int32_t bar, float value) {
    if (line->count == kHeldExtremes) DrawUpTo<Loops>(line, kHeldExtremes - 1);
    line->held[line->count++] = SegmentExtreme{bar, value};
}

// A written extreme replaced by a further one: it is the last one written.
void TakeBack(Polyline* line, int32_t bar) {
    if (line->count > 0 && line->held[line->count - 1].bar == bar) --line->count;
}

// The marks are taken a chunk of bars at a time, and each stage of the rules
// runs over the chunk in a loop of its own, with no branch per bar or per
// stroke that follows the prices: the marks are packed into a list, the
// strokes between them built, the strokes tested as candidates four at a
// time, and the step run over the candidates alone.
constexpr int32_t kChunkBars = 512;

// The step for stroke s reads strokes s - 3 to s + 2: the last five strokes
// of a chunk wait for the next one.
constexpr int32_t kCarriedStrokes = 5;

#if defined(STROKESEG_HAS_SSE2)
// For each mask of four bars, the places of its marks, first to last.
alignas(16) constexpr int32_t kMarkPlaces[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
    {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
    {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
constexpr int32_t kMarksIn[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
#endif

#if defined(STROKESEG_HAS_SSE2)
// Writes first plus the places of the marks in mask (four bars) at found[n]
// and returns the new count.
inline int32_t PackFour(int32_t* found, int32_t n, int32_t first, int mask) {
    const __m128i places = _mm_load_si128(reinterpret_cast<const __m128i*>(kMarkPlaces[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(found + n),
                     _mm_add_epi32(places, _mm_set1_epi32(first)));
    return n + kMarksIn[mask];
}
#endif

// The loops four wide, each as segment_kernels.h tells its eight-wide twin.
int32_t PackMarks(const float* marks, int32_t first, int32_t count, int32_t* found) {
    int32_t n = 0;
    int32_t i = 0;
#if defined(STROKESEG_HAS_SSE2)
    // Ordered: NaN is no mark. A block of 32 bars without a mark is rare
    // where the prices move and the rule on a flat stretch: such blocks
    // skip the stores.
    const __m128 zero = _mm_setzero_ps();
    for (; i + kBarBlock <= count; i += kBarBlock) {
        const float* block = marks + first + i;
        __m128 any = _mm_setzero_ps();
        for (int32_t q = 0; q < kBarBlock; q += 4) {
            any = _mm_or_ps(any, _mm_cmpgt_ps(_mm_loadu_ps(block + q), zero));
        }
        if (_mm_movemask_ps(any) == 0) continue;
        for (int32_t q = 0; q < kBarBlock; q += 4) {
            n = PackFour(found, n, first + i + q,
                         _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(block + q), zero)));
        }
    }
    for (; i + 4 <= count; i += 4) {
        n = PackFour(found, n, first + i,
                     _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(marks + first + i), zero)));
    }
#endif
    for (; i < count; ++i) {
        found[n] = first + i;
        n += static_cast<int32_t>(IsMark(marks[first + i]));
    }
    return n;
}

// Room past the last stroke for the candidate tests, which read up to eight
// strokes beyond the last one they test.
constexpr int32_t kStrokeSlack = 8;
constexpr int32_t kStrokeRoom = kCarriedStrokes + kChunkBars + kStrokeSlack;

// The strokes kept, a field to an array: stroke i runs from mark i to mark
// i + 1.
struct KeptStrokes {
    int32_t markBar[kStrokeRoom + 1];
    float low[kStrokeRoom];
    float high[kStrokeRoom];
    uint32_t down[kStrokeRoom];  // all ones for a down stroke
};

inline StrokeRecord StrokeAt(const KeptStrokes& kept, int32_t i) {
    return StrokeRecord{kept.low[i], kept.high[i], SelectInt(kept.down[i], StrokeDown, StrokeUp),
                        kept.markBar[i], kept.markBar[i + 1]};
}

// Stroke i without its bars, which the candidate test does not read.
inline StrokeRecord ReachOf(const float* high, const float* low, const uint32_t* down, int32_t i) {
    return StrokeRecord{low[i], high[i], SelectInt(down[i], StrokeDown, StrokeUp), 0, 0};
}

int32_t FindCandidates(const float* high, const float* low, const uint32_t* down, int32_t from,
                       int32_t to, int32_t* candidates) {
    int32_t n = 0;
    int32_t s = from;
#if defined(STROKESEG_HAS_SSE2)
    for (; s + 4 <= to; s += 4) {
        n = PackFour(candidates, n, s, static_cast<int>(SegmentCandidateBits4(high, low, down, s)));
    }
#endif
    for (; s < to; ++s) {
        candidates[n] = s;
        n += static_cast<int32_t>(SegmentCandidateBit(ReachOf(high, low, down, s - 2),
                                                      ReachOf(high, low, down, s),
                                                      ReachOf(high, low, down, s + 2)));
    }
    return n;
}

void KeepStrokes(const float* marks, int32_t openBar, const int32_t* bars, int32_t count,
                 float* low, float* high, uint32_t* down) {
    float a = marks[openBar];
    for (int32_t i = 0; i < count; ++i) {
        const float b = marks[bars[i]];
        const StrokeRecord stroke = StrokeBetween(0, a, 0, b);
        low[i] = stroke.low;
        high[i] = stroke.high;
        down[i] = MaskOf(stroke.direction == StrokeDown);
        a = b;
    }
}

void DrawLines(float* out, const SegmentExtreme* extremes, int32_t last) {
    for (int32_t i = 0; i < last; ++i) {
        const SegmentExtreme& a = extremes[i];
        const SegmentExtreme& b = extremes[i + 1];
        FillSpan(out, a.bar, a.value, b.bar, b.value);
        out[b.bar] = b.value;
    }
}

// The loops for WritePolyline to call directly: four wide, above, and eight
// wide, in their own translation unit.
struct FourWide {
    static constexpr auto PackMarks = &strokeseg::PackMarks;
    static constexpr auto KeepStrokes = &strokeseg::KeepStrokes;
    static constexpr auto FindCandidates = &strokeseg::FindCandidates;
    static constexpr auto DrawLines = &strokeseg::DrawLines;
};

#if defined(STROKESEG_X86)
struct EightWide {
    static constexpr auto PackMarks = &PackMarksAvx2;
    static constexpr auto KeepStrokes = &KeepStrokesAvx2;
    static constexpr auto FindCandidates = &FindCandidatesAvx2;
    static constexpr auto DrawLines = &DrawLinesAvx2;
};
#endif

template <class Loops>
void WritePolyline(int32_t dataLen, const float* marks, float* out) {
    Polyline line;
    line.out = out;
    line.drawnTo = 0;
    line.count = 0;
    SegmentFractal lastfx = StartSegmentFractal();

    int32_t found[kChunkBars + 7];
    // The strokes not yet examined and the three before the first of them,
    // with the mark that ends the last one (the open mark, which starts no
    // stroke yet); next is the place of the next stroke to examine.
    KeptStrokes kept;
    int32_t strokeCount = 0;
    int32_t next = 3;
    int32_t candidates[kStrokeRoom];
    bool opened = false;
    for (int32_t first = 0; first < dataLen; first += kChunkBars) {
        const int32_t count = dataLen - first < kChunkBars ? dataLen - first : kChunkBars;
        const int32_t marksFound = Loops::PackMarks(marks, first, count, found);
        int32_t j = 0;
        if (!opened && marksFound > 0) {
            kept.markBar[0] = found[0];
            opened = true;
            j = 1;
        }
        // The open mark is read only where a stroke ends: before the first
        // mark there is none.
        if (j < marksFound) {
            Loops::KeepStrokes(marks, kept.markBar[strokeCount], found + j, marksFound - j,
                               kept.low + strokeCount, kept.high + strokeCount,
                               kept.down + strokeCount);
        }
        for (; j < marksFound; ++j) kept.markBar[++strokeCount] = found[j];
        // The candidate tests read past the last stroke.
        for (int32_t i = strokeCount; i < strokeCount + kStrokeSlack; ++i) {
            kept.low[i] = 0.0f;
            kept.high[i] = 0.0f;
            kept.down[i] = 0;
        }

        // The strokes with three marks after them (two complete strokes),
        // as MarkSegmentEndpoints examines them.
        const int32_t candidateCount = Loops::FindCandidates(kept.high, kept.low, kept.down, next,
                                                             strokeCount - 2, candidates);
        for (int32_t c = 0; c < candidateCount; ++c) {
            const int32_t s = candidates[c];
            // The step's outcome is followed here rather than through
            // ExamineSegmentStroke: in the 32-bit DLL the shared driver kept
            // the polyline in memory and measured 4 to 10% slower.
            const SegmentStep step =
                StepSegmentStroke(&lastfx, StrokeAt(kept, s - 3), StrokeAt(kept, s - 2),
                                  StrokeAt(kept, s), StrokeAt(kept, s + 2));
            if (!step.accepted) continue;
            if (step.clearedBar >= 0) TakeBack(&line, step.clearedBar);
            if (step.confirmedBar >= 0)
                Append<Loops>(&line, step.confirmedBar, step.confirmedValue);
            if (!lastfx.pending) Append<Loops>(&line, lastfx.bar, lastfx.value);
        }
        next = strokeCount - 2 > next ? strokeCount - 2 : next;

        // Keep the strokes from three before the next one, and the open mark.
        const int32_t dropped = next - 3;
        for (int32_t i = dropped; i < strokeCount; ++i) {
            kept.low[i - dropped] = kept.low[i];
            kept.high[i - dropped] = kept.high[i];
            kept.down[i - dropped] = kept.down[i];
        }
        for (int32_t i = dropped; i <= strokeCount; ++i)
            kept.markBar[i - dropped] = kept.markBar[i];
        strokeCount -= dropped;
        next -= dropped;
    }
    // An extreme still held back here is dropped.
    if (line.count > 0) DrawUpTo<Loops>(&line, line.count - 1);
    ClearSeries(dataLen - line.drawnTo, out + line.drawnTo);
}

}  // namespace

// Eight wide for the paths of eight lanes or more, where the processor has
// AVX2 (a path that function 1 runs here has it), else four wide.
void WriteSegmentPolylineOn(StrokePath path, int32_t dataLen, const float* marks,
                            float* out) noexcept {
#if defined(STROKESEG_X86)
    if (LanesOf(RunnableStrokePath(path)) >= 8) {
        WritePolyline<EightWide>(dataLen, marks, out);
        return;
    }
#else
    static_cast<void>(path);
#endif
    WritePolyline<FourWide>(dataLen, marks, out);
}

}  // namespace strokeseg
