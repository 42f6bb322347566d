/*
 * Turns price text and scaled integers into floats, and raw text into something a message can
 * show. Both number paths round only once, so a price comes out as the float nearest its decimal
 * value. The functions share no state.
 */
#include "price_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

// value is written only on Ok. from_chars takes no leading space or plus sign, and stopping early
// counts as failure: "1.5x" leaves ptr at the x and gives NotANumber, while "inf" parses and gives
// NotFinite.
NumberStatus ParsePrice(std::string_view text, float* value) {
    if (text.empty()) return NumberStatus::NotANumber;
    float parsed = 0.0f;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, parsed, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) return NumberStatus::OutOfRange;
    if (result.ec != std::errc() || result.ptr != end) return NumberStatus::NotANumber;
    if (!std::isfinite(parsed)) return NumberStatus::NotFinite;
    *value = parsed;
    return NumberStatus::Ok;
}

bool IsPowerOfTen(int64_t scale) {
    // p is 64-bit because the step after 10^9 makes 10^10.
    for (int64_t p = 1; p <= 1000000000; p *= 10) {
        if (scale == p) return true;
    }
    return false;
}

float ScaledPrice(int32_t value, int32_t scale) {
    // Below 2^24 both operands are exact floats (so is every power of ten up
    // to 10^9), and one float division rounds the exact quotient once.
    constexpr int32_t kExact = 1 << 24;
    if (value > -kExact && value < kExact)
        return static_cast<float>(value) / static_cast<float>(scale);

    // Larger values would be rounded on the way to float: write the exact
    // quotient as decimal text instead and parse that.
    char digits[16];
    // Negating in 64 bits keeps the lowest int32_t from overflowing.
    const auto written = std::to_chars(digits, digits + sizeof digits,
                                       value < 0 ? -static_cast<int64_t>(value) : value);
    const std::string_view whole(digits, static_cast<size_t>(written.ptr - digits));
    int decimals = 0;
    // scale must be a power of ten here: 123456789 at scale 100 counts two decimals and becomes
    // 1234567.89.
    for (int32_t s = scale; s > 1; s /= 10) ++decimals;
    std::string text = value < 0 ? "-" : "";
    const auto split = static_cast<size_t>(decimals);
    if (split == 0) {
        text += whole;
    } else if (whole.size() <= split) {
        // Values here have at least 8 digits, so only scales 10^8 and 10^9 come this way: 20000000
        // at 10^9 becomes 0.020000000.
        text += "0.";
        text.append(split - whole.size(), '0');
        text += whole;
    } else {
        text += whole.substr(0, whole.size() - split);
        text += '.';
        text += whole.substr(whole.size() - split);
    }
    float result = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

std::string Printable(std::string_view text) {
    constexpr size_t kLimit = 40;
    std::string shown;
    // The limit counts input bytes; an escaped one fills four characters.
    for (size_t i = 0; i < text.size() && i < kLimit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    if (text.size() > kLimit) shown += "...";
    return shown;
}
