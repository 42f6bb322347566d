#include "reader_common.h"

#include <algorithm>

#include "calendar.h"
#include "text_append.h"

namespace strokeseg::readers {

void WarnHighBelowLow(PriceRead* read, int64_t* warned, const std::string& place, float high,
                      float low) {
    ++*warned;
    if (*warned > kListedRangeWarnings) return;
    read->messages.push_back(place + ": warning: high " + FormatFloat(high) + " is below low " +
                             FormatFloat(low));
}

void ReserveBars(PriceHistory* history, size_t bars, bool hasClose, bool hasVolume) {
    history->date.reserve(bars);
    if (history->intraday) history->minute.reserve(bars);
    history->open.reserve(bars);
    history->high.reserve(bars);
    history->low.reserve(bars);
    if (hasClose) history->close.reserve(bars);
    if (hasVolume) history->volume.reserve(bars);
}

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

static void ReverseHistory(PriceHistory* history) {
    std::reverse(history->date.begin(), history->date.end());
    std::reverse(history->minute.begin(), history->minute.end());
    for (auto* column :
         {&history->open, &history->high, &history->low, &history->close, &history->volume}) {
        std::reverse(column->begin(), column->end());
    }
}

void FinishRead(PriceRead* read, const BarOrder& order, int64_t warned, const std::string& fileName,
                const std::function<std::string(int64_t)>& placeText) {
    const bool intraday = read->history.intraday;
    if (order.count == 0) {
        read->error = fileName + ": no price bars";
        return;
    }
    const OrderBreak& broken = FirstBreak(order);
    if (broken.place >= 0) {
        const std::string before = FormatBarKey(broken.before, intraday);
        const std::string at = FormatBarKey(broken.key, intraday);
        read->error = placeText(broken.place) + ": " +
                      (broken.key == broken.before
                           ? at + " repeats the bar before it"
                           : at + " follows " + before + " in a file that runs " +
                                 (RunsNewestFirst(order) ? "newest" : "oldest") + " first");
        return;
    }
    if (warned > kListedRangeWarnings) {
        read->messages.push_back(fileName +
                                 ": warning: " + std::to_string(warned - kListedRangeWarnings) +
                                 " more bars with high below low");
    }
    if (RunsNewestFirst(order)) {
        ReverseHistory(&read->history);
        read->messages.push_back(fileName +
                                 ": note: the bars run newest first; reordered oldest first");
    }
}

}  // namespace strokeseg::readers
