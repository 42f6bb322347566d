#include "segments/segments.h"

int32_t BuildStrokeTable(int32_t dataLen, const float* marks, StrokeRecord* strokes) noexcept {
    int32_t markCount = 0;
    for (int32_t k = 0; k < dataLen; ++k) {
        if (!IsMark(marks[k])) continue;
        if (markCount > 0) {
            StrokeRecord& open = strokes[markCount - 1];
            open.endBar = k;
            const float a = marks[open.startBar];
            const float b = marks[k];
            // Equal marks make a down stroke.
            if (b > a) {
                open.low = a;
                open.high = b;
                open.direction = StrokeUp;
            } else {
                open.low = b;
                open.high = a;
                open.direction = StrokeDown;
            }
        }
        strokes[markCount].startBar = k;
        ++markCount;
    }
    return markCount;
}
