#include "common/bits.h"
#include "common/float_environment.h"
#include "common/series.h"
#include "strokes/stroke_lanes.h"
#include "strokes/stroke_machine.h"
#include "strokes/stroke_pass.h"
#include "strokes/strokes.h"

namespace strokeseg {

namespace {

// Forgets the endpoints that lane k's chunk made final: a lane whose guess
// did not end in the true state.
void DropLane(uint32_t* finalBits, int32_t words, int32_t lanes, int32_t k) {
    uint32_t lane = 0;
    for (int32_t i = k; i < 32; i += lanes) lane |= 1u << i;
    for (int32_t w = 0; w < words; ++w) finalBits[w] &= ~lane;
}

// Writes the endpoints that the lanes of a round made final.
void ApplyRound(const int32_t* lastBars, const float* lastValues, const uint32_t* finalBits,
                int32_t words, float* out) {
    for (int32_t w = 0; w < words; ++w) {
        for (uint32_t bits = finalBits[w]; bits != 0; bits &= bits - 1) {
            const int32_t cell = 32 * w + LowestSetBit(bits);
            out[lastBars[cell]] = lastValues[cell];
        }
    }
}

// Function 1's output as the pass goes: 0 at every bar, and each endpoint's
// value at its bar once it is final.
struct SeriesOutput {
    float* out;

    void Scalar(StrokeMachine* machine, int32_t from, int32_t to, const float* inA,
                const float* inB) const {
        RunStrokeMachine(machine, from, to, inA, inB, out);
    }
    // The lanes' endpoints go to out once the round is settled: each lies
    // before the end of its chunk, after the zeros that a chunk run again
    // writes.
    void LanesRan(const LaneScratch&, int32_t lanes, int32_t chunk, int32_t next) const {
        ClearSeries(lanes * chunk, out + next);
    }
    void LaneTaken(const LaneScratch&, int32_t, int32_t, int32_t, const StrokeMachine&) const {}
    void LaneRefused(const LaneScratch& scratch, int32_t words, int32_t lanes, int32_t k) const {
        DropLane(scratch.finalBits, words, lanes, k);
    }
    void RoundDone(const LaneScratch& scratch, int32_t words) const {
        ApplyRound(scratch.lastBars, scratch.lastValues, scratch.finalBits, words, out);
    }
};

// The pass writing function 1's output, but for its end.
bool RunPass(StrokePath path, int32_t dataLen, float* out, const float* inA, const float* inB,
             StrokeMachine* end, StrokeRunReport* report) {
    out[0] = 0.0f;
    SeriesOutput output{out};
    return RunStrokeRounds(path, dataLen, inA, inB, end, &output, report);
}

// CalcStrokes on a path that this processor runs.
void RunStrokes(StrokePath path, int32_t dataLen, float* out, const float* inA, const float* inB,
                const float* inC, StrokeRunReport* report) {
    if (report != nullptr) *report = StrokeRunReport{0, 0, 0};
    if (dataLen < 1) return;
    StrokeMachine end;
    if (!RunPass(path, dataLen, out, inA, inB, &end, report)) {
        // The defined "nothing found": all zeros.
        ClearSeries(dataLen, out);
        return;
    }
    FinishStrokeOutput(end, dataLen, inC, out);
}

}  // namespace

int32_t ChunkFrom(int32_t next, int32_t dataLen, int32_t lanes) noexcept {
    // Also for any length a host may pass, however negative.
    if (dataLen <= next) return 0;
    int32_t chunk = (dataLen - next) / lanes / 8 * 8;
    if (chunk > kStrokeMaxChunk) chunk = kStrokeMaxChunk;
    return chunk < kStrokeMinChunk ? 0 : chunk;
}

void FinishStrokeOutput(const StrokeMachine& end, int32_t dataLen, const float* third,
                        float* out) noexcept {
    WriteFinishedEndpoints(end, out);
    PutThirdAtEnds(dataLen, third[0], third[dataLen - 1], out);
}

bool RunStrokePass(int32_t dataLen, float* out, const float* inA, const float* inB,
                   StrokeMachine* end) noexcept {
    if (dataLen < 1) return false;
    return RunPass(BestStrokePath(dataLen), dataLen, out, inA, inB, end, nullptr);
}

void CalcStrokesOn(StrokePath path, int32_t dataLen, float* out, const float* inA, const float* inB,
                   const float* inC, StrokeRunReport* report) noexcept {
    RunStrokes(RunnableStrokePath(path), dataLen, out, inA, inB, inC, report);
}

void STROKESEG_CDECL CalcStrokes(int32_t dataLen, float* out, const float* inA, const float* inB,
                                 const float* inC) {
    const FloatEnvironmentScope floatEnvironment;
    RunStrokes(BestStrokePath(dataLen), dataLen, out, inA, inB, inC, nullptr);
}

}  // namespace strokeseg
