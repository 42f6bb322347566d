// What an evaluation of the segment tail read, and whether the next one
// reads the same: then it gives the same extremes and is skipped.
//
// The segment step examines a stroke once three marks follow it, so the
// steps over the tail read the tail marks before the last two as they are,
// and of the last two only whether the stroke examined reaches them. The
// extremes are those of the stable marks, those tail marks, the number of
// tail marks, whether the last bar holds the last one, and the answers: the
// last stroke examined for the last mark (bit 0) and for the mark before it
// (bit 1), the stroke before it for that mark (bit 2). Where the last bar
// alone changes, only the answer for its mark can turn; where the other
// answer was found to give the same extremes, its turns no longer matter.
#pragma once

#include <cstdint>

#include "common/select.h"
#include "segment_chain.h"

namespace strokeseg::analysis {

// The reads of the tail in one word, the answers in its low three bits.
constexpr uint32_t TailRead(int32_t markCount, bool lastBarMark, uint32_t answers) {
    return static_cast<uint32_t>(markCount) << 4 | static_cast<uint32_t>(lastBarMark) << 3 |
           answers;
}
constexpr bool LastBarMarked(uint32_t read) { return (read & 8u) != 0; }
constexpr uint32_t LastMarkAnswer(uint32_t read) { return read & 1u; }

// ExactMarks: the most tail marks before the last two.
template <int32_t ExactMarks>
struct TailInputs {
    int32_t stable = -1;  // tells the stable marks: a count that moves with them; -1: none read
    uint32_t read = 0;    // TailRead
    int32_t bar[ExactMarks > 0 ? ExactMarks : 1]{};  // those marks, zero past them
    uint32_t value[ExactMarks > 0 ? ExactMarks : 1]{};
    // Whether the last reads were the same as the ones before but for the
    // answer for the last mark, and whether its other answer gave the same
    // extremes.
    bool sameButLastBar = false;
    bool lastBarIrrelevant = false;
};

// Whether a stroke the tail's steps examine may be a segment candidate, from
// the reads of a tail of tailCount marks (0 to 2), where the steps run one
// stroke behind the stable marks: a candidate reaches both marks of the
// stroke two after it. With two tail marks the last stroke examined reaches
// both (reads bits 0 and 1) or the one before it the first (bit 2); with
// one, the stroke examined reaches it (bit 0).
constexpr bool TailMayHoldCandidate(uint32_t tailCount, uint32_t reads) {
    return (tailCount == 1 && (reads & 1u) != 0) ||
           (tailCount == 2 && ((reads & 3u) == 3u || (reads & 4u) != 0));
}

// Bit (tailCount << 3 | reads) tells that no such stroke is a candidate.
constexpr uint32_t kTailsWithoutCandidate = [] {
    uint32_t bits = 0;
    for (uint32_t tailCount = 0; tailCount < 3; ++tailCount) {
        for (uint32_t reads = 0; reads < 8; ++reads) {
            if (!TailMayHoldCandidate(tailCount, reads)) bits |= 1u << (tailCount << 3 | reads);
        }
    }
    return bits;
}();

// The answers that can matter to a tail of one mark (*one) and of two
// (*two), where the steps run one stroke behind the stable marks of ring: a
// stroke that falls short of the stroke two before it, or of the last stable
// mark, is no candidate whatever it reaches. The stroke before the last one
// examined (or the last, with one tail mark) has the stroke from the last
// stable mark two after it.
template <int32_t size>
inline void AnswersThatMatter(const StrokeRing<size>& ring, uint32_t* one, uint32_t* two) {
    const int32_t stable = ring.marks;
    auto reachesTwoBefore = [&](int32_t s) {
        return StrokeReaches(ring(s), LevelToReach(ring(s), ring(s - 2)));
    };
    const uint32_t mayBefore =
        reachesTwoBefore(stable - 3) & StrokeReaches(ring(stable - 3), ring.last.value);
    const uint32_t mayLast = reachesTwoBefore(stable - 2);
    *one = mayBefore;
    *two = mayLast * 3u | mayBefore << 2;
}

// Takes in what an evaluation reads (the exactCount tail marks before the
// last two, at most ExactMarks): whether the extremes are the last
// evaluation's. Compared and kept field by field from registers: a record
// just written field by field and read back whole would stall.
template <int32_t ExactMarks>
inline bool ReadsSameTail(TailInputs<ExactMarks>* known, int32_t stable, uint32_t read,
                          const Mark* marks, int32_t exactCount) {
    bool sameButLastBar = known->stable == stable && ((known->read ^ read) & ~1u) == 0;
    for (int32_t i = 0; i < ExactMarks; ++i) {
        const int32_t bar = i < exactCount ? marks[i].bar : 0;
        const uint32_t value = i < exactCount ? BitsOf(marks[i].value) : 0;
        sameButLastBar = sameButLastBar && known->bar[i] == bar && known->value[i] == value;
        known->bar[i] = bar;
        known->value[i] = value;
    }
    const bool same =
        sameButLastBar && (((known->read ^ read) & 1u) == 0 || known->lastBarIrrelevant);
    known->stable = stable;
    known->read = read;
    known->lastBarIrrelevant = known->lastBarIrrelevant & sameButLastBar;
    known->sameButLastBar = sameButLastBar;
    return same;
}

// After the evaluation that ReadsSameTail did not skip, whether it changed
// the extremes: where only the last mark's answer had turned and nothing
// changed, its later turns need no evaluation.
template <int32_t ExactMarks>
inline void SettleTail(TailInputs<ExactMarks>* known, bool changed) {
    known->lastBarIrrelevant = known->sameButLastBar & !changed;
}

}  // namespace strokeseg::analysis
