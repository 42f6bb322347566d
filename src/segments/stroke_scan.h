// Finding the marks of a series and the strokes between them, shared by
// BuildStrokeTable and the one-pass polyline of CalcSegments.
#pragma once

#include <cstdint>

#include "common/bits.h"
#include "common/block_mask.h"
#include "common/select.h"
#include "common/simd.h"
#include "segments/stroke_record.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace strokeseg {

// Marks are sparse and fall where the prices put them: the bars are tested a
// block at a time, and only the marks are visited.
constexpr int32_t kMarkBlock = kBarBlock;

struct IsMarkTest {
    static bool Holds(float value) { return IsMark(value); }
#if defined(STROKESEG_HAS_SSE2)
    // Ordered: NaN is no mark.
    static uint32_t Holds4(const float* bars) {
        return static_cast<uint32_t>(
            _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(bars), _mm_setzero_ps())));
    }
#endif
};

// Bit i tells that bars[i] is a mark, for the first count bars (1 to a
// block).
inline uint32_t MarksOf(const float* bars, int32_t count) {
    return BlockMask<IsMarkTest>(bars, count);
}

// Calls visit(k, marks[k]) for every mark k of the series, in order. How
// many marks a mask holds follows the prices, and the end of each mask's
// loop is mispredicted about once: where the processor has 64-bit
// registers, two blocks are visited as one mask; the 32-bit DLL, where such
// a mask takes two registers, measured slower with it and visits one.
template <class Visit>
inline void ForEachMark(int32_t dataLen, const float* marks, Visit visit) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    for (int32_t first = 0; first < dataLen; first += 2 * kMarkBlock) {
        const int32_t bars = dataLen - first < kMarkBlock ? dataLen - first : kMarkBlock;
        uint64_t found = MarksOf(marks + first, bars);
        if (dataLen - first > kMarkBlock) {
            const int32_t rest = dataLen - first - kMarkBlock;
            found |= static_cast<uint64_t>(
                         MarksOf(marks + first + kMarkBlock, rest < kMarkBlock ? rest : kMarkBlock))
                     << kMarkBlock;
        }
        for (; found != 0; found &= found - 1) {
            const int32_t k = first + LowestSetBit64(found);
            visit(k, marks[k]);
        }
    }
#else
    for (int32_t first = 0; first < dataLen; first += kMarkBlock) {
        const int32_t bars = dataLen - first < kMarkBlock ? dataLen - first : kMarkBlock;
        for (uint32_t found = MarksOf(marks + first, bars); found != 0; found &= found - 1) {
            const int32_t k = first + LowestSetBit(found);
            visit(k, marks[k]);
        }
    }
#endif
}

// The stroke from the mark a at startBar to the mark b at endBar. Equal marks
// make a down stroke. Marks are greater than 0, so the lower and the higher of
// the two are plain minimum and maximum; the direction is a select, as up and
// down follow the prices and would be mispredicted as a branch half of the
// time.
inline StrokeRecord StrokeBetween(int32_t startBar, float a, int32_t endBar, float b) {
    const uint32_t up = MaskOf(b > a);
    return StrokeRecord{SelectFloat(up, a, b), SelectFloat(up, b, a),
                        SelectInt(up, StrokeUp, StrokeDown), startBar, endBar};
}

}  // namespace strokeseg
