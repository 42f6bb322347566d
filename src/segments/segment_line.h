// The straight line between two segment extremes, shared by FillSegmentLines
// and the one-pass polyline of CalcSegments.
#pragma once

#include <cstdint>

namespace strokeseg {

// Every bar m strictly between the extremes at bars p and k (values left and
// right) gets ((d / w) * f) + left with d = right - left, w = k - p and
// f = m - p, each step a 32-bit float operation in exactly this order; the
// last bit depends on it.
inline void FillSpan(float* out, int32_t p, float left, int32_t k, float right) noexcept {
    const float d = right - left;
    const float w = static_cast<float>(k - p);
    const float slope = d / w;
    for (int32_t m = p + 1; m < k; ++m) {
        const float f = static_cast<float>(m - p);
        const float rise = slope * f;
        out[m] = rise + left;
    }
}

}  // namespace strokeseg
