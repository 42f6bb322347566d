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
    static I Set1I(int32_t v) { return _mm256_set1_epi32(v); }
    static F AllOnes() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
    static F CastF(I v) { return _mm256_castsi256_ps(v); }
    static I CastI(F v) { return _mm256_castps_si256(v); }
    static F And(F a, F b) { return _mm256_and_ps(a, b); }
    static F Or(F a, F b) { return _mm256_or_ps(a, b); }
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
    static void Transpose(F r[8]) {
        const F t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
        const F t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
        const F t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
        const F t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
        const F u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        const F u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        const F u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        const F u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        const F u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
        const F u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
        const F u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
        const F u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
        r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
        r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
        r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
        r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
        r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
        r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
        r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
        r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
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
