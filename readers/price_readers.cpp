/*
 * Turns a format word or a file name's extension into a price format and hands the input to the
 * reader for it. Extensions go through the same table lookup as words, so one table row serves
 * both. Reading by path splits first: text is read from an open source, while records are loaded
 * whole and then take the in-memory route.
 */
#include "price_readers.h"

#include <algorithm>
#include <cctype>

namespace strokeseg::readers {

std::vector<std::string> PriceFormatWords() {
    std::vector<std::string> words;
    for (const PriceFormatWord& w : kPriceFormatWords) words.emplace_back(w.word);
    return words;
}

std::string PriceFormatList(std::string_view prefix, std::string_view lastJoin) {
    const std::vector<std::string> words = PriceFormatWords();
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        // With five words, i = 1 to 3 add a comma and i = 4 adds lastJoin.
        if (i > 0) list += i + 1 < words.size() ? ", " : " " + std::string(lastJoin) + " ";
        list += std::string(prefix) + words[i];
    }
    return list;
}

bool PriceFormatFromWord(std::string_view word, PriceFormat* format) {
    std::string lower(word);
    // tolower is undefined for negative values, which UTF-8 bytes are where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const PriceFormatWord& w : kPriceFormatWords) {
        if (lower == w.word) {
            *format = w.format;
            return true;
        }
    }
    return false;
}

bool PriceFormatFromName(std::string_view fileName, PriceFormat* format) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: "data.d/prices" has 4 < 6, so no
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
        case PriceFormat::Minute: return ReadMinuteRecords(bytes, fileName);
        case PriceFormat::Csv: break;
    }
    return ReadCsvPrices(bytes, fileName);
}

PriceRead ReadPriceFile(PriceFormat format, const std::string& path, int32_t priceScale) {
    PriceRead read;
    FileBytes bytes;
    if (format == PriceFormat::Csv) {
        // Declared after bytes, which may hold the text it views and must outlive it.
        TextSource source("");
        if (!TextSource::Open(path, &bytes, &source, &read.error)) return read;
        return ReadCsvPrices(source, path);
    }
    if (!ReadFileBytes(path, &bytes, &read.error)) return read;
    return ReadPrices(format, bytes.View(), path, priceScale);
}

}  // namespace strokeseg::readers
