// The CSV reader of the command-line tool on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "csv_prices.h"
#include "support/reader_properties.h"

using namespace strokeseg::readers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckReader("ReadCsvPrices", "prices.csv", [&] { return ReadCsvPrices(bytes, "prices.csv"); });
    return 0;
}
