// Function 1's pass over a whole series, telling an output what it finds as
// it goes: the scalar machine runs the first bars, the last ones and every
// stretch the lanes cannot take; rounds of speculative lanes run the rest
// (stroke_lanes.h). CalcStrokes writes its output series from it; the
// analysis library follows every change of the last endpoint instead.
//
// An output has:
//   Scalar(machine, from, to, high, low)   feeds bars from to to - 1 to *machine
//   LanesRan(scratch, lanes, chunk, next)  the lanes of a round ran over bars
//                                          next.. next + lanes * chunk - 1; none
//                                          taken yet
//   LaneTaken(scratch, lanes, chunk, k, ended)  lane k's chunk holds as the lane
//                                          ran it; ended is the state after it
//   LaneRefused(scratch, words, lanes, k)  lane k's chunk is run again (Scalar)
//   RoundDone(scratch, words)              every chunk of the round is settled
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "common/work_table.h"
#include "strokes/stroke_lanes.h"
#include "strokes/stroke_machine.h"
#include "strokes/stroke_paths.h"
#include "strokes/strokes.h"

namespace strokeseg {

// Where the lanes of a round leave their endpoints: per lane and step of a
// chunk a bar, a value and a bit (StrokeLaneRound). The three arrays are cut
// one after the other from one area of int32_t cells, and the lanes store
// whole vectors of bars and of values into them.
static_assert(sizeof(float) == sizeof(int32_t) && alignof(float) == alignof(int32_t) &&
                  sizeof(uint32_t) == sizeof(int32_t),
              "values and bit words take the cells of bars one for one");
struct LaneScratch {
    int32_t* lastBars;
    float* lastValues;
    uint32_t* finalBits;
};

// The bars a chunk of a round of `lanes` chunks can take from `next` on: a
// multiple of 8 and at most kStrokeMaxChunk bars; 0 when too few are left
// (or none: dataLen may lie before next).
int32_t ChunkFrom(int32_t next, int32_t dataLen, int32_t lanes) noexcept;

namespace pass_detail {

// One round of the path's chunks from bar `next` on, from and to *truth;
// returns how many chunks had to be run again (all of them when lane 0 did).
template <typename Output>
int32_t RunRound(const StrokePathEntry& path, int32_t next, int32_t chunk, const float* inA,
                 const float* inB, const LaneScratch& scratch, StrokeMachine* truth,
                 Output* output) {
    StrokeMachine warmedUp[kStrokeMaxLanes];
    StrokeMachine ended[kStrokeMaxLanes];
    const StrokeLaneRound round{inA,
                                inB,
                                next,
                                chunk,
                                truth,
                                warmedUp,
                                ended,
                                scratch.lastBars,
                                scratch.lastValues,
                                scratch.finalBits};
    const int32_t lanes = path.lanes;
    const int32_t words = lanes * chunk / 32;
    if (!path.runLanes(round)) {
        // Lane 0 failed its guess: the whole round goes to the scalar machine.
        output->Scalar(truth, next, next + lanes * chunk, inA, inB);
        return lanes;
    }
    output->LanesRan(scratch, lanes, chunk, next);
    // In order: a lane whose warm-up ended in the true state did exactly
    // what the scalar machine would have done; any other chunk is run again
    // from the true state.
    int32_t rerun = 0;
    for (int32_t k = 0; k < lanes; ++k) {
        const int32_t chunkStart = next + k * chunk;
        if (std::memcmp(&warmedUp[k], truth, sizeof *truth) == 0) {
            output->LaneTaken(scratch, lanes, chunk, k, ended[k]);
            *truth = ended[k];
        } else {
            output->LaneRefused(scratch, words, lanes, k);
            output->Scalar(truth, chunkStart, chunkStart + chunk, inA, inB);
            ++rerun;
        }
    }
    output->RoundDone(scratch, words);
    return rerun;
}

}  // namespace pass_detail

// The pass on a path that this processor runs over bars from to dataLen - 1,
// *truth the machine after bar from - 1 (and after the last bar on return).
// The bars before `from` need not be readable. False, with *truth
// unchanged, when no memory could be had for the lanes.
template <typename Output>
bool ContinueStrokeRounds(StrokePath path, StrokeMachine* machine, int32_t from, int32_t dataLen,
                          const float* inA, const float* inB, Output* output,
                          StrokeRunReport* report) {
    StrokeMachine truth = *machine;
    int32_t next = from;
    const StrokePathEntry& entry = StrokePathInfo(path);
    const int32_t lanes = entry.lanes;
    // The first chunk starts where its lane's warm-up and the bar of its
    // guess fit before it, from bar `from` on: never bar 0 of a whole series
    // (the true start, with a direction the lanes do not keep).
    const int32_t firstStart = from + kStrokeWarmUp + 1;
    const int32_t firstChunk = lanes > 0 ? ChunkFrom(firstStart, dataLen, lanes) : 0;
    if (firstChunk > 0) {
        const int32_t cells = lanes * firstChunk;
        // Released however the output leaves (one may throw).
        const std::unique_ptr<void, void (*)(void*) noexcept> area(
            ObtainWorkTable(cells + cells / 32 + 1, sizeof(int32_t) + sizeof(float),
                            TableUncleared),
            ReleaseWorkTable);
        if (area == nullptr) return false;
        LaneScratch scratch{static_cast<int32_t*>(area.get()), nullptr, nullptr};
        scratch.lastValues = reinterpret_cast<float*>(scratch.lastBars + cells);
        scratch.finalBits = reinterpret_cast<uint32_t*>(scratch.lastValues + cells);

        output->Scalar(&truth, from, firstStart, inA, inB);
        next = firstStart;
        // Where most lanes of a round had to be run again (merged bars or
        // strokes longer than the warm-up), the next rounds go to the scalar
        // machine alone, twice as many after each such round, so that such
        // series cost little more than the scalar machine.
        int32_t backOff = 0;
        int32_t scalarRounds = 0;
        for (int32_t chunk = firstChunk; chunk > 0; chunk = ChunkFrom(next, dataLen, lanes)) {
            if (scalarRounds > 0) {
                output->Scalar(&truth, next, next + lanes * chunk, inA, inB);
                --scalarRounds;
            } else {
                const int32_t rerun =
                    pass_detail::RunRound(entry, next, chunk, inA, inB, scratch, &truth, output);
                if (2 * rerun > lanes) {
                    backOff =
                        backOff == 0 ? 1 : (backOff < kStrokeMaxBackOff ? 2 * backOff : backOff);
                    scalarRounds = backOff;
                } else {
                    backOff = 0;
                }
                if (report != nullptr) {
                    ++report->rounds;
                    report->chunks += lanes;
                    report->recomputed += rerun;
                }
            }
            next += lanes * chunk;
        }
    }
    output->Scalar(&truth, next, dataLen, inA, inB);
    *machine = truth;
    return true;
}

// The pass over a whole series: bar 0 opens the machine; *end is the machine
// after the last bar. False, with *end not set, when no memory could be had
// for the lanes.
template <typename Output>
bool RunStrokeRounds(StrokePath path, int32_t dataLen, const float* inA, const float* inB,
                     StrokeMachine* end, Output* output, StrokeRunReport* report) {
    StrokeMachine truth = StartStrokeMachine(0, inA[0], inB[0]);
    if (!ContinueStrokeRounds(path, &truth, 1, dataLen, inA, inB, output, report)) return false;
    *end = truth;
    return true;
}

}  // namespace strokeseg
