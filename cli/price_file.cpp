#include "price_file.h"

#include "file_bytes.h"

namespace strokeseg::cli {

readers::PriceRead LoadPriceFile(const std::string& path, const std::string& formatWord,
                                 int32_t priceScale) {
    readers::PriceRead read;
    readers::PriceFormat format = readers::PriceFormat::Csv;
    if (formatWord.empty() ? !readers::PriceFormatFromName(path, &format)
                           : !readers::PriceFormatFromWord(formatWord, &format)) {
        read.error =
            path + ": " +
            (formatWord.empty() ? "cannot tell the format from the extension; name the file " +
                                      readers::PriceFormatList(".", "or") + ", or give --format"
                                : "unknown format " + formatWord);
        return read;
    }
    readers::FileBytes bytes;
    if (!readers::ReadFileBytes(path, &bytes, &read.error)) return read;
    return readers::ReadPrices(format, bytes.View(), path, priceScale);
}

bool ChooseThirdSeries(const std::string& word, bool asked, const readers::PriceRead& read,
                       const std::string& fileName, ThirdSeries* third, std::string* note,
                       std::string* error) {
    note->clear();
    if (word == "open") {
        *third = ThirdSeries::Open;
    } else if (word == "zero") {
        *third = ThirdSeries::Zero;
    } else if (word == "close") {
        *third = ThirdSeries::Close;
    } else {
        *error = "unknown third series " + word + " (close, open or zero)";
        return false;
    }
    if (*third == ThirdSeries::Close && !readers::HasClose(read.history)) {
        if (asked) {
            *error = fileName + ": --third close, but the file has no close column";
            return false;
        }
        *third = ThirdSeries::Zero;
        *note = fileName + ": note: no close column; the third series is zero";
    }
    return true;
}

}  // namespace strokeseg::cli
