/*
 * Settles how a price file is read and which third series goes with it. PriceFormatOf picks the
 * format for both ReadPriceBytes, which stops at the raw bytes, and LoadPriceFile, which goes on
 * to the reader. ChooseThirdSeries works on the history that comes out.
 */
#include "price_file.h"

namespace strokeseg::cli {

namespace {

// A given word decides alone; the extension is looked at only when the word is empty.
bool PriceFormatOf(const std::string& path, const std::string& formatWord,
                   readers::PriceFormat* format, std::string* error) {
    if (formatWord.empty() ? !readers::PriceFormatFromName(path, format)
                           : !readers::PriceFormatFromWord(formatWord, format)) {
        *error =
            path + ": " +
            (formatWord.empty() ? "cannot tell the format from the extension; name the file " +
                                      readers::PriceFormatList(".", "or") + ", or give --format"
                                : "unknown format " + formatWord);
        return false;
    }
    return true;
}

}  // namespace

bool ReadPriceBytes(const std::string& path, const std::string& formatWord,
                    readers::PriceFormat* format, readers::FileBytes* bytes, std::string* error) {
    // The file is not read when its format cannot be told.
    return PriceFormatOf(path, formatWord, format, error) &&
           readers::ReadFileBytes(path, bytes, error);
}

readers::PriceRead LoadPriceFile(const std::string& path, const std::string& formatWord,
                                 int32_t priceScale) {
    readers::PriceRead read;
    readers::PriceFormat format = readers::PriceFormat::Csv;
    // The failure travels in read.error, with no history read; Csv above is only a starting value.
    if (!PriceFormatOf(path, formatWord, &format, &read.error)) return read;
    return readers::ReadPriceFile(format, path, priceScale);
}

bool ChooseThirdSeries(const std::string& word, bool asked, const readers::PriceRead& read,
                       const std::string& fileName, ThirdSeries* third, std::string* note,
                       std::string* error) {
    // Cleared first, because the caller takes a note that is not empty as one to print.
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
    // Only close is checked against the history. Without that column, a close that was asked for
    // fails, while a default one becomes Zero with a note.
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
