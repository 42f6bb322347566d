// Reading one price file from disk: the bytes, the format (from --format or
// the extension) and the reader.
#pragma once

#include <cstdint>
#include <string>

#include "file_bytes.h"
#include "price_analysis.h"
#include "price_readers.h"

namespace strokeseg::cli {

// formatWord "" picks the format by the extension.
readers::PriceRead LoadPriceFile(const std::string& path, const std::string& formatWord,
                                 int32_t priceScale);

// The format and the bytes of a price file, as LoadPriceFile reads them
// before it hands them to the reader. False with a message.
bool ReadPriceBytes(const std::string& path, const std::string& formatWord,
                    readers::PriceFormat* format, readers::FileBytes* bytes, std::string* error);

// The third series to use: the one asked for, except that without a close
// column a default request for close falls back to zero with a note.
bool ChooseThirdSeries(const std::string& word, bool asked, const readers::PriceRead& read,
                       const std::string& fileName, ThirdSeries* third, std::string* note,
                       std::string* error);

}  // namespace strokeseg::cli
