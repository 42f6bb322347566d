// Choices without branches, for loops whose conditions follow the prices and
// would be mispredicted about as often as they are taken. Each picks a or b
// by a mask of all ones or all zeros, bit for bit, so a float comes back
// exactly as it went in (signed zeros and NaN payloads included).
#pragma once

#include <cstdint>
#include <cstring>

namespace strokeseg {

// All ones when condition holds, else 0.
inline uint32_t MaskOf(bool condition) { return 0u - static_cast<uint32_t>(condition); }

inline uint32_t BitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float FloatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// a where mask is all ones, b where it is 0.
inline float SelectFloat(uint32_t mask, float a, float b) {
    return FloatOf((BitsOf(a) & mask) | (BitsOf(b) & ~mask));
}

inline int32_t SelectInt(uint32_t mask, int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<uint32_t>(a) & mask) |
                                (static_cast<uint32_t>(b) & ~mask));
}

}  // namespace strokeseg
