/*
 * Turns a format word or a file name's extension into a PriceFormat, then hands the bytes to the
 * one reader for that format.
 */
#include "price_readers.h"

#include <algorithm>
#include <cctype>

namespace strokeseg::readers {

bool PriceFormatFromWord(std::string_view word, PriceFormat* format) {
    std::string lower(word);
    // The unsigned char parameter matters: tolower is undefined for negative char values, which
    // UTF-8 bytes can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "csv" || lower == "txt") {
        *format = PriceFormat::Csv;
    } else if (lower == "day") {
        *format = PriceFormat::Day;
    } else if (lower == "lc1" || lower == "lc5") {
        *format = PriceFormat::Minute;
    } else {
        // *format keeps its old value here.
        return false;
    }
    return true;
}

bool PriceFormatFromName(std::string_view fileName, PriceFormat* format) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "a.b/prices" has dot 1, slash 3, so no
    // extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return false;
    }
    return PriceFormatFromWord(fileName.substr(dot + 1), format);
}

PriceRead ReadPrices(PriceFormat format, std::string_view bytes, const std::string& fileName,
                     int32_t priceScale) {
    switch (format) {
        case PriceFormat::Day: return ReadDayRecords(bytes, fileName, priceScale);
        // priceScale has no effect on this format.
        case PriceFormat::Minute: return ReadMinuteRecords(bytes, fileName);
        case PriceFormat::Csv: break;
    }
    return ReadCsvPrices(bytes, fileName);
}

}  // namespace strokeseg::readers
