// Prices from text and from the integers of binary records, both to the
// nearest 32-bit float without a detour through double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace strokeseg::readers {

enum class NumberStatus { Ok, NotANumber, OutOfRange, NotFinite };

// The whole of text as a decimal number, rounded once to the nearest float.
NumberStatus ParsePrice(std::string_view text, float* value);

// A number written with decimalMark ('.' or ',') and, optionally, the other
// of the two between groups of three digits: "6,343.75", "63,4375",
// "1.234,5". A group mark in any other place makes it no number.
NumberStatus ParseMarkedPrice(std::string_view text, char decimalMark, float* value);

// True for 1, 10, 100, ... 1000000000.
bool IsPowerOfTen(int64_t scale);

// value / scale rounded once to the nearest float; scale a power of ten.
float ScaledPrice(int32_t value, int32_t scale);

// Text of a cell or a name for a message, as text: its first 40 bytes
// (never cutting a character), with control bytes and bytes that are no
// UTF-8 (GBK, say) shown as \xNN.
std::string Printable(std::string_view text);

// A count written with a magnitude suffix, as volumes often are: K, M or B
// (thousands, millions, billions) after the number. The same number
// without the suffix, its decimal mark moved, into *plain: "1.23M" gives
// "1230000", "12.5K" gives "12500", "0,0375B" with a decimal comma
// "37500000". False, *plain untouched, for text without a suffix.
bool ExpandMagnitude(std::string_view text, char decimalMark, std::string* plain);

}  // namespace strokeseg::readers
