/*
 * Collects price warnings while a reader goes through its bars and settles the result once the
 * last bar is in. For each bar that NeedsPriceWarning picks out, a reader calls NotePrices, which
 * fills a PriceWarnings; FinishRead then turns that and the BarOrder into either an error or
 * messages on the PriceRead. FinishRead must come after the last bar, since its verdict on swapped
 * columns compares the warning count with the number of bars.
 */
#include "reader_common.h"

#include <algorithm>

#include "calendar.h"
#include "text_append.h"

namespace strokeseg::readers {

// Both counters rise inside the conditions, so they go on counting after the lists stop at
// kListedPriceWarnings. One bar can enter both lists: high -1 and low 0 count as high below low
// and as not positive.
void NotePrices(PriceWarnings* warnings, const std::string& place, float high, float low) {
    if (high < low && ++warnings->highBelowLow <= kListedPriceWarnings) {
        warnings->highBelowLowLines.push_back(place + ": warning: high " + FormatFloat(high) +
                                              " is below low " + FormatFloat(low));
    }
    // Written as !(x > 0) so that a NaN would count too, which x <= 0 would let through.
    if ((!(low > 0.0f) || !(high > 0.0f)) && ++warnings->notPositive <= kListedPriceWarnings) {
        // The low is named when both prices fail. The high is named only when the low is above 0,
        // and such a bar is in the other list as well.
        const bool lowShown = !(low > 0.0f);
        warnings->notPositiveLines.push_back(place + ": warning: " + (lowShown ? "low " : "high ") +
                                             FormatFloat(lowShown ? low : high) +
                                             " is not above 0");
    }
}

void ReserveBars(PriceHistory* history, size_t bars, bool hasClose, bool hasVolume) {
    history->date.reserve(bars);
    // history->intraday must be set before this call, or the minutes get no room.
    if (history->intraday) history->minute.reserve(bars);
    history->open.reserve(bars);
    history->high.reserve(bars);
    history->low.reserve(bars);
    if (hasClose) history->close.reserve(bars);
    if (hasVolume) history->volume.reserve(bars);
}

// The key holds the date times 10000 plus the minute of the day: 202401020570 splits into 20240102
// and 570.
std::string FormatBarKey(int64_t key, bool intraday) {
    std::string text = FormatDate(static_cast<int32_t>(key / 10000));
    if (intraday) text += " " + FormatTime(static_cast<int16_t>(key % 10000));
    return text;
}

std::string FormatFloat(float value) {
    std::string text;
    AppendFloat(&text, value);
    return text;
}

namespace {

// Every column turns together so that one index still means one bar. Columns the history does not
// keep are empty, and reversing them does nothing.
void ReverseHistory(PriceHistory* history) {
    std::reverse(history->date.begin(), history->date.end());
    std::reverse(history->minute.begin(), history->minute.end());
    for (auto* column :
         {&history->open, &history->high, &history->low, &history->close, &history->volume}) {
        std::reverse(column->begin(), column->end());
    }
}

// True when no bar's high lies above its low. Asked only of a file where
// most highs lie below their lows, so the loop is rare.
bool NoHighAboveLow(const PriceHistory& history) {
    for (size_t i = 0; i < history.high.size(); ++i) {
        if (history.high[i] > history.low[i]) return false;
    }
    return true;
}

void AddPriceWarnings(PriceRead* read, const PriceWarnings& warnings, int64_t bars,
                      const std::string& fileName) {
    auto& messages = read->messages;
    // Needs bars above 0, or a count of 0 would match here; FinishRead returns earlier for an
    // empty file. Either verdict of swapped columns replaces the listed lines.
    if (warnings.highBelowLow == bars) {
        messages.push_back(fileName + ": warning: high is below low on all " +
                           std::to_string(bars) +
                           " bars: the high and low columns look swapped; swap them");
    } else if (warnings.highBelowLow > bars / 2 && NoHighAboveLow(read->history)) {
        // Bars of one price (a day limit-up from the open) have high and
        // low equal whichever way round the columns are.
        messages.push_back(fileName + ": warning: high is below low on " +
                           std::to_string(warnings.highBelowLow) + " of " + std::to_string(bars) +
                           " bars and above it on none: the high and low columns look swapped; "
                           "swap them");
    } else if (warnings.highBelowLow > 0) {
        messages.insert(messages.end(), warnings.highBelowLowLines.begin(),
                        warnings.highBelowLowLines.end());
        // With 13 such bars, 10 are listed and this message counts the other 3.
        if (warnings.highBelowLow > kListedPriceWarnings) {
            messages.push_back(fileName + ": warning: " +
                               std::to_string(warnings.highBelowLow - kListedPriceWarnings) +
                               " more bars with high below low");
        }
    }
    if (warnings.notPositive == 0) return;
    messages.insert(messages.end(), warnings.notPositiveLines.begin(),
                    warnings.notPositiveLines.end());
    if (warnings.notPositive > kListedPriceWarnings) {
        messages.push_back(
            fileName + ": warning: " + std::to_string(warnings.notPositive - kListedPriceWarnings) +
            " more bars with a price at or below 0");
    }
    messages.push_back(fileName +
                       ": note: prices at or below 0 are analysed as they are, but a bottom at "
                       "or below 0 is no mark for the segment function");
}

}  // namespace

void FinishRead(PriceRead* read, const BarOrder& order, const PriceWarnings& warnings,
                const std::string& fileName, const std::function<std::string(int64_t)>& placeText) {
    const bool intraday = read->history.intraday;
    // An empty file ends here, before the order and the warnings are looked at.
    if (order.count == 0) {
        read->error = fileName + ": no price bars";
        return;
    }
    const OrderBreak& broken = FirstBreak(order);
    // A negative place means no break. On a break the price warnings are dropped and the columns
    // stay filled, so the caller has to discard them.
    if (broken.place >= 0) {
        const std::string before = FormatBarKey(broken.before, intraday);
        const std::string at = FormatBarKey(broken.key, intraday);
        read->error = placeText(broken.place) + ": " +
                      (broken.key == broken.before
                           ? at + " repeats the bar before it; remove one of the two"
                           : at + " follows " + before + " in a file that runs " +
                                 (RunsNewestFirst(order) ? "newest" : "oldest") +
                                 " first; sort the bars by date" + (intraday ? " and time" : ""));
        return;
    }
    AddPriceWarnings(read, warnings, order.count, fileName);
    // Reversed only after the order check. The warnings already hold their places as text, so they
    // still name positions in the file.
    if (RunsNewestFirst(order)) {
        ReverseHistory(&read->history);
        read->messages.push_back(fileName +
                                 ": note: the bars run newest first; reordered oldest first");
    }
}

}  // namespace strokeseg::readers
