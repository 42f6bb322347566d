#include "history_segments.h"

#include <algorithm>
#include <cstddef>

#include "common/bits.h"
#include "common/series.h"
#include "common/simd.h"

namespace strokeseg::analysis {

namespace {

constexpr int32_t kRingMask = kStrokeRing - 1;

// What the step reads of a tail mark: whether the stroke reaches it.
uint32_t Reaches(const StrokeRecord& stroke, float mark) {
    const bool down = stroke.direction == StrokeDown;
    return static_cast<uint32_t>((down & (stroke.high >= mark)) | (!down & (stroke.low <= mark)));
}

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
    const StrokeRecord* lastStroke = nullptr;
    if (tailCount > 0 && lastStep >= h.nextStroke) {
        lastStroke = &RingStroke(h, lastStep);
        reads = Reaches(*lastStroke, tail[tailCount - 1].value);
        if (tailCount > 1) {
            reads |= Reaches(*lastStroke, tail[0].value) << 1;
            if (lastStep - 1 >= h.nextStroke) {
                reads |= Reaches(RingStroke(h, lastStep - 1), tail[0].value) << 2;
            }
        }
        lastBarRead = lastBarMark;
    }
    // Tested without a branch but the one on the outcome, which follows the
    // prices.
    const auto readTail = static_cast<uint32_t>(tailCount) << 3 | reads;
    const uint32_t differs =
        static_cast<uint32_t>(h.readGeneration ^ h.generation) | ((h.readTail ^ readTail) & ~1u);
    const bool sameButLastBar = differs == 0;
    const bool same = (differs | ((h.readTail ^ readTail) & MaskOf(!h.lastBarIrrelevant))) == 0;
    h.readGeneration = h.generation;
    h.readTail = readTail;
    h.lastBarIrrelevant = h.lastBarIrrelevant & sameButLastBar;
    HistorySegments::Watch& watch = h.watch;
    watch.marked = MaskOf(lastBarMark) & 0xffu;
    watch.watched = MaskOf(lastBarRead && !h.lastBarIrrelevant) & 0xffu;
    watch.decides = MaskOf((reads & 1u) != 0) & 0xffu;
    if (lastStroke != nullptr) {
        const uint32_t down = MaskOf(lastStroke->direction == StrokeDown);
        watch.flip = ~down & 0x80000000u;
        watch.level = SelectFloat(down, lastStroke->high, -lastStroke->low);
    }
    if (same) return;

    // The tail's strokes past the stable ones, where the steps find them.
    if (tailCount > 0 && stable > 0) {
        h.strokes[(stable - 1) & kRingMask] = StrokeBetween(h.lastStable, tail[0]);
    }
    if (tailCount > 1) h.strokes[stable & kRingMask] = StrokeBetween(tail[0], tail[1]);
    SegmentFractal lastfx = h.lastfx;
    // At most two steps of at most two extremes each.
    TailExtremes<4> extremes(static_cast<int32_t>(h.written.size()));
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
    // Mostly nothing changed.
    const bool changed = d < oldCount || d < newCount;
    if (changed) {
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
    }
    h.kept = kept;
    h.writtenLow = static_cast<int32_t>(h.written.size());
    // Mostly the other answer for bar t's mark gives the same extremes; then
    // its later turns need no evaluation.
    h.lastBarIrrelevant = sameButLastBar & !changed;
    watch.watched &= ~MaskOf(h.lastBarIrrelevant);
}

}  // namespace strokeseg::analysis
