#include <cstring>

#include "common/bits.h"
#include "common/float_environment.h"
#include "common/select.h"
#include "common/series.h"
#include "common/simd.h"
#include "common/work_table.h"
#include "strokes/stroke_lanes.h"
#include "strokes/stroke_machine.h"
#include "strokes/strokes.h"

namespace strokeseg {

namespace {

// The bars of a zig-zag's warm-up that may fail to lie beyond their
// neighbours.
constexpr int32_t kZigzagMisses = 2;

int32_t LanesOf(StrokePath path) {
#if defined(STROKESEG_HAS_SSE2)
    if (path == StrokePathAvx2) return 8;
    if (path == StrokePathSse2) return 4;
#else
    (void)path;
#endif
    return 0;
}

// The bars a round of `lanes` chunks can take from `next` on: each chunk a
// multiple of 8 and at most kStrokeMaxChunk bars; 0 when too few are left.
int32_t ChunkFrom(int32_t next, int32_t dataLen, int32_t lanes) {
    int32_t chunk = (dataLen - next) / lanes / 8 * 8;
    if (chunk > kStrokeMaxChunk) chunk = kStrokeMaxChunk;
    return chunk < kStrokeMinChunk ? 0 : chunk;
}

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

// Writes into moved, at its bar, each endpoint that lane k's chunk let a
// further fractal of the same kind replace: one after which the last
// endpoint changed without being made final. Before the first endpoint the
// last one is none, at bar 0, where no endpoint can lie. Which steps move
// the endpoint follows the prices, so every step stores: the others into
// bar 0, cleared again at the end.
void ApplyLaneMoves(const int32_t* lastBars, const float* lastValues, const uint32_t* finalBits,
                    int32_t lanes, int32_t chunk, int32_t k, int32_t endedBar, float* moved) {
    for (int32_t t = 0; t < chunk; ++t) {
        const int32_t cell = t * lanes + k;
        const int32_t bar = lastBars[cell];
        const int32_t after = t + 1 < chunk ? lastBars[cell + lanes] : endedBar;
        const uint32_t kept = finalBits[cell / 32] >> (cell % 32) & 1u;
        const uint32_t replaced = MaskOf(after != bar) & (kept - 1u);
        moved[SelectInt(replaced, bar, 0)] = lastValues[cell];
    }
    moved[0] = 0.0f;
}

// Whether all but a few of bars from + 1 to to - 2 lie beyond both their
// neighbours (a higher high or a lower low than both): a zig-zag, in which
// every merged bar is a fractal and the distance rule alone picks the
// endpoints, so that their phase goes back to the first bar and no guess a
// warm-up back finds it. Such a series starts on the scalar machine.
bool LooksLikeZigzag(const float* high, const float* low, int32_t from, int32_t to) {
    int32_t beyond = 0;
    for (int32_t j = from + 1; j + 1 < to; ++j) {
        // Bitwise, so that the test has no branch to mispredict.
        const bool peak = (high[j] > high[j - 1]) & (high[j] > high[j + 1]);
        const bool trough = (low[j] < low[j - 1]) & (low[j] < low[j + 1]);
        beyond += static_cast<int32_t>(peak | trough);
    }
    return beyond + kZigzagMisses >= to - from - 2;
}

// The scalar machine over bars from to to - 1, with the moves when wanted.
void RunScalar(StrokeMachine* machine, int32_t from, int32_t to, const float* inA, const float* inB,
               float* out, float* moved) {
    if (moved == nullptr) {
        RunStrokeMachine(machine, from, to, inA, inB, out);
    } else {
        RunStrokeMachineWithMoves(machine, from, to, inA, inB, out, moved);
    }
}

}  // namespace

StrokePath BestStrokePath(int32_t dataLen) noexcept {
#if defined(STROKESEG_HAS_SSE2)
    // Asking the processor costs a few hundred cycles on bare metal, but a
    // trap into the hypervisor (over a microsecond each) in a virtual
    // machine: on short series that is more than the AVX2 lanes save.
    if (dataLen < kAvx2FromBars) return StrokePathSse2;
    return CpuHasAvx2() ? StrokePathAvx2 : StrokePathSse2;
#else
    (void)dataLen;
    return StrokePathScalar;
#endif
}

namespace {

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

// One round of `lanes` chunks from bar `next` on, from and to *truth;
// returns how many chunks had to be run again (all of them when lane 0 did).
int32_t RunRound(int32_t lanes, int32_t next, int32_t chunk, const float* inA, const float* inB,
                 const LaneScratch& scratch, StrokeMachine* truth, float* out, float* moved) {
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
    const int32_t words = lanes * chunk / 32;
    const bool ran = lanes == 8 ? RunStrokeLanesAvx2(round) : RunStrokeLanesSse2(round);
    if (!ran) {
        // Lane 0 failed its guess: the whole round goes to the scalar machine.
        RunScalar(truth, next, next + lanes * chunk, inA, inB, out, moved);
        return lanes;
    }
    ClearSeries(lanes * chunk, out + next);
    // In order: a lane whose warm-up ended in the true state did exactly
    // what the scalar machine would have done; any other chunk is run again
    // from the true state. The lanes' endpoints go to out afterwards: each
    // lies before the end of its chunk, after the zeros that a chunk run
    // again writes.
    int32_t rerun = 0;
    for (int32_t k = 0; k < lanes; ++k) {
        const int32_t chunkStart = next + k * chunk;
        if (std::memcmp(&warmedUp[k], truth, sizeof *truth) == 0) {
            *truth = ended[k];
            if (moved != nullptr) {
                ApplyLaneMoves(scratch.lastBars, scratch.lastValues, scratch.finalBits, lanes,
                               chunk, k, truth->choice.last.markBar, moved);
            }
        } else {
            DropLane(scratch.finalBits, words, lanes, k);
            RunScalar(truth, chunkStart, chunkStart + chunk, inA, inB, out, moved);
            ++rerun;
        }
    }
    ApplyRound(scratch.lastBars, scratch.lastValues, scratch.finalBits, words, out);
    return rerun;
}

// The pass on a path that this processor runs.
bool RunPass(StrokePath path, int32_t dataLen, float* out, const float* inA, const float* inB,
             StrokeMachine* end, float* moved, StrokeRunReport* report) {
    StrokeMachine truth = StartStrokeMachine(0, inA[0], inB[0]);
    out[0] = 0.0f;
    int32_t next = 1;
    const int32_t lanes = LanesOf(path);
    // The first chunk starts where its lane's warm-up fits before it, and
    // the guess is not bar 0 (the true start, with a direction the lanes
    // do not keep).
    const int32_t firstStart = kStrokeWarmUp + 2;
    const int32_t firstChunk =
        lanes > 0 && firstStart < dataLen ? ChunkFrom(firstStart, dataLen, lanes) : 0;
    if (firstChunk > 0) {
        const int32_t cells = lanes * firstChunk;
        void* area = ObtainWorkTable(cells + cells / 32 + 1, sizeof(int32_t) + sizeof(float),
                                     TableUncleared);
        if (area == nullptr) return false;
        LaneScratch scratch{static_cast<int32_t*>(area), nullptr, nullptr};
        scratch.lastValues = reinterpret_cast<float*>(scratch.lastBars + cells);
        scratch.finalBits = reinterpret_cast<uint32_t*>(scratch.lastValues + cells);

        RunScalar(&truth, 1, firstStart, inA, inB, out, moved);
        next = firstStart;
        // Where most lanes of a round had to be run again (merged bars or
        // strokes longer than the warm-up), the next rounds go to the scalar
        // machine alone, twice as many after each such round, so that such
        // series cost little more than the scalar machine.
        int32_t backOff = 0;
        int32_t scalarRounds = 0;
        if (LooksLikeZigzag(inA, inB, 1, firstStart)) backOff = scalarRounds = 1;
        for (int32_t chunk = firstChunk; chunk > 0; chunk = ChunkFrom(next, dataLen, lanes)) {
            if (scalarRounds > 0) {
                RunScalar(&truth, next, next + lanes * chunk, inA, inB, out, moved);
                --scalarRounds;
            } else {
                const int32_t rerun =
                    RunRound(lanes, next, chunk, inA, inB, scratch, &truth, out, moved);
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
        ReleaseWorkTable(area);
    }
    RunScalar(&truth, next, dataLen, inA, inB, out, moved);
    *end = truth;
    return true;
}

// CalcStrokes on a path that this processor runs.
void RunStrokes(StrokePath path, int32_t dataLen, float* out, const float* inA, const float* inB,
                const float* inC, StrokeRunReport* report) {
    if (report != nullptr) *report = StrokeRunReport{0, 0, 0};
    if (dataLen < 1) return;
    StrokeMachine end;
    if (!RunPass(path, dataLen, out, inA, inB, &end, nullptr, report)) {
        // The defined "nothing found": all zeros.
        ClearSeries(dataLen, out);
        return;
    }
    WriteFinishedEndpoints(end, out);

    out[dataLen - 1] = inC[dataLen - 1];
    out[0] = inC[0];
}

}  // namespace

bool RunStrokePass(int32_t dataLen, float* out, const float* inA, const float* inB,
                   StrokeMachine* end, float* moved) noexcept {
    if (dataLen < 1) return false;
    return RunPass(BestStrokePath(dataLen), dataLen, out, inA, inB, end, moved, nullptr);
}

void CalcStrokesOn(StrokePath path, int32_t dataLen, float* out, const float* inA, const float* inB,
                   const float* inC, StrokeRunReport* report) noexcept {
    if (path == StrokePathAvx2 && !CpuHasAvx2()) path = StrokePathSse2;
    RunStrokes(path, dataLen, out, inA, inB, inC, report);
}

void STROKESEG_CDECL CalcStrokes(int32_t dataLen, float* out, const float* inA, const float* inB,
                                 const float* inC) {
    const FloatEnvironmentScope floatEnvironment;
    RunStrokes(BestStrokePath(dataLen), dataLen, out, inA, inB, inC, nullptr);
}

}  // namespace strokeseg
