// The stroke machine's step for a vector of lanes, branch-free: the same
// rules as FeedStrokeBar (stroke_machine.cpp), with compare masks and selects
// in place of branches. Included only by the translation units that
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

#include "strokes/stroke_lanes.h"

namespace strokeseg {
namespace {

template <class V>
struct LaneState {
    using F = typename V::F;
    using I = typename V::I;
    // The open merged bar; up and down are its direction as masks.
    F openHigh, openLow, up, down;
    I openFirst;
    // The middle of the next window; above and below are its side.
    F middleHigh, middleLow, above, below;
    I middleFirst;
    // The last endpoint; top and bottom are its kind.
    F top, bottom, lastValue;
    I lastMark, lastFirst, distance;
};

template <class V>
LaneState<V> GuessedStart(const float* high, const float* low, const int32_t* bars) {
    using F = typename V::F;
    constexpr int kLanes = V::kLanes;
    float h[kLanes], l[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        h[k] = high[bars[k]];
        l[k] = low[bars[k]];
    }
    const F zero = V::Zero();
    const typename V::I first = V::LoadI(bars);
    // The same state as StartStrokeMachine: a NaN record before the first
    // merged bar, no endpoint.
    const F nan = V::CastF(V::Set1I(0x7fc00000));
    return LaneState<V>{V::LoadF(h), V::LoadF(l), zero, zero,       first,
                        nan,         nan,         zero, zero,       V::SubI(first, V::Set1I(1)),
                        zero,        zero,        zero, V::ZeroI(), V::ZeroI(),
                        V::ZeroI()};
}

// One bar for every lane; *lastBar and *lastValue get the last endpoint
// before the step, and the result is all ones where the step made it final.
template <class V>
inline typename V::F LaneStep(LaneState<V>& s, typename V::F h, typename V::F l, typename V::I bar,
                              typename V::I* lastBar, typename V::F* lastValue) {
    using F = typename V::F;
    using I = typename V::I;
    // Inclusion: the bar spans the open merged bar or lies within it.
    const F reachesHigh = V::CmpGe(h, s.openHigh);
    const F reachesLow = V::CmpGe(s.openLow, l);
    const F inside = V::And(V::CmpGe(s.openHigh, h), V::CmpGe(l, s.openLow));
    const F included = V::Or(V::And(reachesHigh, reachesLow), inside);

    // The window that closing the open bar completes (used only where the
    // bar is not included).
    const F rightBelow =
        V::And(V::CmpGt(s.middleHigh, s.openHigh), V::CmpGt(s.middleLow, s.openLow));
    const F rightAbove =
        V::And(V::CmpGt(s.openHigh, s.middleHigh), V::CmpGt(s.openLow, s.middleLow));
    const F isTop = V::AndNot(included, V::And(s.above, rightBelow));
    const F isBottom = V::AndNot(included, V::And(s.below, rightAbove));
    const F fractal = V::Or(isTop, isBottom);
    const F value = V::Select(isTop, s.middleHigh, s.middleLow);
    const I markBar = V::SubI(s.openFirst, V::Set1I(1));

    const F none = V::AndNot(V::Or(s.top, s.bottom), V::AllOnes());
    const F same = V::Or(V::And(s.top, isTop), V::And(s.bottom, isBottom));
    const F reaches = V::Or(V::And(isTop, V::CmpGe(value, s.lastValue)),
                            V::And(isBottom, V::CmpGe(s.lastValue, value)));
    const F farEnough =
        V::CastF(V::OrI(V::CmpGtI(s.distance, V::Set1I(kFarEnough - 1)),
                        V::AndI(V::CmpEqI(s.distance, V::Set1I(3)),
                                V::CmpGtI(V::SubI(markBar, s.lastFirst), V::Set1I(3)))));
    const F accept = V::And(fractal, V::Or(none, V::Select(same, reaches, farEnough)));
    const F madeFinal = V::AndNot(V::Or(same, none), accept);
    *lastBar = s.lastMark;
    *lastValue = s.lastValue;

    s.top = V::Select(accept, isTop, s.top);
    s.bottom = V::Select(accept, isBottom, s.bottom);
    s.lastValue = V::Select(accept, value, s.lastValue);
    s.lastMark = V::SelectI(accept, markBar, s.lastMark);
    s.lastFirst = V::SelectI(accept, s.middleFirst, s.lastFirst);
    // Counted up to kFarEnough: from 0 at an accepted endpoint, 1 once its
    // bar has become the window's left bar.
    const I distance = V::AndI(V::CastI(V::AndNot(accept, V::AllOnes())), s.distance);
    const F opens = V::AndNot(included, V::AllOnes());
    const I grows = V::AndI(V::CastI(opens), V::CmpGtI(V::Set1I(kFarEnough), distance));
    s.distance = V::SubI(distance, grows);

    // The closed bar becomes the middle; the bar opens a new merged bar.
    s.middleHigh = V::Select(included, s.middleHigh, s.openHigh);
    s.middleLow = V::Select(included, s.middleLow, s.openLow);
    s.middleFirst = V::SelectI(included, s.middleFirst, s.openFirst);
    s.above = V::Select(included, s.above, rightAbove);
    s.below = V::Select(included, s.below, rightBelow);

    // Merging: up keeps the larger high and low, down the smaller, the first
    // merged bar (neither) keeps both.
    const F mergedHigh = V::Select(s.up, V::Max(h, s.openHigh),
                                   V::Select(s.down, V::Min(h, s.openHigh), s.openHigh));
    const F mergedLow =
        V::Select(s.up, V::Max(l, s.openLow), V::Select(s.down, V::Min(l, s.openLow), s.openLow));
    s.openHigh = V::Select(included, mergedHigh, h);
    s.openLow = V::Select(included, mergedLow, l);
    s.openFirst = V::SelectI(included, s.openFirst, bar);
    s.up = V::Select(included, s.up, reachesHigh);
    s.down = V::Select(included, s.down, V::AndNot(reachesHigh, reachesLow));
    return madeFinal;
}

template <class V>
void SaveLanes(const LaneState<V>& s, StrokeMachine* machines) {
    constexpr int kLanes = V::kLanes;
    float openHigh[kLanes], openLow[kLanes], middleHigh[kLanes], middleLow[kLanes],
        lastValue[kLanes];
    int32_t up[kLanes], down[kLanes], above[kLanes], below[kLanes], top[kLanes], bottom[kLanes],
        openFirst[kLanes], middleFirst[kLanes], lastMark[kLanes], lastFirst[kLanes],
        distance[kLanes];
    V::StoreF(openHigh, s.openHigh);
    V::StoreF(openLow, s.openLow);
    V::StoreF(middleHigh, s.middleHigh);
    V::StoreF(middleLow, s.middleLow);
    V::StoreF(lastValue, s.lastValue);
    V::StoreI(up, V::CastI(s.up));
    V::StoreI(down, V::CastI(s.down));
    V::StoreI(above, V::CastI(s.above));
    V::StoreI(below, V::CastI(s.below));
    V::StoreI(top, V::CastI(s.top));
    V::StoreI(bottom, V::CastI(s.bottom));
    V::StoreI(openFirst, s.openFirst);
    V::StoreI(middleFirst, s.middleFirst);
    V::StoreI(lastMark, s.lastMark);
    V::StoreI(lastFirst, s.lastFirst);
    V::StoreI(distance, s.distance);
    for (int k = 0; k < kLanes; ++k) {
        StrokeMachine& m = machines[k];
        m.open = OpenMergedBar{openHigh[k], openLow[k], openFirst[k],
                               up[k] ? MergeUp : (down[k] ? MergeDown : MergeNone)};
        m.choice.middleHigh = middleHigh[k];
        m.choice.middleLow = middleLow[k];
        m.choice.middleFirstBar = middleFirst[k];
        m.choice.middleSide = above[k] ? SideAbove : (below[k] ? SideBelow : SideNeither);
        m.choice.last =
            StrokeEndpoint{top[k] ? FractalTop : (bottom[k] ? FractalBottom : FractalNone),
                           lastMark[k], lastValue[k], lastFirst[k]};
        m.choice.distance = distance[k];
    }
}

// kLanes steps of every lane from the bars at offset t of each lane's run:
// the bars are read as one vector per lane and turned into one vector per
// step. With record, step `row + u` of the chunk fills its cells; word
// gathers the bits of a word of finalBits over blocks.
template <class V, bool record>
inline void LaneBlock(LaneState<V>& s, const float* const* highs, const float* const* lows,
                      int32_t t, typename V::I& bar, const StrokeLaneRound& round, int32_t row,
                      uint32_t& word) {
    using F = typename V::F;
    using I = typename V::I;
    constexpr int kLanes = V::kLanes;
    constexpr int kStepsPerWord = 32 / kLanes;
    F h[kLanes], l[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        h[k] = V::LoadF(highs[k] + t);
        l[k] = V::LoadF(lows[k] + t);
    }
    V::Transpose(h);
    V::Transpose(l);
    for (int u = 0; u < kLanes; ++u) {
        I lastBar;
        F lastValue;
        const F madeFinal = LaneStep<V>(s, h[u], l[u], bar, &lastBar, &lastValue);
        if (record) {
            const int32_t step = row + u;
            V::StoreI(round.lastBars + step * kLanes, lastBar);
            V::StoreF(round.lastValues + step * kLanes, lastValue);
            word |= static_cast<uint32_t>(V::MoveMask(madeFinal))
                    << (step % kStepsPerWord * kLanes);
            if (step % kStepsPerWord == kStepsPerWord - 1) {
                round.finalBits[step / kStepsPerWord] = word;
                word = 0;
            }
        }
        bar = V::AddI(bar, V::Set1I(1));
    }
}

template <class V>
void RunLanes(const StrokeLaneRound& round) {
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
    LaneState<V> s = GuessedStart<V>(round.high, round.low, guessBars);
    typename V::I bar = V::AddI(V::LoadI(guessBars), V::Set1I(1));
    uint32_t word = 0;
    for (int32_t t = 0; t < kStrokeWarmUp; t += kLanes) {
        LaneBlock<V, false>(s, highs, lows, t, bar, round, 0, word);
    }
    SaveLanes<V>(s, round.warmedUp);
    for (int32_t t = 0; t < round.chunk; t += kLanes) {
        LaneBlock<V, true>(s, highs, lows, kStrokeWarmUp + t, bar, round, t, word);
    }
    SaveLanes<V>(s, round.ended);
}

}  // namespace
}  // namespace strokeseg
