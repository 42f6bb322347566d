// Series conventions shared by both calculation functions.
//
// A series is dataLen 32-bit floats, bar 0 the oldest. In a mark series a
// value greater than 0 marks a bar; 0, negative values and NaN are no marks.
// All comparisons on series values are ordered float comparisons, false when
// an operand is NaN.
#pragma once

#include <cstdint>

namespace strokeseg {

enum FractalKind : int32_t {
    FractalNone = 0,
    FractalTop = 1,
    FractalBottom = 2,
};

inline bool IsMark(float value) { return value > 0.0f; }

inline void ClearSeries(int32_t dataLen, float* series) {
    for (int32_t i = 0; i < dataLen; ++i) series[i] = 0.0f;
}

}  // namespace strokeseg
