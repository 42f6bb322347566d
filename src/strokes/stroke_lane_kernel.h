// The stroke machine's step for a vector of lanes, branch-free: the same
// rules as FeedStrokeBar (stroke_machine.h) for bars without NaN, with
// compare masks and selects in place of branches. Included only by the translation units that
// instantiate it for one instruction set each (stroke_lanes_sse2.cpp,
// stroke_lanes_avx2.cpp); everything here has internal linkage, so that the
// linker can never take an AVX2 copy of a function for the SSE2 path.
//
// V supplies the vector types F (floats, also the masks) and I (32-bit
// integers), kLanes, and the operations used below. Compares are the ordered
// ones, false on NaN; Max(a, b) and Min(a, b) give a when a is strictly
// beyond b and b otherwise, which decides signed zeros and NaN exactly as the
// scalar rules do.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "strokes/stroke_lanes.h"

// The steps of a block written out one after the other: in a loop, each
// step's place among the cells and in the word of bits is worked out at run
// time (written out, function 1 took 0.88 to 0.90 of its time at 10^4 and
// 10^5 bars).
#if defined(__GNUC__)
#define STROKESEG_EVERY_STEP_OF_A_BLOCK _Pragma("GCC unroll 8")
#else
#define STROKESEG_EVERY_STEP_OF_A_BLOCK
#endif

namespace strokeseg {
namespace {

// Without NaN the state needs less than the scalar machine keeps: a merged
// bar opens strictly above or strictly below the one before it (a bar at
// the same high or the same low would have been included), and merging in
// its direction keeps it so. Its direction up or down is therefore also the
// side on which it lies when it closes, and direction none (the first merged
// bar of the series) never occurs after it. A lane keeps one mask for both
// and marks every lane that read a NaN; such a lane counts as not in the
// true state, and its chunk goes to the scalar machine.
template <class V>
struct LaneState {
    using F = typename V::F;
    using I = typename V::I;
    // Bars are kept as the bar before them, one less than the bar itself:
    // the bar before the open merged bar is the middle's last bar, where a
    // fractal of the middle is marked.
    // The open merged bar; up is its direction (down where 0).
    F openHigh, openLow, up;
    I openBefore;
    // The middle of the next window; above is its side (below where 0).
    F middleHigh, middleLow, above;
    I middleBefore;
    // The last endpoint; top tells its kind. A lane always has one, from
    // its guess on, so that the first fractal needs no rule of its own.
    F top, lastValue;
    I lastMark, lastBefore, distance;
    F sawNaN;  // gathered a block of steps at a time
};

// The guess: a merged bar opens at bars[k], nothing before it but a last
// endpoint of the kind that the true state has (a top where it has none),
// which any later fractal of that kind replaces (a top at -inf, a bottom at
// +inf) and no opposite one lies far enough from yet. Which kind of
// endpoint is the last one can go back to the first fractal of the series
// (a zig-zag of equal tops whose bottoms never lie far enough from them,
// say); taking the kind that the true state has at the start of the round
// keeps such series on the lanes. The direction and the fields of the
// missing middle are arbitrary: a lane counts only once its state equals
// the true one, and by then every field comes from bars it read, since no
// true endpoint is at -inf (a top) or +inf (a bottom). A true state without
// an endpoint is never equal to a lane's.
template <class V>
LaneState<V> GuessedStart(const float* high, const float* low, const int32_t* bars,
                          int32_t lastKind) {
    using F = typename V::F;
    using I = typename V::I;
    constexpr int kLanes = V::kLanes;
    float h[kLanes], l[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        h[k] = high[bars[k]];
        l[k] = low[bars[k]];
    }
    const F zero = V::Zero();
    const F openHigh = V::LoadF(h);
    const F openLow = V::LoadF(l);
    const I guess = V::LoadI(bars);
    const I before = V::SubI(guess, V::Set1I(1));
    const bool top = lastKind != FractalBottom;
    const float reachedByAll =
        top ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    const F topMask = top ? V::CastF(V::Set1I(-1)) : zero;
    return LaneState<V>{openHigh,   openLow,
                        zero,       before,
                        zero,       zero,
                        zero,       V::ZeroI(),
                        topMask,    V::Set1F(reachedByAll),
                        guess,      before,
                        V::ZeroI(), V::CmpUnordered(openHigh, openLow)};
}

// One bar for every lane of *state (barBefore is the bar before it);
// *lastBar and *lastValue get the last endpoint before the step, and the
// result is all ones where the step made it final.
template <class V>
inline typename V::F LaneStep(LaneState<V>* state, typename V::F h, typename V::F l,
                              typename V::I barBefore, typename V::I* lastBar,
                              typename V::F* lastValue) {
    using F = typename V::F;
    using I = typename V::I;
    LaneState<V>& s = *state;
    // Inclusion: the bar spans the open merged bar or lies within it.
    const F reachesHigh = V::CmpGe(h, s.openHigh);
    const F reachesLow = V::CmpGe(s.openLow, l);
    const F inside = V::And(V::CmpGe(s.openHigh, h), V::CmpGe(l, s.openLow));
    const F included = V::Or(V::And(reachesHigh, reachesLow), inside);

    // The window that closing the open bar completes (where the bar is not
    // included) holds a fractal where the middle lies on one side of its
    // predecessor and the open bar on the other: a top where the middle
    // lies above.
    const F fractal = V::AndNot(included, V::Xor(s.up, s.above));
    const F value = V::Select(s.above, s.middleHigh, s.middleLow);
    const I markBar = s.openBefore;

    // Same kind: reaching at least as far moves the endpoint. Opposite
    // kind: four merged bars of distance, or three and a span of four bars
    // from the first bar of the last endpoint's middle (markBar - lastBefore
    // is one more than that span).
    const F opposite = V::Xor(s.top, s.above);
    const F reaches =
        V::Select(s.above, V::CmpGe(value, s.lastValue), V::CmpGe(s.lastValue, value));
    // The span counts as one more merged bar of distance (a mask of all
    // ones is -1).
    const I spans = V::CmpGtI(V::SubI(markBar, s.lastBefore), V::Set1I(4));
    const F farEnough = V::CastF(V::CmpGtI(V::SubI(s.distance, spans), V::Set1I(kFarEnough - 1)));
    const F accept = V::And(fractal, V::Select(opposite, farEnough, reaches));
    const F madeFinal = V::And(opposite, accept);
    *lastBar = s.lastMark;
    *lastValue = s.lastValue;

    s.top = V::Select(accept, s.above, s.top);
    s.lastValue = V::Select(accept, value, s.lastValue);
    s.lastMark = V::SelectI(accept, markBar, s.lastMark);
    s.lastBefore = V::SelectI(accept, s.middleBefore, s.lastBefore);
    // From 0 at an accepted endpoint, 1 once its bar has become the
    // window's left bar; not held at kFarEnough, as every distance from
    // there on is far enough (SaveLanes holds it there).
    s.distance = V::SubI(V::CastI(V::AndNot(accept, V::CastF(s.distance))),
                         V::CastI(V::AndNot(included, V::AllOnes())));

    // The closed bar becomes the middle; the bar opens a new merged bar.
    s.middleHigh = V::Select(included, s.middleHigh, s.openHigh);
    s.middleLow = V::Select(included, s.middleLow, s.openLow);
    s.middleBefore = V::SelectI(included, s.middleBefore, s.openBefore);
    s.above = V::Select(included, s.above, s.up);

    // Merging: up keeps the larger high and low, down the smaller. A bar
    // that opens a merged bar lies strictly above or strictly below the
    // open one (else it would be included), so that the larger of both
    // values (above) or the smaller (below) is the bar's own.
    s.up = V::Select(included, s.up, reachesHigh);
    s.openHigh = V::Select(s.up, V::Max(h, s.openHigh), V::Min(h, s.openHigh));
    s.openLow = V::Select(s.up, V::Max(l, s.openLow), V::Min(l, s.openLow));
    s.openBefore = V::SelectI(included, s.openBefore, barBefore);
    return madeFinal;
}

template <class V>
void SaveLanes(const LaneState<V>& s, StrokeMachine* machines) {
    constexpr int kLanes = V::kLanes;
    float openHigh[kLanes], openLow[kLanes], middleHigh[kLanes], middleLow[kLanes],
        lastValue[kLanes];
    int32_t up[kLanes], above[kLanes], top[kLanes], openBefore[kLanes], middleBefore[kLanes],
        lastMark[kLanes], lastBefore[kLanes], distance[kLanes], sawNaN[kLanes];
    V::StoreF(openHigh, s.openHigh);
    V::StoreF(openLow, s.openLow);
    V::StoreF(middleHigh, s.middleHigh);
    V::StoreF(middleLow, s.middleLow);
    V::StoreF(lastValue, s.lastValue);
    V::StoreI(up, V::CastI(s.up));
    V::StoreI(above, V::CastI(s.above));
    V::StoreI(top, V::CastI(s.top));
    V::StoreI(openBefore, s.openBefore);
    V::StoreI(middleBefore, s.middleBefore);
    V::StoreI(lastMark, s.lastMark);
    V::StoreI(lastBefore, s.lastBefore);
    V::StoreI(distance, s.distance);
    V::StoreI(sawNaN, V::CastI(s.sawNaN));
    for (int k = 0; k < kLanes; ++k) {
        StrokeMachine& m = machines[k];
        // A lane that read a NaN gets a first bar that no true state has.
        m.open = OpenMergedBar{openHigh[k], openLow[k], sawNaN[k] ? -1 : openBefore[k] + 1,
                               up[k] ? MergeUp : MergeDown};
        m.choice.middleHigh = middleHigh[k];
        m.choice.middleLow = middleLow[k];
        m.choice.middleFirstBar = middleBefore[k] + 1;
        m.choice.middleSide = above[k] ? SideAbove : SideBelow;
        m.choice.last = StrokeEndpoint{top[k] ? FractalTop : FractalBottom, lastMark[k],
                                       lastValue[k], lastBefore[k] + 1};
        m.choice.distance = distance[k] < kFarEnough ? distance[k] : kFarEnough;
    }
}

// kLanes steps of every lane of *state from the bars at offset t of each
// lane's run, *barBefore the bar before them: the bars are read per lane
// and turned into one vector per step. With record, step
// `row + u` of the chunk fills its cells; *word gathers the bits of a word
// of finalBits over blocks.
template <class V, bool record>
inline void LaneBlock(LaneState<V>* state, const float* const* highs, const float* const* lows,
                      int32_t t, typename V::I* barBefore, const StrokeLaneRound& round,
                      int32_t row, uint32_t* word) {
    using F = typename V::F;
    using I = typename V::I;
    constexpr int kLanes = V::kLanes;
    constexpr int kStepsPerWord = 32 / kLanes;
    F h[kLanes], l[kLanes];
    V::LoadSteps(highs, t, h);
    V::LoadSteps(lows, t, l);
    F sawNaN = state->sawNaN;
    for (int u = 0; u < kLanes; ++u) sawNaN = V::Or(sawNaN, V::CmpUnordered(h[u], l[u]));
    state->sawNaN = sawNaN;
    int32_t* const lastBars = round.lastBars;
    float* const lastValues = round.lastValues;
    STROKESEG_EVERY_STEP_OF_A_BLOCK
    for (int u = 0; u < kLanes; ++u) {
        I lastBar;
        F lastValue;
        const F madeFinal = LaneStep<V>(state, h[u], l[u], *barBefore, &lastBar, &lastValue);
        if (record) {
            const int32_t step = row + u;
            V::StoreI(lastBars + step * kLanes, lastBar);
            V::StoreF(lastValues + step * kLanes, lastValue);
            *word |= static_cast<uint32_t>(V::MoveMask(madeFinal))
                     << (step % kStepsPerWord * kLanes);
            if (step % kStepsPerWord == kStepsPerWord - 1) {
                round.finalBits[step / kStepsPerWord] = *word;
                *word = 0;
            }
        }
        *barBefore = V::AddI(*barBefore, V::Set1I(1));
    }
}

template <class V>
bool RunLanes(const StrokeLaneRound& round) {
    constexpr int kLanes = V::kLanes;
    // Lane k's guess is the bar before its warm-up; it then reads the
    // kStrokeWarmUp bars of the warm-up and the bars of its chunk.
    int32_t guessBars[kLanes];
    const float* highs[kLanes];
    const float* lows[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        guessBars[k] = round.start + k * round.chunk - kStrokeWarmUp - 1;
        highs[k] = round.high + guessBars[k] + 1;
        lows[k] = round.low + guessBars[k] + 1;
    }
    LaneState<V> s =
        GuessedStart<V>(round.high, round.low, guessBars, round.truth->choice.last.kind);
    typename V::I bar = V::LoadI(guessBars);  // the bar before the first one read
    uint32_t word = 0;
    for (int32_t t = 0; t < kStrokeWarmUp; t += kLanes) {
        LaneBlock<V, false>(&s, highs, lows, t, &bar, round, 0, &word);
    }
    SaveLanes<V>(s, round.warmedUp);
    if (std::memcmp(&round.warmedUp[0], round.truth, sizeof *round.truth) != 0) return false;
    for (int32_t t = 0; t < round.chunk; t += kLanes) {
        LaneBlock<V, true>(&s, highs, lows, kStrokeWarmUp + t, &bar, round, t, &word);
    }
    SaveLanes<V>(s, round.ended);
    // A NaN in the chunk: the lane as a whole does not count.
    int32_t sawNaN[kLanes];
    V::StoreI(sawNaN, V::CastI(s.sawNaN));
    for (int k = 0; k < kLanes; ++k) {
        if (sawNaN[k]) round.warmedUp[k].open.firstBar = -1;
    }
    return true;
}

}  // namespace
}  // namespace strokeseg
