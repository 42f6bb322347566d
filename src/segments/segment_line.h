// The straight line between two segment extremes, shared by FillSegmentLines
// and the one-pass polyline of CalcSegments.
#pragma once

#include <cstdint>

#include "common/simd.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace strokeseg {

// Every bar m strictly between the extremes at bars p and k (values left and
// right) gets ((d / w) * f) + left with d = right - left, w = k - p and
// f = m - p, each step a 32-bit float operation in exactly this order; the
// last bit depends on it. Eight bars at a time, in two vectors of four, where
// the span holds more than eight, four where it holds five to eight, each
// lane doing the same three operations; the last stores end at k - 1 and may
// overlap the ones before, which they write again with the same values.
inline void FillSpan(float* out, int32_t p, float left, int32_t k, float right) noexcept {
    const float d = right - left;
    const float w = static_cast<float>(k - p);
    const float slope = d / w;
#if defined(STROKESEG_HAS_SSE2)
    if (k - p > 4) {
        const __m128 slopes = _mm_set1_ps(slope);
        const __m128 lefts = _mm_set1_ps(left);
        const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
        const __m128i four = _mm_set1_epi32(4);
        // Eight bars a round, the last round ending at k - 1.
        if (k - p > 8) {
            const int32_t last = k - 8;
            for (int32_t m = p + 1;; m += 8) {
                m = m < last ? m : last;
                const __m128i fromM = _mm_add_epi32(_mm_set1_epi32(m - p), steps);
                const __m128 f0 = _mm_cvtepi32_ps(fromM);
                const __m128 f1 = _mm_cvtepi32_ps(_mm_add_epi32(fromM, four));
                _mm_storeu_ps(out + m, _mm_add_ps(_mm_mul_ps(slopes, f0), lefts));
                _mm_storeu_ps(out + m + 4, _mm_add_ps(_mm_mul_ps(slopes, f1), lefts));
                if (m == last) return;
            }
        }
        // Five to eight bars: the first four and the last four.
        const __m128 f0 = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(1), steps));
        const __m128 f1 = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(k - p - 4), steps));
        _mm_storeu_ps(out + p + 1, _mm_add_ps(_mm_mul_ps(slopes, f0), lefts));
        _mm_storeu_ps(out + k - 4, _mm_add_ps(_mm_mul_ps(slopes, f1), lefts));
        return;
    }
#endif
    for (int32_t m = p + 1; m < k; ++m) {
        const float f = static_cast<float>(m - p);
        const float rise = slope * f;
        out[m] = rise + left;
    }
}

}  // namespace strokeseg
