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

// Text of a cell or a name for a message: at most 40 characters, anything
// that is not printable ASCII shown as \xNN.
std::string Printable(std::string_view text);

}  // namespace strokeseg::readers
