// The price readers: plain functions from the bytes of a file to a price
// history or an error naming the file and the place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv_prices.h"
#include "price_history.h"
#include "tdx_records.h"

namespace strokeseg::readers {

enum class PriceFormat { Csv, Day, Minute };

// The words the readers know, each with its format: a file's extension is
// one of them, and --format takes them. The tool's help and messages list
// them from here.
struct PriceFormatWord {
    const char* word;
    PriceFormat format;
};
inline constexpr PriceFormatWord kPriceFormatWords[] = {{"csv", PriceFormat::Csv},
                                                        {"txt", PriceFormat::Csv},
                                                        {"day", PriceFormat::Day},
                                                        {"lc1", PriceFormat::Minute},
                                                        {"lc5", PriceFormat::Minute}};

// The words, in that order.
std::vector<std::string> PriceFormatWords();

// The words as a list for a sentence, each after prefix and the last after
// lastJoin: PriceFormatList(".", "or") is ".csv, .txt, .day, .lc1 or .lc5".
std::string PriceFormatList(std::string_view prefix, std::string_view lastJoin);

// By the extension, in any case. False for others.
bool PriceFormatFromName(std::string_view fileName, PriceFormat* format);

// By a word, in any case. False for others.
bool PriceFormatFromWord(std::string_view word, PriceFormat* format);

PriceRead ReadPrices(PriceFormat format, std::string_view bytes, const std::string& fileName,
                     int32_t priceScale = kDefaultPriceScale);

// Reads the file at path in format: text a piece at a time into the
// columns, so that the file is never in memory beside them, records whole.
// A file that cannot be read gives ReadFileBytes' message as the error.
PriceRead ReadPriceFile(PriceFormat format, const std::string& path,
                        int32_t priceScale = kDefaultPriceScale);

}  // namespace strokeseg::readers
