// Writing dates, times and floats as text without a string per value: the
// Write functions put the characters at out and return the end; the Append
// functions add them to a string.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace strokeseg::readers {

// Room that any one value below needs.
inline constexpr size_t kMaxValueText = 32;

// YYYY-MM-DD of a YYYYMMDD value (years 0 to 9999).
inline char* WriteDate(char* out, int32_t yyyymmdd) {
    const int32_t year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    out[0] = static_cast<char>('0' + year / 1000 % 10);
    out[1] = static_cast<char>('0' + year / 100 % 10);
    out[2] = static_cast<char>('0' + year / 10 % 10);
    out[3] = static_cast<char>('0' + year % 10);
    out[4] = '-';
    out[5] = static_cast<char>('0' + month / 10);
    out[6] = static_cast<char>('0' + month % 10);
    out[7] = '-';
    out[8] = static_cast<char>('0' + day / 10);
    out[9] = static_cast<char>('0' + day % 10);
    return out + 10;
}

// HH:MM of minutes since midnight.
inline char* WriteTime(char* out, int16_t minutes) {
    const int hour = minutes / 60, minute = minutes % 60;
    out[0] = static_cast<char>('0' + hour / 10);
    out[1] = static_cast<char>('0' + hour % 10);
    out[2] = ':';
    out[3] = static_cast<char>('0' + minute / 10);
    out[4] = static_cast<char>('0' + minute % 10);
    return out + 5;
}

// The shortest text that reads back as the same float, as std::to_chars
// writes it.
inline char* WriteFloat(char* out, float value) {
    // Most values written are prices in cents and zeros, which this writes
    // without the general shortest-digits search. A float that is the
    // nearest one to k/100 for 0 < k < 10^6 has k/100 as its only decimal of
    // at most six digits (floats keep six), so that is its shortest text, and
    // below 10000 the fixed form is shorter than the exponent form.
    if (value > 0.0f && value < 10000.0f) {
        const auto cents = static_cast<int32_t>(value * 100.0f + 0.5f);
        if (cents > 0 && static_cast<float>(cents) / 100.0f == value) {
            const int32_t whole = cents / 100, fraction = cents % 100;
            char digits[4];
            int n = 0;
            for (int32_t w = whole; n == 0 || w > 0; w /= 10)
                digits[n++] = static_cast<char>('0' + w % 10);
            while (n > 0) *out++ = digits[--n];
            if (fraction != 0) {
                *out++ = '.';
                *out++ = static_cast<char>('0' + fraction / 10);
                if (fraction % 10 != 0) *out++ = static_cast<char>('0' + fraction % 10);
            }
            return out;
        }
    }
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == 0) {
        *out = '0';
        return out + 1;
    }
    return std::to_chars(out, out + kMaxValueText, value).ptr;
}

inline void AppendDate(std::string* text, int32_t yyyymmdd) {
    char digits[kMaxValueText];
    text->append(digits, WriteDate(digits, yyyymmdd));
}

inline void AppendTime(std::string* text, int16_t minutes) {
    char digits[kMaxValueText];
    text->append(digits, WriteTime(digits, minutes));
}

inline void AppendFloat(std::string* text, float value) {
    char digits[kMaxValueText];
    text->append(digits, WriteFloat(digits, value));
}

}  // namespace strokeseg::readers
