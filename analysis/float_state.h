// When a call of the analysis library must switch to the IEEE default
// floating-point state, and the switch itself.
//
// The library's answers are those of the default state (every exception
// masked, round to nearest, no flush-to-zero, no denormals-are-zero), and a
// call hands the caller's MXCSR back exactly as it found it, without a flag
// of its own. The switch (one read of MXCSR and two writes) costs about a
// tenth of a stream read after one bar, so the stream's evaluations skip it
// where it cannot matter: they only compare values and do no arithmetic, and
// a comparison whose operands are all ordinary (neither NaN nor denormal;
// zeros and infinities are) gives the same answer in every state, traps in
// none and raises no flag. So an evaluation needs the switch exactly when
// something it compares is not ordinary: a value the object holds from
// before, or one the evaluation brings, the values of the forming bar that
// an update replaced and a replay feeds again included. Everything that
// does arithmetic (the segment line) or runs over a whole series switches
// always.
#pragma once

#include <cstdint>

#include "common/float_environment.h"
#include "common/select.h"

namespace strokeseg::analysis {

// Neither NaN nor denormal, without a branch.
inline bool IsOrdinary(float value) {
    const uint32_t magnitude = BitsOf(value) & 0x7FFFFFFFu;
    return (static_cast<uint32_t>(magnitude == 0) | (magnitude == 0x7F800000u) |
            (magnitude - 0x00800000u < 0x7F800000u - 0x00800000u)) != 0;
}

// The three values of a bar.
inline bool AreOrdinary(float high, float low, float third) {
    return (static_cast<uint32_t>(IsOrdinary(high)) & IsOrdinary(low) & IsOrdinary(third)) != 0;
}

// The values of count bars.
inline bool AreOrdinary(int32_t count, const float* high, const float* low, const float* third) {
    uint32_t ordinary = 1;
    for (int32_t i = 0; i < count; ++i) {
        ordinary &= static_cast<uint32_t>(AreOrdinary(high[i], low[i], third[i]));
    }
    return ordinary != 0;
}

// run() in the default state, unless everything it compares is ordinary
// (comparesOnlyOrdinary); either way the caller's state comes back as it
// was. Returns what run() returns.
template <typename Run>
auto InDefaultFloatStateUnless(bool comparesOnlyOrdinary, const Run& run) {
    if (comparesOnlyOrdinary) return run();
    const FloatEnvironmentScope defaultState;
    return run();
}

}  // namespace strokeseg::analysis
