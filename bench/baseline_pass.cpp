#include "baseline_pass.h"

// Built on its own with the core's flags and reached through a pointer, so
// the compiler can neither drop it nor fold it into the caller. Each bar
// costs one comparison and one select, which the compiler vectorises: what
// is left is the memory traffic of touching the four series once.
void STROKESEG_CDECL BaselinePass(int32_t dataLen, float* out, const float* inA, const float* inB,
                                  const float* inC) {
    for (int32_t i = 0; i < dataLen; ++i) out[i] = inA[i] > inB[i] ? inC[i] : 0.0f;
}
