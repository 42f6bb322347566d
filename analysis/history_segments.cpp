#include "history_segments.h"

#include <algorithm>
#include <cstddef>

#include "common/bits.h"
#include "common/series.h"
#include "common/simd.h"

namespace strokeseg::analysis {

void EvaluateSegmentTail(HistorySegments* segments, int32_t t, const Mark* tail, int32_t tailCount,
                         std::vector<strokeseg_row>* rows) {
    HistorySegments& h = *segments;
    const int32_t stable = h.steps.stable.marks;
    const int32_t markCount = stable + tailCount;
    // The last stroke examined reads the last tail mark, and the one before
    // it where there are two; the stroke before it reads the first of two.
    const int32_t lastStep = markCount - 4;
    const bool lastBarMark = tailCount > 0 && tail[tailCount - 1].bar == t;
    uint32_t reads = 0;
    bool lastBarRead = false;
    const StrokeRecord* lastStroke = nullptr;
    if (tailCount > 0 && lastStep >= h.steps.nextStroke) {
        if (h.readsTaken) {
            // Where the steps run one stroke behind the stable marks, from
            // the strokes' reaches taken as the last stable mark came.
            const HistorySegments::Reach* r = h.reachers[tailCount];
            auto reaches = [&](const HistorySegments::Reach& by, float v) {
                return static_cast<uint32_t>(FloatOf(BitsOf(v) ^ by.flip) <= by.level);
            };
            const float first = tail[0].value;
            reads = (reaches(r[0], tail[tailCount - 1].value) | reaches(r[0], first) << 1 |
                     reaches(r[1], first) << 2) &
                    h.readsThatCount[tailCount];
            lastBarRead = lastBarMark && (h.readsThatCount[tailCount] & 1u) != 0;
            HistorySegments::Watch& w = h.watch;
            w.flip = r[0].flip;
            w.level = r[0].level;
        } else {
            lastStroke = &h.steps.stable(lastStep);
            reads = StrokeReaches(*lastStroke, tail[tailCount - 1].value);
            if (tailCount > 1) {
                reads |= StrokeReaches(*lastStroke, tail[0].value) << 1;
                if (lastStep - 1 >= h.steps.nextStroke) {
                    reads |= StrokeReaches(h.steps.stable(lastStep - 1), tail[0].value) << 2;
                }
            }
            lastBarRead = lastBarMark;
        }
    }
    // Tested without a branch but the one on the outcome, which follows the
    // prices.
    const auto readTail = static_cast<uint32_t>(tailCount) << 3 | reads;
    const uint32_t differs =
        static_cast<uint32_t>(h.readGeneration ^ stable) | ((h.readTail ^ readTail) & ~1u);
    const bool sameButLastBar = differs == 0;
    const bool same = (differs | ((h.readTail ^ readTail) & MaskOf(!h.lastBarIrrelevant))) == 0;
    h.readGeneration = stable;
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

    // At most two steps of at most two extremes each, none where no answer
    // counts: then no stroke examined is a candidate.
    TailExtremes<4> extremes(static_cast<int32_t>(h.steps.written.size()));
    if (h.readsThatCount[tailCount] != 0) {
        // The tail's strokes past the stable ones, where the steps find them.
        h.steps.stable.PutTail(tail, tailCount);
        SegmentFractal lastfx = h.steps.lastfx;
        RunSegmentStrokeSteps(&lastfx, h.steps.nextStroke, markCount, h.steps.stable, &extremes);
    }

    // The items below all three counts are the same stable extremes as
    // before; from there on the lists are compared.
    const int32_t kept = extremes.kept;
    const int32_t newCount = kept + extremes.count;
    const auto oldCount = static_cast<int32_t>(h.published.size());
    auto newAt = [&](int32_t i) -> const strokeseg_point& {
        return i < kept ? h.steps.written[static_cast<size_t>(i)] : extremes.items[i - kept];
    };
    int32_t d = std::min({h.kept, h.steps.writtenLow, kept, oldCount});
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
    h.steps.writtenLow = static_cast<int32_t>(h.steps.written.size());
    // Mostly the other answer for bar t's mark gives the same extremes; then
    // its later turns need no evaluation.
    h.lastBarIrrelevant = sameButLastBar & !changed;
    watch.watched &= ~MaskOf(h.lastBarIrrelevant);
}

}  // namespace strokeseg::analysis
