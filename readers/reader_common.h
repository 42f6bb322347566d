// What the CSV and the binary readers share: the warning for a bar whose high
// lies below its low, and the end of a read (order check and reordering).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bar_order.h"
#include "price_history.h"

namespace strokeseg::readers {

// Prices that the analysis takes as they are but a user should hear of: a
// high below its low, and a price at or below 0 (forward-adjusted histories
// have them). The first bars of each kind are listed one by one, the rest
// counted; high below low on every bar, or on most bars and above it on
// none, is one message about swapped columns.
inline constexpr int64_t kListedPriceWarnings = 10;

struct PriceWarnings {
    int64_t highBelowLow = 0;
    int64_t notPositive = 0;
    std::vector<std::string> highBelowLowLines;
    std::vector<std::string> notPositiveLines;
};

// The quick test for the hot loops; NotePrices does the rest. A high at or
// below 0 is either below its low or above a low at or below 0, so the low
// alone needs checking; one branch for both tests.
inline bool NeedsPriceWarning(float high, float low) {
    return static_cast<int>(high < low) | static_cast<int>(!(low > 0.0f));
}

void NotePrices(PriceWarnings* warnings, const std::string& place, float high, float low);

// Checks the way the bars run (an error at the first place against it),
// turns a newest-first history round with a note, and adds the price
// warnings. placeText names a line or a record for messages.
void FinishRead(PriceRead* read, const BarOrder& order, const PriceWarnings& warnings,
                const std::string& fileName, const std::function<std::string(int64_t)>& placeText);

// Room for bars in every column that the history keeps; no reader allocates
// per row after this.
void ReserveBars(PriceHistory* history, size_t bars, bool hasClose, bool hasVolume);

// The bar's date, with its time for intraday bars.
std::string FormatBarKey(int64_t key, bool intraday);

// The shortest text that reads back as the same float.
std::string FormatFloat(float value);

}  // namespace strokeseg::readers
