#include "segments/segments.h"
#include "segments/stroke_scan.h"

namespace strokeseg {

// The open stroke's start mark stays in locals, so completing a stroke reads
// nothing back.
int32_t BuildStrokeTable(int32_t dataLen, const float* marks, StrokeRecord* strokes) noexcept {
    int32_t markCount = 0;
    int32_t openBar = 0;
    float openValue = 0.0f;
    ForEachMark(dataLen, marks, [&](int32_t k, float b) {
        if (markCount > 0) strokes[markCount - 1] = StrokeBetween(openBar, openValue, k, b);
        strokes[markCount].startBar = k;
        openBar = k;
        openValue = b;
        ++markCount;
    });
    return markCount;
}

}  // namespace strokeseg
