// Numbers as the chart writes them, independent of the C locale.
#pragma once

#include <string>

namespace strokeseg::chart {

// Fixed-point with at most `decimals` digits after the point, trailing zeros
// dropped. A value that is not finite is written as 0, so no NaN or infinity
// ever reaches a coordinate.
std::string FormatFixed(double value, int decimals);

// Shortest text that reads back as the same float; "null" for NaN and
// infinities (for the page's script data).
std::string FormatScriptFloat(float value);

}  // namespace strokeseg::chart
