#include "segments/segments.h"

// Every bar between two endpoints gets ((d / w) * f) + left, each step a
// 32-bit float operation in exactly this order; the last bit depends on it.
void FillSegmentLines(int32_t dataLen, float* out) noexcept {
    int32_t prevEndpoint = -1;
    for (int32_t k = 0; k < dataLen; ++k) {
        if (!IsMark(out[k])) continue;
        if (prevEndpoint >= 0) {
            const float left = out[prevEndpoint];
            const float d = out[k] - left;
            const float w = static_cast<float>(k - prevEndpoint);
            const float slope = d / w;
            for (int32_t m = prevEndpoint + 1; m < k; ++m) {
                const float f = static_cast<float>(m - prevEndpoint);
                const float rise = slope * f;
                out[m] = rise + left;
            }
        }
        prevEndpoint = k;
    }
}
