/*
 * Judges what one read of a price file handed out, and compares two reads. ReadViolation works
 * from the outside in: messages first, then the error branch, then column lengths, finite values
 * and rising times, returning at the first breach. That order matters, because the loop over the
 * bars indexes the columns and relies on the length check before it. SameRead instead compares
 * both results whole, the columns byte for byte.
 */
#include "reader_properties.h"

#include <cmath>
#include <cstring>

using namespace strokeseg::readers;

namespace {

// A text shorter than the prefix gives false, since compare stops at the text's end and the
// lengths then differ. An empty prefix matches every text.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Splits the number by division: 20240229 gives 2024, 2 and 29, accepted because February gets 28
// + 1 days in a leap year, while 20230229 is refused. The range check must come first, as month -
// 1 indexes the table.
bool RealDate(int32_t yyyymmdd) {
    const int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    return day <= days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool AllFinite(const std::vector<float>& column) {
    for (float v : column) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Bytes are compared rather than values, so equal NaNs match and +0 differs from -0. The empty
// case is split off because data() may then be null, which memcmp does not allow.
template <typename T>
bool SameColumn(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

std::string ReadViolation(const PriceRead& read, const std::string& fileName) {
    for (const std::string& message : read.messages) {
        if (!StartsWith(message, fileName)) return "a message does not name the file: " + message;
    }
    const PriceHistory& h = read.history;
    const size_t n = BarCount(h);
    if (!read.error.empty()) {
        if (!StartsWith(read.error, fileName))
            return "the error does not name the file: " + read.error;
        if (n != 0 || !h.open.empty() || !h.high.empty() || !h.low.empty() || !h.close.empty() ||
            !h.volume.empty() || !h.minute.empty()) {
            return "a refused file still hands out bars: " + read.error;
        }
        return "";
    }
    if (n == 0) return "a read without an error has no bars";
    // Close and volume may be missing altogether but not partly filled. Minutes are required for
    // intraday bars and must be absent for others.
    if (h.open.size() != n || h.high.size() != n || h.low.size() != n ||
        (!h.close.empty() && h.close.size() != n) || (!h.volume.empty() && h.volume.size() != n) ||
        h.minute.size() != (h.intraday ? n : 0)) {
        return "the columns differ in length";
    }
    if (!AllFinite(h.open) || !AllFinite(h.high) || !AllFinite(h.low) || !AllFinite(h.close) ||
        !AllFinite(h.volume)) {
        return "a price or volume is not finite";
    }
    int64_t before = -1;
    for (size_t i = 0; i < n; ++i) {
        const int minute = h.intraday ? h.minute[i] : 0;
        if (!RealDate(h.date[i])) return "bar " + std::to_string(i) + " has no real date";
        if (minute < 0 || minute >= 24 * 60)
            return "bar " + std::to_string(i) + " has no real time";
        // Minutes stay below 1440, so the factor 10000 lets the date decide first: 20240102 at
        // minute 570 gives 202401020570, which needs 64 bits. Starting from -1 lets the first bar
        // pass.
        const int64_t key = static_cast<int64_t>(h.date[i]) * 10000 + minute;
        if (key <= before) return "bar " + std::to_string(i) + " is not later than the one before";
        before = key;
    }
    return "";
}

bool SameRead(const PriceRead& a, const PriceRead& b) {
    const PriceHistory &x = a.history, &y = b.history;
    return a.error == b.error && a.messages == b.messages && x.intraday == y.intraday &&
           SameColumn(x.date, y.date) && SameColumn(x.minute, y.minute) &&
           SameColumn(x.open, y.open) && SameColumn(x.high, y.high) && SameColumn(x.low, y.low) &&
           SameColumn(x.close, y.close) && SameColumn(x.volume, y.volume);
}
