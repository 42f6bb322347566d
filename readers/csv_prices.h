// Price histories from CSV text.
//
// The header row names the columns, in any case and order: date, open, high
// and low are needed, close, volume and time (HH:MM, for intraday bars) are
// read when present, others are ignored. Cells are separated by commas,
// semicolons or tabs (whichever the header uses most) and may be quoted.
#pragma once

#include <string>
#include <string_view>

#include "file_bytes.h"
#include "price_history.h"

namespace strokeseg::readers {

PriceRead ReadCsvPrices(std::string_view bytes, const std::string& fileName);

// The same from a source that may hold only a piece of the text at a time.
PriceRead ReadCsvPrices(const TextSource& source, const std::string& fileName);

}  // namespace strokeseg::readers
