// Appending dates, times and floats to text without a string per value.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

// YYYY-MM-DD of a YYYYMMDD value (years 0 to 9999).
inline void AppendDate(std::string* text, int32_t yyyymmdd) {
    const int32_t year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    const char digits[10] = {static_cast<char>('0' + year / 1000 % 10),
                             static_cast<char>('0' + year / 100 % 10),
                             static_cast<char>('0' + year / 10 % 10),
                             static_cast<char>('0' + year % 10),
                             '-',
                             static_cast<char>('0' + month / 10),
                             static_cast<char>('0' + month % 10),
                             '-',
                             static_cast<char>('0' + day / 10),
                             static_cast<char>('0' + day % 10)};
    text->append(digits, sizeof digits);
}

// HH:MM of minutes since midnight.
inline void AppendTime(std::string* text, int16_t minutes) {
    const int hour = minutes / 60, minute = minutes % 60;
    const char digits[5] = {static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10),
                            ':', static_cast<char>('0' + minute / 10),
                            static_cast<char>('0' + minute % 10)};
    text->append(digits, sizeof digits);
}

// The shortest text that reads back as the same float.
inline void AppendFloat(std::string* text, float value) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text->append(digits, result.ptr);
}
