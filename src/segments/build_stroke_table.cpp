#include "common/bits.h"
#include "segments/segments.h"
#include "segments/stroke_scan.h"

namespace strokeseg {

// The open stroke's start mark stays in locals, so completing a stroke reads
// nothing back.
int32_t BuildStrokeTable(int32_t dataLen, const float* marks, StrokeRecord* strokes) noexcept {
    int32_t markCount = 0;
    int32_t openBar = 0;
    float openValue = 0.0f;
    for (int32_t first = 0; first < dataLen; first += kMarkBlock) {
        const int32_t bars = dataLen - first < kMarkBlock ? dataLen - first : kMarkBlock;
        for (uint32_t found = MarksOf(marks + first, bars); found != 0; found &= found - 1) {
            const int32_t k = first + LowestSetBit(found);
            const float b = marks[k];
            if (markCount > 0) strokes[markCount - 1] = StrokeBetween(openBar, openValue, k, b);
            strokes[markCount].startBar = k;
            openBar = k;
            openValue = b;
            ++markCount;
        }
    }
    return markCount;
}

}  // namespace strokeseg
