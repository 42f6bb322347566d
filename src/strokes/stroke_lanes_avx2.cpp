// Compiled with AVX2 enabled (src/CMakeLists.txt): run only where CpuHasAvx2
// says so.
#include "common/simd.h"
#include "strokes/stroke_lanes.h"

#if defined(STROKESEG_X86)
#include <immintrin.h>

#include "strokes/stroke_lane_kernel.h"

namespace strokeseg {

namespace {

struct Avx2 {
    using F = __m256;
    using I = __m256i;
    static constexpr int kLanes = 8;
    static F LoadF(const float* p) { return _mm256_loadu_ps(p); }
    static I LoadI(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const I*>(p)); }
    static void StoreF(float* p, F v) { _mm256_storeu_ps(p, v); }
    static void StoreI(int32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<I*>(p), v); }
    static F Zero() { return _mm256_setzero_ps(); }
    static I ZeroI() { return _mm256_setzero_si256(); }
    static F Set1F(float v) { return _mm256_set1_ps(v); }
    static I Set1I(int32_t v) { return _mm256_set1_epi32(v); }
    static F AllOnes() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
    static F CastF(I v) { return _mm256_castsi256_ps(v); }
    static I CastI(F v) { return _mm256_castps_si256(v); }
    static F And(F a, F b) { return _mm256_and_ps(a, b); }
    static F Or(F a, F b) { return _mm256_or_ps(a, b); }
    static F Xor(F a, F b) { return _mm256_xor_ps(a, b); }
    static F AndNot(F a, F b) { return _mm256_andnot_ps(a, b); }  // ~a & b
    // Every mask is all ones or all zeros, so its sign bit decides.
    static F Select(F m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
    // Ordered, quiet compares: false on NaN.
    static F CmpGe(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static F CmpUnordered(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }
    static F CmpGt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    // a where a > b, else b, as with SSE2.
    static F Max(F a, F b) { return _mm256_max_ps(a, b); }
    static F Min(F a, F b) { return _mm256_min_ps(a, b); }
    static I AddI(I a, I b) { return _mm256_add_epi32(a, b); }
    static I SubI(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I AndI(I a, I b) { return _mm256_and_si256(a, b); }
    static I OrI(I a, I b) { return _mm256_or_si256(a, b); }
    static I CmpGtI(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static I CmpEqI(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static int MoveMask(F m) { return _mm256_movemask_ps(m); }
    static I SelectI(F m, I a, I b) { return CastI(Select(m, CastF(a), CastF(b))); }
    // r[u] gets bar t + u of every lane k, from lanes[k]. Lanes k and k + 4
    // are read into the two halves of one vector, four bars at a time, so
    // that the halves are transposed each on its own as four by four.
    static void LoadSteps(const float* const* lanes, int32_t t, F r[8]) {
        F rows[8];
        for (int k = 0; k < 4; ++k) {
            for (int half = 0; half < 2; ++half) {
                rows[4 * half + k] = _mm256_insertf128_ps(
                    _mm256_castps128_ps256(_mm_loadu_ps(lanes[k] + t + 4 * half)),
                    _mm_loadu_ps(lanes[k + 4] + t + 4 * half), 1);
            }
        }
        for (int half = 0; half < 2; ++half) {
            const F* in = rows + 4 * half;
            F* steps = r + 4 * half;
            const F t0 = _mm256_unpacklo_ps(in[0], in[1]), t1 = _mm256_unpackhi_ps(in[0], in[1]);
            const F t2 = _mm256_unpacklo_ps(in[2], in[3]), t3 = _mm256_unpackhi_ps(in[2], in[3]);
            steps[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
            steps[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
            steps[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
            steps[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        }
    }
};

}  // namespace

bool RunStrokeLanesAvx2(const StrokeLaneRound& round) noexcept { return RunLanes<Avx2>(round); }

}  // namespace strokeseg

#else

namespace strokeseg {

// Not an x86 target: the lanes are never chosen.
bool RunStrokeLanesAvx2(const StrokeLaneRound&) noexcept { return false; }

}  // namespace strokeseg

#endif
