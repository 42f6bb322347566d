// The segment extremes of every prefix result, for the as-of history.
//
// The result at bar t is the segment step over the stable marks (those of
// the endpoints made final, and bar 0's) and then over at most two more:
// the last endpoint's and bar t's, the tail. The step examines a stroke once
// three marks follow it, so with the tail only the last one or two strokes
// before the tail are examined, and they read of the tail marks only
// whether the stroke reaches them: the extremes are those of the stable
// marks, the number of tail marks and at most three such answers, whatever
// the tail's bars and values are otherwise. The same answers give the same
// extremes, so most evaluations end after those tests; an answer for a
// stroke that the stable marks already keep from being a candidate does not
// count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/bits.h"
#include "common/select.h"
#include "common/series.h"
#include "common/simd.h"
#include "item_identity.h"
#include "segment_chain.h"
#include "segments/segment_reach.h"
#include "strokeseg/analysis.h"
#include "tail_inputs.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace strokeseg::analysis {

// The strokes between the last stable marks: the steps read at most the
// seven before the tail and the two into it.
constexpr int32_t kStrokeRing = 8;

struct HistorySegments {
    // The step over the stable marks (their count tells which evaluation
    // saw which; writtenLow: since the last evaluation).
    StableSteps<kStrokeRing> steps;

    // The extremes of the last evaluation's result, written[0..kept) and
    // then the tail's, with the row each of them opened.
    std::vector<strokeseg_point> published;
    std::vector<int32_t> rowOf;
    int32_t kept = 0;
    // Room for those that an evaluation compares with the new ones.
    std::vector<strokeseg_point> leaving;
    std::vector<int32_t> leavingRows;

    // What the last evaluation read: the stable marks (by their count), and
    // of the tail its marks and the answers.
    TailInputs<0> read{};
    // By the number of tail marks, since the last stable mark: a mask of the
    // answers that can matter (a stroke that falls short of the stroke two
    // before it, or of the last stable mark, is no candidate whatever it
    // reaches), and how the strokes that give them reach (the last stroke
    // examined, then the one before it); both taken as the last stable mark
    // came, where the steps run one stroke behind the stable marks.
    uint32_t answersThatMatter[3] = {7u, 7u, 7u};
    bool reachesPrecomputed = false;
    StrokeReach tailReaches[3][2]{};
    // Whether no stroke the last evaluation's steps examine was a candidate.
    bool tailQuiet = false;
    // What the bars up to the next endpoint are watched for (masks of eight
    // lanes): bar t's mark came (marked 0) or went (marked all ones) or,
    // where watched, the answer "the stroke reaches it" (by reach) differs
    // from decides.
    struct Watch {
        uint32_t marked;
        uint32_t watched;
        uint32_t decides;
        StrokeReach reach;
    } watch{0, 0, 0, StrokeReach{0, 0.0f}};
};

// A mark made stable.
inline void AddStableMark(HistorySegments* segments, const Mark& mark) {
    StableSteps<kStrokeRing>& steps = segments->steps;
    if (segments->reachesPrecomputed && segments->answersThatMatter[1] == 0) {
        // The stroke the step examines now, the one before the last, reaches
        // short of the stroke two before it or of the last stable mark: it is
        // no candidate, and the step does nothing.
        steps.stable.Add(mark);
        ++steps.nextStroke;
    } else {
        steps.Add(mark);
    }
    const StrokeRing<kStrokeRing>& ring = steps.stable;
    const int32_t stable = ring.marks;
    // Where the steps run one stroke behind the stable marks, the tail's
    // last stroke examined is stable - 2 with two tail marks and stable - 3
    // with one, the stroke before it stable - 3.
    segments->reachesPrecomputed = steps.nextStroke == stable - 3;
    if (!segments->reachesPrecomputed) {
        for (uint32_t& answers : segments->answersThatMatter) answers = 7u;
        return;
    }
    const StrokeReach last = ReachOf(ring(stable - 2));
    const StrokeReach before = ReachOf(ring(stable - 3));
    segments->tailReaches[1][0] = before;
    segments->tailReaches[2][0] = last;
    segments->tailReaches[2][1] = before;
    AnswersThatMatter(ring, &segments->answersThatMatter[1], &segments->answersThatMatter[2]);
}

// A row put in place field by field: one built aside and copied whole would
// stall on reading back what was just written.
inline void AddRow(std::vector<strokeseg_row>* rows, int32_t level, int32_t kind, int32_t bar,
                   float value, int32_t appearedAt, int32_t disappearedAt) {
    strokeseg_row& row = rows->emplace_back();
    row.level = level;
    row.kind = kind;
    row.bar = bar;
    row.value = value;
    row.appearedAt = appearedAt;
    row.disappearedAt = disappearedAt;
}

// The first of the extremes that the last evaluation's result held, from
// `from` on, that is not newAt(i) of the newCount now; the end of the
// shorter list where all are.
template <typename NewAt>
int32_t FirstChangedExtreme(const HistorySegments& segments, int32_t from, int32_t newCount,
                            const NewAt& newAt) {
    const auto oldCount = static_cast<int32_t>(segments.published.size());
    int32_t d = from;
    while (d < oldCount && d < newCount &&
           SameItem(segments.published[static_cast<size_t>(d)], newAt(d))) {
        ++d;
    }
    return d;
}

// The rows of the extremes from d on, which the last evaluation's result
// and the newCount now (newAt(i)) do not hold at the same places: those
// that left it are closed at t, those that entered get rows opened at t,
// and an extreme that both hold keeps its row.
template <typename NewAt>
void FollowExtremes(HistorySegments* segments, int32_t t, int32_t d, int32_t newCount,
                    const NewAt& newAt, std::vector<strokeseg_row>* rows) {
    HistorySegments& h = *segments;
    const auto oldCount = static_cast<int32_t>(h.published.size());
    auto close = [&](int32_t row) { (*rows)[static_cast<size_t>(row)].disappearedAt = t; };
    // Called for the new items from d on, in list order.
    auto open = [&](int32_t j) {
        const strokeseg_point& p = newAt(j);
        h.published.push_back(p);
        h.rowOf.push_back(static_cast<int32_t>(rows->size()));
        AddRow(rows, STROKESEG_SEGMENT, p.kind, p.bar, p.value, t, -1);
    };
    if (d == oldCount || d == newCount) {
        // Mostly one of the lists ends at d, and nothing stays.
        for (int32_t i = d; i < oldCount; ++i) close(h.rowOf[static_cast<size_t>(i)]);
        h.published.resize(static_cast<size_t>(d));
        h.rowOf.resize(static_cast<size_t>(d));
        for (int32_t j = d; j < newCount; ++j) open(j);
        return;
    }
    // The old items and their rows from d on, aside, as the new ones take
    // their places.
    h.leaving.assign(h.published.begin() + d, h.published.end());
    h.leavingRows.assign(h.rowOf.begin() + d, h.rowOf.end());
    h.published.resize(static_cast<size_t>(d));
    h.rowOf.resize(static_cast<size_t>(d));
    auto oldAt = [&](int32_t i) -> const strokeseg_point& {
        return h.leaving[static_cast<size_t>(i - d)];
    };
    auto keep = [&](int32_t i, int32_t) {
        h.published.push_back(h.leaving[static_cast<size_t>(i - d)]);
        h.rowOf.push_back(h.leavingRows[static_cast<size_t>(i - d)]);
    };
    auto change = [&](int32_t oldBegin, int32_t oldEnd, int32_t newBegin, int32_t newEnd) {
        for (int32_t i = oldBegin; i < oldEnd; ++i)
            close(h.leavingRows[static_cast<size_t>(i - d)]);
        for (int32_t j = newBegin; j < newEnd; ++j) open(j);
    };
    MatchByIdentity<PointIdentity>(d, oldCount, oldAt, newCount, newAt, keep, change);
}

// After an evaluation whose extremes are written[0..kept) and then the
// tail's: the next compares from where either list changed since. Where the
// other answer for bar t's mark gave the same extremes, its later turns need
// no evaluation.
inline void SettleEvaluation(HistorySegments* segments, int32_t kept, bool changed) {
    segments->kept = kept;
    segments->steps.writtenLow = static_cast<int32_t>(segments->steps.written.size());
    SettleTail(&segments->read, changed);
    segments->watch.watched &= ~MaskOf(segments->read.lastBarIrrelevant);
}

// Evaluating the result at bar t, whose tail marks are the tailCount (0 to
// 2) given (bar t's last where it is one), reads of the tail what the step
// reads of it: whether its extremes may differ from the last evaluation's
// (true) or are the same (false). Mostly they are, and that is told here,
// where the caller's marks need not go through memory.
inline bool ReadSegmentTail(HistorySegments* segments, int32_t t, const Mark* tail,
                            int32_t tailCount) {
    HistorySegments& h = *segments;
    HistorySegments::Watch& watch = h.watch;
    const int32_t stable = h.steps.stable.marks;
    const int32_t markCount = stable + tailCount;
    // The last stroke examined reads the last tail mark, and the one before
    // it where there are two; the stroke before it reads the first of two.
    const int32_t lastStep = markCount - 4;
    const bool lastBarMark = tailCount > 0 && tail[tailCount - 1].bar == t;
    uint32_t reads = 0;
    bool lastBarRead = false;
    const StrokeRecord* lastStroke = nullptr;
    // Whether no stroke that the tail's steps examine is a candidate: then
    // they write nothing.
    bool tailQuiet = true;
    if (tailCount > 0 && lastStep >= h.steps.nextStroke) {
        if (h.reachesPrecomputed) {
            // Where the steps run one stroke behind the stable marks, from
            // the strokes' reaches taken as the last stable mark came.
            const StrokeReach* r = h.tailReaches[tailCount];
            const float first = tail[0].value;
            reads = (Reaches(r[0], tail[tailCount - 1].value) | Reaches(r[0], first) << 1 |
                     Reaches(r[1], first) << 2) &
                    h.answersThatMatter[tailCount];
            lastBarRead = lastBarMark && (h.answersThatMatter[tailCount] & 1u) != 0;
            tailQuiet = (kTailsWithoutCandidate >> (static_cast<uint32_t>(tailCount) << 3 | reads) &
                         1u) != 0;
            watch.reach = r[0];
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
            tailQuiet = false;  // not told by these reads
        }
    }
    const bool same =
        ReadsSameTail(&h.read, stable, TailRead(tailCount, lastBarMark, reads), tail, 0);
    watch.marked = MaskOf(lastBarMark) & 0xffu;
    watch.watched = MaskOf(lastBarRead && !h.read.lastBarIrrelevant) & 0xffu;
    watch.decides = MaskOf((reads & 1u) != 0) & 0xffu;
    if (lastStroke != nullptr) watch.reach = ReachOf(*lastStroke);
    h.tailQuiet = tailQuiet;
    if (same) return false;
    // The extremes are then the stable ones: where the last result held
    // the same, nothing changed. Those below both counts are the same.
    const std::vector<strokeseg_point>& written = h.steps.written;
    const auto count = static_cast<int32_t>(written.size());
    auto writtenAt = [&](int32_t i) -> const strokeseg_point& {
        return written[static_cast<size_t>(i)];
    };
    if (tailQuiet && static_cast<int32_t>(h.published.size()) == count &&
        FirstChangedExtreme(h, std::min(h.kept, h.steps.writtenLow), count, writtenAt) == count) {
        SettleEvaluation(&h, count, false);
        return false;
    }
    return true;
}

// Where they may differ, the extremes of that result: the rows of those that
// left it are closed at t, those that entered get rows opened at t. Returns
// the first extreme that changed, or -1 where none did.
int32_t RepublishSegmentTail(HistorySegments* segments, int32_t t, const Mark* tail,
                             int32_t tailCount, std::vector<strokeseg_row>* rows);

// The first bar t from `from` to `to` - 1 at which, when nothing but bar t
// changes over those bars, the extremes may differ from the last
// evaluation's (to where there is none): bar t's mark comes or goes, or what
// the step reads of it turns. third holds bars values; four are read at a
// time, past `to` where there are.
inline int32_t FirstTailTurn(const HistorySegments& segments, const float* third, int32_t from,
                             int32_t to, int32_t bars) {
    const HistorySegments::Watch& w = segments.watch;
    int32_t t = from;
#if defined(STROKESEG_HAS_SSE2)
    // Eight bars a step: most stretches end within them, so the loop is
    // mostly left after one step. A first turn at or past `to` means none
    // before it.
    const __m128 bound = _mm_set1_ps(w.reach.bound);
    const __m128 flip = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(w.reach.flip)));
    auto marks = [](__m128 v) {
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(v, _mm_setzero_ps())));
    };
    auto reached = [&](__m128 v) {
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmple_ps(_mm_xor_ps(v, flip), bound)));
    };
    for (; t < to && t + 8 <= bars; t += 8) {
        const __m128 low = _mm_loadu_ps(third + t);
        const __m128 high = _mm_loadu_ps(third + t + 4);
        const uint32_t mark = marks(low) | marks(high) << 4;
        const uint32_t reach = reached(low) | reached(high) << 4;
        const uint32_t turns = (mark ^ w.marked) | (mark & w.watched & (reach ^ w.decides));
        if (turns != 0) return std::min(t + LowestSetBit(turns), to);
    }
#endif
    for (; t < to; ++t) {
        const uint32_t mark = MaskOf(IsMark(third[t])) & 0xffu;
        const uint32_t reach = MaskOf(Reaches(w.reach, third[t]) != 0) & 0xffu;
        if (((mark ^ w.marked) | (mark & w.watched & (reach ^ w.decides))) != 0) return t;
    }
    return to;
}

}  // namespace strokeseg::analysis
