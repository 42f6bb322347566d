// What the CSV and the binary readers share: the warning for a bar whose high
// lies below its low, and the end of a read (order check and reordering).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bar_order.h"
#include "price_history.h"

namespace strokeseg::readers {

// Bars with high below low that are listed one by one; the rest are counted.
inline constexpr int64_t kListedRangeWarnings = 10;

void WarnHighBelowLow(PriceRead* read, int64_t* warned, const std::string& place, float high,
                      float low);

// Checks the way the bars run (an error at the first place against it),
// turns a newest-first history round with a note, and closes the list of
// range warnings. placeText names a line or a record for messages.
void FinishRead(PriceRead* read, const BarOrder& order, int64_t warned, const std::string& fileName,
                const std::function<std::string(int64_t)>& placeText);

// Room for bars in every column that the history keeps; no reader allocates
// per row after this.
void ReserveBars(PriceHistory* history, size_t bars, bool hasClose, bool hasVolume);

// The bar's date, with its time for intraday bars.
std::string FormatBarKey(int64_t key, bool intraday);

// The shortest text that reads back as the same float.
std::string FormatFloat(float value);

}  // namespace strokeseg::readers
