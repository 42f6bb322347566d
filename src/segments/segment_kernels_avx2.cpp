// Compiled with AVX2 enabled (src/CMakeLists.txt): run only where CpuHasAvx2
// says so. Everything here but the four loops of segment_kernels.h has
// internal linkage, and nothing inline is taken from the core's headers, so
// that the linker can never take an AVX2 copy of a function for the SSE2
// path.
#include "common/simd.h"
#include "segments/segment_kernels.h"

#if defined(STROKESEG_X86)
#include <immintrin.h>

namespace strokeseg {

namespace {

// For each mask of eight bars, the places of its marks, first to last, three
// bits each from bit 0, and their number from bit 24.
struct PlaceTable {
    uint32_t entry[256];
    constexpr PlaceTable() : entry() {
        for (uint32_t mask = 0; mask < 256; ++mask) {
            uint32_t places = 0;
            uint32_t count = 0;
            for (uint32_t bit = 0; bit < 8; ++bit) {
                if ((mask >> bit & 1u) != 0) places |= bit << (3 * count++);
            }
            entry[mask] = places | count << 24;
        }
    }
};
constexpr PlaceTable kPlaces{};

// Writes first plus the places of the marks in mask (eight bars) at
// found[n] and returns the new count.
inline int32_t PackEight(int32_t* found, int32_t n, int32_t first, int mask) {
    const uint32_t entry = kPlaces.entry[mask];
    const __m256i places =
        _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int32_t>(entry)),
                                           _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21)),
                         _mm256_set1_epi32(7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(found + n),
                        _mm256_add_epi32(places, _mm256_set1_epi32(first)));
    return n + static_cast<int32_t>(entry >> 24);
}

// Ordered compares, false on NaN: NaN is no mark.
inline __m256 MarksIn(const float* bars) {
    return _mm256_cmp_ps(_mm256_loadu_ps(bars), _mm256_setzero_ps(), _CMP_GT_OQ);
}

}  // namespace

int32_t PackMarksAvx2(const float* marks, int32_t first, int32_t count, int32_t* found) noexcept {
    int32_t n = 0;
    int32_t i = 0;
    // A block of 32 bars without a mark skips the stores.
    for (; i + 32 <= count; i += 32) {
        const float* block = marks + first + i;
        const __m256 m0 = MarksIn(block), m1 = MarksIn(block + 8);
        const __m256 m2 = MarksIn(block + 16), m3 = MarksIn(block + 24);
        if (_mm256_movemask_ps(_mm256_or_ps(_mm256_or_ps(m0, m1), _mm256_or_ps(m2, m3))) == 0) {
            continue;
        }
        n = PackEight(found, n, first + i, _mm256_movemask_ps(m0));
        n = PackEight(found, n, first + i + 8, _mm256_movemask_ps(m1));
        n = PackEight(found, n, first + i + 16, _mm256_movemask_ps(m2));
        n = PackEight(found, n, first + i + 24, _mm256_movemask_ps(m3));
    }
    for (; i + 8 <= count; i += 8) {
        n = PackEight(found, n, first + i, _mm256_movemask_ps(MarksIn(marks + first + i)));
    }
    for (; i < count; ++i) {
        found[n] = first + i;
        n += static_cast<int32_t>(marks[first + i] > 0.0f);
    }
    return n;
}

// A stroke is up where its end mark b is greater than its start mark a:
// its low is a and its high b; else it is down, with low b and high a.
void KeepStrokesAvx2(const float* marks, int32_t openBar, const int32_t* bars, int32_t count,
                     float* low, float* high, uint32_t* down) noexcept {
    __m256 before = _mm256_set1_ps(marks[openBar]);  // lane 0: the start of the next stroke
    const __m256i earlier = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    const __m256i allOnes = _mm256_set1_epi32(-1);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 b = _mm256_i32gather_ps(
            marks, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bars + i)), 4);
        const __m256 a = _mm256_blend_ps(_mm256_permutevar8x32_ps(b, earlier), before, 1);
        const __m256 up = _mm256_cmp_ps(b, a, _CMP_GT_OQ);
        _mm256_storeu_ps(low + i, _mm256_blendv_ps(b, a, up));
        _mm256_storeu_ps(high + i, _mm256_blendv_ps(a, b, up));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + i),
                            _mm256_xor_si256(_mm256_castps_si256(up), allOnes));
        before = _mm256_permutevar8x32_ps(b, _mm256_set1_epi32(7));
    }
    float a = _mm256_cvtss_f32(before);
    for (; i < count; ++i) {
        const float b = marks[bars[i]];
        const bool up = b > a;
        low[i] = up ? a : b;
        high[i] = up ? b : a;
        down[i] = up ? 0u : ~0u;
        a = b;
    }
}

namespace {

// The candidate test of the eight strokes from s: a down stroke whose high
// reaches the highs of the strokes two before and two after it, an up stroke
// whose low reaches their lows (non-strict); bit i for stroke s + i.
inline int CandidatesOfEight(const float* high, const float* low, const uint32_t* down, int32_t s) {
    const __m256 h = _mm256_loadu_ps(high + s);
    const __m256 l = _mm256_loadu_ps(low + s);
    const __m256 tops = _mm256_and_ps(_mm256_cmp_ps(h, _mm256_loadu_ps(high + s - 2), _CMP_GE_OQ),
                                      _mm256_cmp_ps(h, _mm256_loadu_ps(high + s + 2), _CMP_GE_OQ));
    const __m256 bottoms =
        _mm256_and_ps(_mm256_cmp_ps(l, _mm256_loadu_ps(low + s - 2), _CMP_LE_OQ),
                      _mm256_cmp_ps(l, _mm256_loadu_ps(low + s + 2), _CMP_LE_OQ));
    const __m256 isDown =
        _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + s)));
    return _mm256_movemask_ps(
        _mm256_or_ps(_mm256_and_ps(isDown, tops), _mm256_andnot_ps(isDown, bottoms)));
}

}  // namespace

int32_t FindCandidatesAvx2(const float* high, const float* low, const uint32_t* down, int32_t from,
                           int32_t to, int32_t* candidates) noexcept {
    int32_t n = 0;
    int32_t s = from;
    for (; s + 8 <= to; s += 8)
        n = PackEight(candidates, n, s, CandidatesOfEight(high, low, down, s));
    if (s < to) {
        const int inside = (1 << (to - s)) - 1;
        n = PackEight(candidates, n, s, CandidatesOfEight(high, low, down, s) & inside);
    }
    return n;
}

namespace {

// Every bar m strictly between the extremes at bars p and k gets
// ((d / w) * f) + left with d = right - left, w = k - p and f = m - p, each
// a 32-bit float operation in this order, as the SSE2 form computes it:
// eight bars at a time, four where the span holds only five to eight, each
// lane doing the same three operations. The last stores end at k - 1 and
// may overlap the ones before, which they write again with the same values.
inline void FillSpan(float* out, int32_t p, float left, int32_t k, float right) {
    const float d = right - left;
    const float w = static_cast<float>(k - p);
    const float slope = d / w;
    if (k - p > 8) {
        const __m256 slopes = _mm256_set1_ps(slope);
        const __m256 lefts = _mm256_set1_ps(left);
        const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const int32_t last = k - 8;
        for (int32_t m = p + 1;; m += 8) {
            m = m < last ? m : last;
            const __m256 f = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(m - p), steps));
            _mm256_storeu_ps(out + m, _mm256_add_ps(_mm256_mul_ps(slopes, f), lefts));
            if (m == last) return;
        }
    }
    if (k - p > 4) {
        const __m128 slopes = _mm_set1_ps(slope);
        const __m128 lefts = _mm_set1_ps(left);
        const __m128 f0 = _mm_cvtepi32_ps(_mm_setr_epi32(1, 2, 3, 4));
        const __m128 f1 =
            _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(k - p - 4), _mm_setr_epi32(0, 1, 2, 3)));
        _mm_storeu_ps(out + p + 1, _mm_add_ps(_mm_mul_ps(slopes, f0), lefts));
        _mm_storeu_ps(out + k - 4, _mm_add_ps(_mm_mul_ps(slopes, f1), lefts));
        return;
    }
    for (int32_t m = p + 1; m < k; ++m) {
        const float f = static_cast<float>(m - p);
        const float rise = slope * f;
        out[m] = rise + left;
    }
}

}  // namespace

void DrawLinesAvx2(float* out, const SegmentExtreme* extremes, int32_t last) noexcept {
    for (int32_t i = 0; i < last; ++i) {
        const SegmentExtreme a = extremes[i];
        const SegmentExtreme b = extremes[i + 1];
        FillSpan(out, a.bar, a.value, b.bar, b.value);
        out[b.bar] = b.value;
    }
}

}  // namespace strokeseg

#endif
