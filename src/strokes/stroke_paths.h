// The ways function 1's pass can run, in one table: the scalar machine alone,
// or the machine on speculative lanes of one instruction set each
// (stroke_lanes.h). The pass, the choice of a path, the tests and the
// benchmarks all read it, so a new path is one more row.
//
// STROKESEG_SIMD=scalar, sse2 or avx2 in the environment forces a path for
// every call (where this processor runs it, else the fastest below it that
// it runs), for tests and benchmarks. It is read once per process.
#pragma once

#include <cstdint>

#include "strokes/stroke_lanes.h"

namespace strokeseg {

enum StrokePath : int32_t {
    StrokePathScalar = 0,
    StrokePathSse2 = 1,
    StrokePathAvx2 = 2,
};
constexpr int32_t kStrokePathCount = 3;

struct StrokePathEntry {
    const char* name;         // as STROKESEG_SIMD names it
    int32_t lanes;            // 0: the scalar machine alone
    bool (*runs)() noexcept;  // whether this processor and build run it
    bool (*runLanes)(const StrokeLaneRound& round) noexcept;  // null for the scalar machine
};

// Indexed by StrokePath, slowest first.
extern const StrokePathEntry kStrokePaths[kStrokePathCount];

inline const StrokePathEntry& StrokePathInfo(StrokePath path) { return kStrokePaths[path]; }

// The lanes a path runs at once (0: the scalar machine alone).
inline int32_t LanesOf(StrokePath path) { return StrokePathInfo(path).lanes; }

// The path itself where this processor runs it, else the fastest below it
// that it runs.
StrokePath RunnableStrokePath(StrokePath path) noexcept;

// The path forced by STROKESEG_SIMD, or -1 where it is unset or names none.
int32_t ForcedStrokePath() noexcept;

// The path function 1 takes for dataLen bars: the forced one, else the
// fastest this processor runs, where a round of its lanes fits into dataLen
// bars (the processor is not asked for series too short for any lanes).
StrokePath BestStrokePath(int32_t dataLen) noexcept;

}  // namespace strokeseg
