// Function 1: stroke endpoints from high and low.
#pragma once

#include <cstdint>

#include "common/calling_convention.h"
#include "strokes/merged_bar.h"
#include "strokes/stroke_machine.h"
#include "strokes/stroke_paths.h"

namespace strokeseg {

// out gets the high of every top endpoint and the low of every bottom
// endpoint at its bar, inC at the first and the last bar, 0 elsewhere.
void STROKESEG_CDECL CalcStrokes(int32_t dataLen, float* out, const float* inA, const float* inB,
                                 const float* inC);

// What a call did with its lanes.
struct StrokeRunReport {
    int32_t rounds;      // rounds of lanes run
    int32_t chunks;      // chunks run on lanes
    int32_t recomputed;  // of those, chunks run again by the scalar machine
};

// CalcStrokes on a given path (or the fastest below it that this processor
// runs, see RunnableStrokePath), reporting to *report when it is not null. Internal: for tests
// and benchmarks; the plug-in libraries export only RegisterTdxFunc.
void CalcStrokesOn(StrokePath path, int32_t dataLen, float* out, const float* inA, const float* inB,
                   const float* inC, StrokeRunReport* report) noexcept;

// The pass of CalcStrokes (on the path it would take) without its end: out
// gets 0 at every bar and, at its bar, the value of each endpoint that the
// bars made final; *end is the machine after the last bar, so that
// FinishStrokeMachine tells the endpoints still provisional. Internal: for
// the analysis library, which lists what the pass found. False, with out
// changed but *end not set, for dataLen below 1 or when no memory could be
// had for the lanes.
bool RunStrokePass(int32_t dataLen, float* out, const float* inA, const float* inB,
                   StrokeMachine* end) noexcept;

// The end of function 1's output after its pass (RunStrokePass): the
// endpoints that the machine after the last bar leaves provisional, then the
// third series at the ends.
void FinishStrokeOutput(const StrokeMachine& end, int32_t dataLen, const float* third,
                        float* out) noexcept;

// Function 1's first and last bar carry the third series' values there:
// first at bar 0, last at bar dataLen - 1 (for one bar, last).
inline void PutThirdAtEnds(int32_t dataLen, float first, float last, float* out) noexcept {
    out[0] = first;
    out[dataLen - 1] = last;
}

// Folds every bar that stands in an inclusion relation with the newest merged
// bar into it; returns mergedCount (1 to dataLen, for dataLen >= 1).
int32_t MergeInclusiveBars(int32_t dataLen, const float* high, const float* low,
                           MergedBar* merged) noexcept;

// Finds fractals among the merged bars and writes the alternating stroke
// endpoints into out (bars 1 to dataLen - 2 only).
void MarkStrokeEndpoints(const MergedBar* merged, int32_t mergedCount, float* out) noexcept;

}  // namespace strokeseg
