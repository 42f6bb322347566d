/*
 * Writes numbers through std::to_chars into a stack buffer and falls back to a fixed word, 0 or
 * null, when the value is not finite or does not fit.
 */
#include "chart_number.h"

#include <charconv>
#include <cmath>

namespace strokeseg::chart {

std::string FormatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    char text[400];  // enough for any double in fixed notation
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                      decimals < 0 ? 0 : decimals);
    if (result.ec != std::errc()) return "0";
    std::string written(text, result.ptr);
    // Without a point the zeros count: 100 must not become 1. With one, 2.500 becomes 2.5 and 3.00
    // becomes 3.
    if (written.find('.') != std::string::npos) {
        while (written.back() == '0') written.pop_back();
        if (written.back() == '.') written.pop_back();
    }
    // At two decimals -0.001 is written as -0.00 and trimmed to -0.
    if (written == "-0") written = "0";
    return written;
}

std::string FormatScriptFloat(float value) {
    if (!std::isfinite(value)) return "null";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    if (result.ec != std::errc()) return "null";
    return std::string(text, result.ptr);
}

}  // namespace strokeseg::chart
