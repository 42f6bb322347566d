#include "history_segments.h"

#include <algorithm>
#include <cstddef>

#include "common/bits.h"
#include "common/series.h"
#include "common/simd.h"
#include "engine.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace strokeseg::analysis {

namespace {

constexpr int32_t kRingMask = kStrokeRing - 1;

const StrokeRecord& RingStroke(const HistorySegments& segments, int32_t i) {
    return segments.strokes[i & kRingMask];
}

bool SameItem(const strokeseg_point& a, const strokeseg_point& b) {
    return a.bar == b.bar && a.kind == b.kind && BitsOf(a.value) == BitsOf(b.value);
}

// The extremes that the steps over the stable marks write, tracking how far
// they were cut back.
struct StableWritten {
    HistorySegments* segments;
    void Pop() {
        std::vector<strokeseg_point>& written = segments->written;
        written.pop_back();
        segments->writtenLow = std::min(segments->writtenLow, static_cast<int32_t>(written.size()));
    }
    void Push(const strokeseg_point& p) { segments->written.push_back(p); }
};

// The stable extremes as the tail's steps see them: the first kept ones,
// then their own. At most two steps of at most two extremes each.
struct TailExtremes {
    int32_t kept;
    int32_t count;
    strokeseg_point items[4];
    void Pop() {
        if (count > 0) {
            --count;
        } else {
            --kept;
        }
    }
    void Push(const strokeseg_point& p) {
        if (count < 4) items[count++] = p;
    }
};

}  // namespace

void AddStableMark(HistorySegments* segments, const Mark& mark) {
    const int32_t stable = segments->stable;
    if (stable > 0)
        segments->strokes[(stable - 1) & kRingMask] = StrokeBetween(segments->lastStable, mark);
    segments->lastStable = mark;
    segments->stable = stable + 1;
    ++segments->generation;
    StableWritten written{segments};
    segments->nextStroke = RunSegmentStrokeSteps(
        &segments->lastfx, segments->nextStroke, stable + 1,
        [segments](int32_t i) -> const StrokeRecord& { return RingStroke(*segments, i); },
        &written);
}

void EvaluateSegmentTail(HistorySegments* segments, int32_t t, const Mark* tail, int32_t tailCount,
                         std::vector<strokeseg_row>* rows) {
    HistorySegments& h = *segments;
    const int32_t stable = h.stable;
    const int32_t markCount = stable + tailCount;
    // The last stroke examined reads the last tail mark, and the one before
    // it where there are two; the stroke before it reads the first of two.
    const int32_t lastStep = markCount - 4;
    const bool lastBarMark = tailCount > 0 && tail[tailCount - 1].bar == t;
    uint32_t reads = 0;
    bool lastBarRead = false;
    if (tailCount > 0 && lastStep >= h.nextStroke) {
        const StrokeRecord& stroke = RingStroke(h, lastStep);
        reads = static_cast<uint32_t>(LastBarDecides(stroke, tail[tailCount - 1].value));
        if (tailCount > 1) {
            reads |= static_cast<uint32_t>(LastBarDecides(stroke, tail[0].value)) << 1;
            if (lastStep - 1 >= h.nextStroke) {
                reads |= static_cast<uint32_t>(
                             LastBarDecides(RingStroke(h, lastStep - 1), tail[0].value))
                         << 2;
            }
        }
        lastBarRead = lastBarMark;
        h.lastBarStroke = stroke;
    }
    const bool sameButLastBar = h.readGeneration == h.generation && h.readTailCount == tailCount &&
                                ((h.reads ^ reads) & ~1u) == 0;
    const bool same = sameButLastBar && (h.reads == reads || h.lastBarIrrelevant);
    h.readGeneration = h.generation;
    h.readTailCount = tailCount;
    h.reads = reads;
    h.lastBarMarked = lastBarMark;
    h.lastBarRead = lastBarRead;
    if (same) return;

    // The tail's strokes past the stable ones, where the steps find them.
    if (tailCount > 0 && stable > 0) {
        h.strokes[(stable - 1) & kRingMask] = StrokeBetween(h.lastStable, tail[0]);
    }
    if (tailCount > 1) h.strokes[stable & kRingMask] = StrokeBetween(tail[0], tail[1]);
    SegmentFractal lastfx = h.lastfx;
    TailExtremes extremes{static_cast<int32_t>(h.written.size()), 0, {}};
    RunSegmentStrokeSteps(
        &lastfx, h.nextStroke, markCount,
        [&h](int32_t i) -> const StrokeRecord& { return RingStroke(h, i); }, &extremes);

    // The items below all three counts are the same stable extremes as
    // before; from there on the lists are compared.
    const int32_t kept = extremes.kept;
    const int32_t newCount = kept + extremes.count;
    const auto oldCount = static_cast<int32_t>(h.published.size());
    auto newAt = [&](int32_t i) -> const strokeseg_point& {
        return i < kept ? h.written[static_cast<size_t>(i)] : extremes.items[i - kept];
    };
    int32_t d = std::min({h.kept, h.writtenLow, kept, oldCount});
    while (d < oldCount && d < newCount && SameItem(h.published[static_cast<size_t>(d)], newAt(d)))
        ++d;
    for (int32_t i = d; i < oldCount; ++i) {
        (*rows)[static_cast<size_t>(h.rowOf[static_cast<size_t>(i)])].disappearedAt = t;
    }
    h.published.resize(static_cast<size_t>(d));
    h.rowOf.resize(static_cast<size_t>(d));
    for (int32_t i = d; i < newCount; ++i) {
        const strokeseg_point& p = newAt(i);
        h.published.push_back(p);
        h.rowOf.push_back(static_cast<int32_t>(rows->size()));
        AddRow(rows, STROKESEG_SEGMENT, p.kind, p.bar, p.value, t, -1);
    }
    h.kept = kept;
    h.writtenLow = static_cast<int32_t>(h.written.size());
    // Mostly the other answer for bar t's mark gives the same extremes; then
    // its later turns need no evaluation.
    h.lastBarIrrelevant = sameButLastBar && d == oldCount && d == newCount;
}

namespace {

// Bit i of the result tells that bar i of the four turns: its mark came or
// went, or (where watched) the answer to "reaches it" did.
struct TailTurn {
    bool marked;
    bool watched;
    bool decides;
    bool down;
    float level;  // the stroke's high when down, else its low

    bool At(float value) const {
        const bool mark = IsMark(value);
        const bool reached = down ? level >= value : level <= value;
        return mark != marked || (mark && watched && reached != decides);
    }
};

#if defined(STROKESEG_HAS_SSE2)
// Four bars at a time from *at while four are left: true with the first
// that turns at *at, else false with *at where the fours end.
template <bool kDown>
bool ScanTurns(const TailTurn& turn, const float* third, int32_t* at, int32_t to) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 level = _mm_set1_ps(turn.level);
    const uint32_t marked = turn.marked ? 0xfu : 0u;
    const uint32_t watched = turn.watched ? 0xfu : 0u;
    const uint32_t decides = turn.decides ? 0xfu : 0u;
    int32_t t = *at;
    for (; t + 4 <= to; t += 4) {
        const __m128 v = _mm_loadu_ps(third + t);
        const auto mark = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(v, zero)));
        const auto reached = static_cast<uint32_t>(
            _mm_movemask_ps(kDown ? _mm_cmple_ps(v, level) : _mm_cmpge_ps(v, level)));
        const uint32_t turns = (mark ^ marked) | (mark & watched & (reached ^ decides));
        if (turns != 0) {
            *at = t + LowestSetBit(turns);
            return true;
        }
    }
    *at = t;
    return false;
}
#endif

}  // namespace

int32_t FirstTailTurn(const HistorySegments& segments, const float* third, int32_t from,
                      int32_t to) {
    const StrokeRecord& stroke = segments.lastBarStroke;
    const bool down = stroke.direction == StrokeDown;
    const TailTurn turn{segments.lastBarMarked, segments.lastBarRead && !segments.lastBarIrrelevant,
                        (segments.reads & 1u) != 0, down, down ? stroke.high : stroke.low};
    int32_t t = from;
#if defined(STROKESEG_HAS_SSE2)
    if (down ? ScanTurns<true>(turn, third, &t, to) : ScanTurns<false>(turn, third, &t, to)) {
        return t;
    }
#endif
    for (; t < to; ++t) {
        if (turn.At(third[t])) return t;
    }
    return to;
}

}  // namespace strokeseg::analysis
