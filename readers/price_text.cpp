#include "price_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "utf8_text.h"

namespace strokeseg::readers {

namespace {

// Short plain decimals, as price files hold them: [-]digits[.digits] with at
// most seven digits in all. Their digits make an integer below 2^24 and the
// power of ten is at most 10^7, both exact floats, so one float division
// rounds the exact value once, which is what from_chars gives. False for
// any other text, which from_chars then reads.
bool ParseShortDecimal(std::string_view text, float* value) {
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) ++i;
    int32_t digits = 0;
    int count = 0, decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++count > 7) return false;
            digits = digits * 10 + (c - '0');
            if (decimals >= 0) ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    static const float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const float parsed = static_cast<float>(digits) / kPowers[decimals > 0 ? decimals : 0];
    *value = negative ? -parsed : parsed;
    return true;
}

}  // namespace

NumberStatus ParsePrice(std::string_view text, float* value) {
    if (text.empty()) return NumberStatus::NotANumber;
    if (ParseShortDecimal(text, value)) return NumberStatus::Ok;
    float parsed = 0.0f;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, parsed, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) return NumberStatus::OutOfRange;
    if (result.ec != std::errc() || result.ptr != end) return NumberStatus::NotANumber;
    if (!std::isfinite(parsed)) return NumberStatus::NotFinite;
    *value = parsed;
    return NumberStatus::Ok;
}

NumberStatus ParseMarkedPrice(std::string_view text, char decimalMark, float* value) {
    const char groupMark = decimalMark == ',' ? '.' : ',';
    char plain[64];
    size_t size = 0;
    size_t i = 0;
    if (!text.empty() && text[0] == '-') plain[size++] = text[i++];
    // Digits before the decimal mark, in groups of three after the first
    // when group marks are used at all.
    size_t run = 0;
    bool grouped = false;
    for (; i < text.size() && text[i] != decimalMark; ++i) {
        const char c = text[i];
        if (c == groupMark) {
            if (run == 0 || run > 3 || (grouped && run != 3)) return NumberStatus::NotANumber;
            grouped = true;
            run = 0;
            continue;
        }
        if (size + 2 >= sizeof plain) return NumberStatus::NotANumber;
        plain[size++] = c;
        ++run;
    }
    if (grouped && run != 3) return NumberStatus::NotANumber;
    if (i < text.size()) {
        plain[size++] = '.';
        for (++i; i < text.size(); ++i) {
            if (size + 1 >= sizeof plain || text[i] == groupMark || text[i] == decimalMark) {
                return NumberStatus::NotANumber;
            }
            plain[size++] = text[i];
        }
    }
    return ParsePrice(std::string_view(plain, size), value);
}

bool IsPowerOfTen(int64_t scale) {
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
    const auto written = std::to_chars(digits, digits + sizeof digits,
                                       value < 0 ? -static_cast<int64_t>(value) : value);
    const std::string_view whole(digits, static_cast<size_t>(written.ptr - digits));
    int decimals = 0;
    for (int32_t s = scale; s > 1; s /= 10) ++decimals;
    std::string text = value < 0 ? "-" : "";
    const auto split = static_cast<size_t>(decimals);
    if (split == 0) {
        text += whole;
    } else if (whole.size() <= split) {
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
    size_t i = 0;
    for (; i < text.size() && i < kLimit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = Utf8Length(text, i);
        // U+0080 to U+009F are control characters too.
        const bool control =
            length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else if (length > 0 && !control) {
            shown.append(text, i, length);
            i += length - 1;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    if (i < text.size()) shown += "...";
    return shown;
}

bool ExpandMagnitude(std::string_view text, char decimalMark, std::string* plain) {
    if (text.empty()) return false;
    int shift = 0;
    switch (text.back()) {
        case 'K':
        case 'k': shift = 3; break;
        case 'M':
        case 'm': shift = 6; break;
        case 'B':
        case 'b': shift = 9; break;
        default: return false;
    }
    text.remove_suffix(1);
    if (text.empty()) return false;
    const size_t mark = text.find_last_of(decimalMark);
    std::string_view whole = text.substr(0, mark);
    std::string_view fraction = mark == std::string_view::npos ? "" : text.substr(mark + 1);
    const size_t moved = std::min(fraction.size(), static_cast<size_t>(shift));
    plain->assign(whole);
    plain->append(fraction.substr(0, moved));
    plain->append(static_cast<size_t>(shift) - moved, '0');
    if (moved < fraction.size()) {
        *plain += decimalMark;
        plain->append(fraction.substr(moved));
    }
    return true;
}

}  // namespace strokeseg::readers
