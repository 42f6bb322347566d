/*
 * Gives the lane kernel its four-lane SSE2 operations: one struct of static wrappers, passed as a
 * template argument to RunLanes, which runs the round. Comparisons yield masks of all ones or all
 * zeros per lane, and the selects and bitwise operations consume them. In a build without SSE2 the
 * entry point only returns false.
 */
#include "common/simd.h"
#include "strokes/stroke_lanes.h"

#if defined(STROKESEG_HAS_SSE2)
#include <emmintrin.h>

#include "strokes/stroke_lane_kernel.h"

namespace strokeseg {

namespace {

struct Sse2 {
    using F = __m128;
    using I = __m128i;
    // A round holds one cell per lane and step: at 1984 steps that is 4 * 1984 = 7936 cells and
    // 7936 / 32 = 248 words of final bits.
    static constexpr int kLanes = 4;
    static F LoadF(const float* p) { return _mm_loadu_ps(p); }
    static I LoadI(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const I*>(p)); }
    static void StoreF(float* p, F v) { _mm_storeu_ps(p, v); }
    static void StoreI(int32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<I*>(p), v); }
    static F Zero() { return _mm_setzero_ps(); }
    static I ZeroI() { return _mm_setzero_si128(); }
    static F Set1F(float v) { return _mm_set1_ps(v); }
    static I Set1I(int32_t v) { return _mm_set1_epi32(v); }
    static F AllOnes() { return _mm_castsi128_ps(_mm_set1_epi32(-1)); }
    static F CastF(I v) { return _mm_castsi128_ps(v); }
    static I CastI(F v) { return _mm_castps_si128(v); }
    static F And(F a, F b) { return _mm_and_ps(a, b); }
    static F Or(F a, F b) { return _mm_or_ps(a, b); }
    static F Xor(F a, F b) { return _mm_xor_ps(a, b); }
    static F AndNot(F a, F b) { return _mm_andnot_ps(a, b); }  // ~a & b
    // Mixes bit by bit, so each lane of m must be all ones or all zeros; a mask with only its sign
    // bit set would blend the two values.
    static F Select(F m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
    // Ordered compares: false on NaN.
    static F CmpGe(F a, F b) { return _mm_cmpge_ps(a, b); }
    static F CmpUnordered(F a, F b) { return _mm_cmpunord_ps(a, b); }
    static F CmpGt(F a, F b) { return _mm_cmpgt_ps(a, b); }
    // a where a > b, else b (maxps and minps return their second operand
    // on NaN and on equal values).
    static F Max(F a, F b) { return _mm_max_ps(a, b); }
    // Operand order matters: Min(NaN, 3) gives 3, but Min(3, NaN) gives NaN.
    static F Min(F a, F b) { return _mm_min_ps(a, b); }
    static I AddI(I a, I b) { return _mm_add_epi32(a, b); }
    static I SubI(I a, I b) { return _mm_sub_epi32(a, b); }
    static I AndI(I a, I b) { return _mm_and_si128(a, b); }
    static I OrI(I a, I b) { return _mm_or_si128(a, b); }
    static I CmpGtI(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static I CmpEqI(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static int MoveMask(F m) { return _mm_movemask_ps(m); }
    // The casts keep the bits and convert nothing, so integers pass through the float select
    // unchanged.
    static I SelectI(F m, I a, I b) { return CastI(Select(m, CastF(a), CastF(b))); }
    // r[u] gets bar t + u of every lane k, from lanes[k].
    static void LoadSteps(const float* const* lanes, int32_t t, F r[4]) {
        // Reads bars t to t + 3 of each lane. With t = 8, r[1] first holds bars 8 to 11 of lane 1,
        // and after the transpose bar 9 of lanes 0 to 3.
        for (int k = 0; k < 4; ++k) r[k] = LoadF(lanes[k] + t);
        _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
    }
};

}  // namespace

bool RunStrokeLanesSse2(const StrokeLaneRound& round) noexcept { return RunLanes<Sse2>(round); }

}  // namespace strokeseg

#else

namespace strokeseg {

// Without SSE2 the lanes are never chosen.
bool RunStrokeLanesSse2(const StrokeLaneRound&) noexcept { return false; }

}  // namespace strokeseg

#endif
