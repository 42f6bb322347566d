// The page's data: columns of whole numbers written as the differences
// between neighbours, folded to unsigned (0, -1, 1, -2, ... as 0, 1, 2, 3,
// ...) and stored as LEB128 varints in base64. A price is a whole number of
// ticks of the file's precision (0 for a missing one), a time a number of
// minutes, so neighbouring bars mostly differ by one or two bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chart.h"

namespace strokeseg::chart {

// Base64 with padding (RFC 4648).
std::string Base64(const uint8_t* bytes, size_t count);

// Base64 of the varints of the differences of values (the first against 0).
std::string DeltaColumn(const std::vector<int64_t>& values);

// The fewest decimals, at most kMaxPriceDecimals, with which every drawable
// price reads back as the same float: 2 for prices in cents, 4 for most
// currency pairs. Prices that no such number of decimals gives are rounded
// to kMaxPriceDecimals, or to as many as keep every tick count below 2^50.
// The page leaves out a price that rounds to no tick or is too large to
// count (above 2^50 ticks): only corrupt files have such prices.
constexpr int kMaxPriceDecimals = 8;
int PriceDecimals(const ChartInput& input);

// The price as whole ticks of 10^-decimals; 0 when it is not drawable, or
// too large or too small to count in ticks.
int64_t TicksOf(float value, int decimals);

}  // namespace strokeseg::chart
