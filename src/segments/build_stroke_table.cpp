#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/bits.h"
#include "common/select.h"
#include "segments/segments.h"

namespace strokeseg {

namespace {

// Marks are sparse and fall where the prices put them, so a branch per bar
// would be mispredicted at nearly every mark. The bars are tested a block at
// a time into a bit mask without a branch, and only the marks (set bits) are
// visited.
constexpr int32_t kBarsPerBlock = 32;

// Bit i tells that bars[i] is a mark, for the first count bars (at most a
// block).
uint32_t MarksOf(const float* bars, int32_t count) {
#if defined(__SSE2__)
    // A whole block four bars per compare (ordered: NaN is no mark).
    if (count == kBarsPerBlock) {
        const __m128 zero = _mm_setzero_ps();
        uint32_t found = 0;
        for (int32_t i = 0; i < kBarsPerBlock; i += 4) {
            const __m128 marks = _mm_cmpgt_ps(_mm_loadu_ps(bars + i), zero);
            found |= static_cast<uint32_t>(_mm_movemask_ps(marks)) << i;
        }
        return found;
    }
#endif
    // Shifted in from the top, then down to bar i at bit i.
    uint32_t found = 0;
    for (int32_t i = 0; i < count; ++i) {
        found = found >> 1 | static_cast<uint32_t>(IsMark(bars[i])) << 31;
    }
    return found >> (kBarsPerBlock - count);
}

}  // namespace

// The open stroke's start mark stays in locals, so completing a stroke reads
// nothing back, and its direction is a select: up and down follow the
// prices and would be mispredicted as a branch half of the time.
int32_t BuildStrokeTable(int32_t dataLen, const float* marks, StrokeRecord* strokes) noexcept {
    int32_t markCount = 0;
    int32_t openBar = 0;
    float openValue = 0.0f;
    for (int32_t first = 0; first < dataLen; first += kBarsPerBlock) {
        const int32_t bars = dataLen - first < kBarsPerBlock ? dataLen - first : kBarsPerBlock;
        for (uint32_t found = MarksOf(marks + first, bars); found != 0; found &= found - 1) {
            const int32_t k = first + LowestSetBit(found);
            const float b = marks[k];
            if (markCount > 0) {
                // Equal marks make a down stroke. Marks are greater than 0, so
                // the lower and the higher of the two are plain minimum and
                // maximum.
                const float a = openValue;
                const uint32_t up = MaskOf(b > a);
                StrokeRecord& open = strokes[markCount - 1];
                open.low = SelectFloat(up, a, b);
                open.high = SelectFloat(up, b, a);
                open.direction = SelectInt(up, StrokeUp, StrokeDown);
                open.startBar = openBar;
                open.endBar = k;
            }
            strokes[markCount].startBar = k;
            openBar = k;
            openValue = b;
            ++markCount;
        }
    }
    return markCount;
}

}  // namespace strokeseg
