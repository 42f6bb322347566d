// The price readers: plain functions from the bytes of a file (already in
// memory) to a price history or an error naming the file and the place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "csv_prices.h"
#include "price_history.h"
#include "tdx_records.h"

namespace strokeseg::readers {

enum class PriceFormat { Csv, Day, Minute };

// By the extension, in any case: .csv and .txt (text), .day, .lc1, .lc5.
// False for others.
bool PriceFormatFromName(std::string_view fileName, PriceFormat* format);

// By a --format word: csv (also txt), day, lc1, lc5. False for others.
bool PriceFormatFromWord(std::string_view word, PriceFormat* format);

PriceRead ReadPrices(PriceFormat format, std::string_view bytes, const std::string& fileName,
                     int32_t priceScale = kDefaultPriceScale);

}  // namespace strokeseg::readers
