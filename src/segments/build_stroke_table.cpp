#include "common/select.h"
#include "segments/segments.h"

// The open stroke's start mark stays in locals, so completing a stroke reads
// nothing back, and its direction is a select: up and down follow the
// prices and would be mispredicted as a branch half of the time.
int32_t BuildStrokeTable(int32_t dataLen, const float* marks, StrokeRecord* strokes) noexcept {
    int32_t markCount = 0;
    int32_t openBar = 0;
    float openValue = 0.0f;
    for (int32_t k = 0; k < dataLen; ++k) {
        const float b = marks[k];
        if (!IsMark(b)) continue;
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
    return markCount;
}
