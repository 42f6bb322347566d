// The stroke machine run speculatively on several chunks of the series at
// once, one chunk per vector lane.
//
// Lane k of a round starts kStrokeWarmUp bars before its chunk from a guess:
// "a merged bar opens here and nothing lies before it". By the end of the
// warm-up the guess has almost always forgotten itself, and the lane's state
// equals, bit for bit, the true state at the end of the chunk before; the
// caller checks that in order, chunk by chunk, takes the lane's endpoints
// where it holds and runs the chunk again with the scalar machine where it
// does not (a merged bar or a stroke longer than the warm-up). Lane 0's
// guess can be checked as soon as the warm-up ends, against the true state
// at the start of the round: where it failed, the other lanes' guesses are
// likely to fail as well, and the round stops there.
#pragma once

#include <cstdint>

#include "strokes/stroke_machine.h"

namespace strokeseg {

// Bars a lane runs before its chunk. A multiple of 8 (the lanes read their
// bars in blocks of eight, or four).
constexpr int32_t kStrokeWarmUp = 48;
// The longest chunk: a multiple of 8 and not a power of two, so that the
// lanes' reads, one chunk apart, do not fall into the same cache sets. Longer
// chunks spend less on warm-ups; at this length the scratch of a round of
// eight lanes (stroke_pass.h) stays below 128 KiB, from where allocators may
// map fresh pages for every call.
constexpr int32_t kStrokeMaxChunk = 1984;
// Below this a chunk is run by the scalar machine alone.
constexpr int32_t kStrokeMinChunk = 16;
constexpr int32_t kStrokeMaxLanes = 8;
// The most rounds given to the scalar machine alone after a round in which
// most lanes had to be run again.
constexpr int32_t kStrokeMaxBackOff = 64;

struct StrokeLaneRound {
    const float* high;
    const float* low;
    int32_t start;               // first bar of lane 0's chunk, at least kStrokeWarmUp + 2
    int32_t chunk;               // bars per chunk, a multiple of 8
    const StrokeMachine* truth;  // the true state at the end of bar start - 1
    // Out: each lane's state at the end of its warm-up and of its chunk.
    StrokeMachine* warmedUp;  // [lanes]
    StrokeMachine* ended;     // [lanes]
    // Out: for step t of lane k's chunk, cell t * lanes + k: the bar and the
    // value of the last endpoint before the step, and whether the step made
    // it final: bit i of finalBits[w] tells it for cell 32 * w + i.
    int32_t* lastBars;
    float* lastValues;
    uint32_t* finalBits;
};

// Four lanes with SSE2; eight with AVX2, which only a processor that has it
// may run. False when lane 0's warm-up did not end in *truth: then only
// warmedUp is filled, and the round is the scalar machine's.
bool RunStrokeLanesSse2(const StrokeLaneRound& round) noexcept;
bool RunStrokeLanesAvx2(const StrokeLaneRound& round) noexcept;

}  // namespace strokeseg
