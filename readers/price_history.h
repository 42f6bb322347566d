// A price history as the readers hand it out: one array per column, bar 0 the
// oldest, plus what the reader has to tell about the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace strokeseg::readers {

struct PriceHistory {
    bool intraday = false;        // minute holds the time of day of each bar
    std::vector<int32_t> date;    // YYYYMMDD
    std::vector<int16_t> minute;  // minutes since midnight; empty for daily bars
    std::vector<float> open;
    std::vector<float> high;
    std::vector<float> low;
    std::vector<float> close;   // empty when the file has no close column
    std::vector<float> volume;  // empty when the file has no volume column
};

inline size_t BarCount(const PriceHistory& history) { return history.date.size(); }
inline bool HasClose(const PriceHistory& history) { return !history.close.empty(); }

// The result of reading one file: the history, or an error naming the file and
// the line (text) or the record and its byte offset (binary). messages holds
// warnings and notes, each a whole line for stderr without its newline.
struct PriceRead {
    PriceHistory history;
    std::string error;  // empty on success
    std::vector<std::string> messages;
    // A text file failed because no line names the price columns or is a
    // row of them: it holds something else than prices.
    bool noPriceColumns = false;
};

inline bool ReadOk(const PriceRead& read) { return read.error.empty(); }

}  // namespace strokeseg::readers
