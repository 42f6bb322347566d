#include "common/simd.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>
#endif

#include "segments/segment_line.h"
#include "segments/segments.h"

namespace strokeseg {

namespace {

// Endpoints lie tens of bars apart, so the search for the next one takes
// blocks of 16 bars with one test each: four vector compares of four floats
// against 0, or-ed together; only the block that holds an endpoint is looked
// at bar by bar. Ordered compares, like IsMark: NaN is no mark.
constexpr int32_t kBarsPerBlock = 16;

bool BlockHoldsMark(const float* bars) {
#if defined(STROKESEG_HAS_SSE2)
    const __m128 zero = _mm_setzero_ps();
    const __m128 marks = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(bars), zero),
                                             _mm_cmpgt_ps(_mm_loadu_ps(bars + 4), zero)),
                                   _mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(bars + 8), zero),
                                             _mm_cmpgt_ps(_mm_loadu_ps(bars + 12), zero)));
    return _mm_movemask_ps(marks) != 0;
#else
    bool any = false;
    for (int32_t i = 0; i < kBarsPerBlock; ++i) any |= IsMark(bars[i]);
    return any;
#endif
}

int32_t NextEndpoint(const float* out, int32_t from, int32_t dataLen) {
    int32_t k = from;
    while (dataLen - k >= kBarsPerBlock && !BlockHoldsMark(out + k)) k += kBarsPerBlock;
    while (k < dataLen && !IsMark(out[k])) ++k;
    return k;
}

}  // namespace

void FillSegmentLines(int32_t dataLen, float* out) noexcept {
    int32_t prevEndpoint = NextEndpoint(out, 0, dataLen);
    for (int32_t k = NextEndpoint(out, prevEndpoint + 1, dataLen); k < dataLen;
         k = NextEndpoint(out, k + 1, dataLen)) {
        FillSpan(out, prevEndpoint, out[prevEndpoint], k, out[k]);
        prevEndpoint = k;
    }
}

}  // namespace strokeseg
