// One analysis of a price history: function 1 on high, low and the third
// series, function 2 on its output, both through the library's table.
#pragma once

#include <string>
#include <vector>

#include "calc_library.h"
#include "extremes.h"
#include "price_history.h"

namespace strokeseg::cli {

enum class ThirdSeries { Close, Open, Zero };

struct Analysis {
    std::vector<float> strokes;   // out of function 1
    std::vector<float> segments;  // out of function 2
    std::vector<Extreme> strokeEndpoints;
    std::vector<Extreme> segmentExtremes;
    // The pivot zones of both lists, stroke level first, each in bar order.
    std::vector<strokeseg_zone> zones;
};

// Reads the price file and chooses its third series from the word asked
// for, telling the reader's warnings and notes on stderr. False with a
// message when the file cannot be read or lacks the series asked for.
bool ReadPricesAndThird(const std::string& input, const std::string& format, int32_t priceScale,
                        const std::string& thirdWord, bool thirdAsked, readers::PriceRead* read,
                        ThirdSeries* third, std::string* error);

// The third series asked for: a column of the history, or zeros kept in
// *zeros. Null when the history lacks it.
const float* ThirdSeriesOf(const readers::PriceHistory& history, ThirdSeries third,
                           std::vector<float>* zeros);

// Every stroke endpoint on bars 1 to n - 2 (the first and the last bar carry
// the third series, not endpoints), whatever its value, every extreme of the
// segment line, oldest first, and the zones, from the
// analysis library; when analysis holds no series yet, both series from it
// as well (equal to function 1's and function 2's). False with a message
// when there is no memory for them.
bool ListResult(const readers::PriceHistory& history, const float* third, Analysis* analysis,
                std::string* error);

// Both series and the lists: the series from the functions of a library
// named with --library, otherwise from the pass that lists the endpoints.
// False with a message when the history does not fit the calling frame or
// lacks the third series asked for.
bool Analyse(const CalcLibrary& library, const readers::PriceHistory& history, ThirdSeries third,
             Analysis* analysis, std::string* error);

}  // namespace strokeseg::cli
