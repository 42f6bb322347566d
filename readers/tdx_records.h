// Price histories from the terminal's binary files: 32-byte little-endian
// records, oldest first.
//
// Daily (.day): uint32 date YYYYMMDD; int32 open, high, low, close in
// 1/priceScale of the price unit; float32 turnover; int32 volume; int32
// reserved.
//
// Minutes (.lc1, .lc5): uint16 date (year = v / 2048 + 2004, month =
// v % 2048 / 100, day = v % 2048 % 100); uint16 minutes since midnight;
// float32 open, high, low, close, turnover; int32 volume; int32 reserved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "price_history.h"

namespace strokeseg::readers {

inline constexpr size_t kTdxRecordBytes = 32;
inline constexpr int32_t kDefaultPriceScale = 100;

// priceScale must be a power of ten from 1 to 10^9.
PriceRead ReadDayRecords(std::string_view bytes, const std::string& fileName,
                         int32_t priceScale = kDefaultPriceScale);
PriceRead ReadMinuteRecords(std::string_view bytes, const std::string& fileName);

}  // namespace strokeseg::readers
