/*
 * Turns the date and time texts of price files into packed YYYYMMDD integers and minutes since
 * midnight, and formats them back. The parsers shorten a string_view from the front with small
 * helpers, so a form matches when its pieces were taken in order and nothing is left over. Both
 * parsers that yield a packed date end in Finish, which checks the calendar before it writes.
 * Nothing is kept between calls, and a parser that returns false leaves the packed date or the
 * minutes unwritten.
 */
#include "calendar.h"

#include <cctype>

#include "text_append.h"

namespace strokeseg::readers {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Reads between minDigits and maxDigits decimal digits from the front of text.
bool TakeNumber(std::string_view* text, size_t minDigits, size_t maxDigits, int* value) {
    // On failure neither text nor *value changes, so a caller can try another form on the same
    // view. A longer run of digits is refused rather than split: "123" with maxDigits 2 fails
    // instead of giving 12.
    size_t n = 0;
    int v = 0;
    while (n < text->size() && n < maxDigits &&
           std::isdigit(static_cast<unsigned char>((*text)[n]))) {
        v = v * 10 + ((*text)[n] - '0');
        ++n;
    }
    if (n < minDigits) return false;
    // More digits than allowed in a row: the field is too long.
    if (n < text->size() && std::isdigit(static_cast<unsigned char>((*text)[n]))) return false;
    *value = v;
    text->remove_prefix(n);
    return true;
}

bool TakeChar(std::string_view* text, char c) {
    if (text->empty() || text->front() != c) return false;
    text->remove_prefix(1);
    return true;
}

int MonthFromName(std::string_view name) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (name.size() != 3) return 0;
    for (int m = 0; m < 12; ++m) {
        bool same = true;
        for (size_t i = 0; i < 3; ++i) {
            same = same && std::tolower(static_cast<unsigned char>(name[i])) == kMonths[m][i];
        }
        if (same) return m + 1;
    }
    return 0;
}

bool Finish(int year, int month, int day, int32_t* yyyymmdd) {
    if (year < 1000 || year > 9999 || !IsCalendarDate(year, month, day)) return false;
    *yyyymmdd = PackDate(year, month, day);
    return true;
}

}  // namespace

bool IsCalendarDate(int year, int month, int day) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const int last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= last;
}

bool IsPackedDate(uint32_t yyyymmdd) {
    const auto year = static_cast<int>(yyyymmdd / 10000);
    const auto month = static_cast<int>(yyyymmdd / 100 % 100);
    const auto day = static_cast<int>(yyyymmdd % 100);
    return year >= 1000 && year <= 9999 && IsCalendarDate(year, month, day);
}

bool ParseDateText(std::string_view text, int32_t* yyyymmdd) {
    int year = 0, month = 0, day = 0;
    std::string_view rest = text;
    // "2020-1-2" has eight characters too; TakeNumber refuses it and the forms with separators get
    // their turn. For 20200102 the divisions give 2020, 1 and 2.
    if (rest.size() == 8 && TakeNumber(&rest, 8, 8, &year)) {
        return Finish(year / 10000, year / 100 % 100, year % 100, yyyymmdd);
    }
    rest = text;
    if (TakeNumber(&rest, 4, 4, &year)) {
        const char separator = rest.empty() ? '\0' : rest.front();
        if (separator != '-' && separator != '/' && separator != '.') return false;
        rest.remove_prefix(1);
        // The second separator has to repeat the first, so "2020-01/02" is no date.
        if (!TakeNumber(&rest, 1, 2, &month) || !TakeChar(&rest, separator) ||
            !TakeNumber(&rest, 1, 2, &day) || !rest.empty()) {
            return false;
        }
        return Finish(year, month, day, yyyymmdd);
    }
    rest = text;
    // At least four characters must remain for the month name and the dash after it; the two cuts
    // of three characters below rely on that.
    if (!TakeNumber(&rest, 1, 2, &day) || !TakeChar(&rest, '-') || rest.size() < 4) return false;
    month = MonthFromName(rest.substr(0, 3));
    rest.remove_prefix(3);
    if (month == 0 || !TakeChar(&rest, '-')) return false;
    const size_t yearDigits = rest.size();
    if ((yearDigits != 2 && yearDigits != 4) || !TakeNumber(&rest, yearDigits, yearDigits, &year)) {
        return false;
    }
    // A two-digit text gets a century here, while "0068" keeps the year 68 and is refused by
    // Finish.
    if (yearDigits == 2) year += year >= 69 ? 1900 : 2000;
    return Finish(year, month, day, yyyymmdd);
}

bool SplitYearLastDate(std::string_view text, int* first, int* second, int* year, char* separator) {
    std::string_view rest = text;
    // The outputs are filled as the pieces are read, so after a false return they may hold parts
    // of the text.
    if (!TakeNumber(&rest, 1, 2, first) || rest.empty()) return false;
    *separator = rest.front();
    if (*separator != '/' && *separator != '.' && *separator != '-') return false;
    rest.remove_prefix(1);
    return TakeNumber(&rest, 1, 2, second) && TakeChar(&rest, *separator) &&
           TakeNumber(&rest, 4, 4, year) && rest.empty();
}

bool ParseYearLastDate(std::string_view text, DayMonthOrder order, int32_t* yyyymmdd) {
    int first = 0, second = 0, year = 0;
    char separator = 0;
    if (!SplitYearLastDate(text, &first, &second, &year, &separator)) return false;
    return order == DayMonthOrder::DayFirst ? Finish(year, second, first, yyyymmdd)
                                            : Finish(year, first, second, yyyymmdd);
}

bool SplitDateTime(std::string_view text, std::string_view* date, std::string_view* time) {
    // text is the function's own copy of the view, so a caller may pass the same variable as text
    // and as date.
    const size_t cut = text.find_first_of(" T");
    if (cut == std::string_view::npos || cut + 1 >= text.size()) return false;
    *date = text.substr(0, cut);
    std::string_view rest = text.substr(cut + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // A UTC offset (+08:00, -0500) or Z ends the time; the clock time stays.
    const size_t zone = rest.find_first_of("+-Z", 1);
    // The search began at the second character: "09:30:00+08:00" is cut to "09:30:00", while a
    // leading sign stays for ParseTimeText to refuse.
    if (zone != std::string_view::npos) rest = rest.substr(0, zone);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    *time = rest;
    return !rest.empty();
}

bool ParseTimeText(std::string_view text, int16_t* minutes) {
    int hour = 0, minute = 0, second = 0;
    if (text.find(':') == std::string_view::npos) {
        // HHMM or HHMMSS
        if (text.size() != 4 && text.size() != 6) return false;
        // The last two digits stay 0 for HHMM, which makes the seconds 0.
        int digits[6] = {0, 0, 0, 0, 0, 0};
        for (size_t i = 0; i < text.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
            digits[i] = text[i] - '0';
        }
        hour = digits[0] * 10 + digits[1];
        minute = digits[2] * 10 + digits[3];
        second = digits[4] * 10 + digits[5];
    } else if (!TakeNumber(&text, 1, 2, &hour) || !TakeChar(&text, ':') ||
               !TakeNumber(&text, 2, 2, &minute) ||
               (!text.empty() && (!TakeChar(&text, ':') || !TakeNumber(&text, 2, 2, &second))) ||
               !text.empty()) {
        return false;
    }
    if (hour > 23 || minute > 59 || second != 0) return false;
    *minutes = static_cast<int16_t>(hour * 60 + minute);
    return true;
}

int32_t DateOfDayNumber(int64_t days) {
    // Counted in eras of 400 years (146097 days) from 0000-03-01, so that a
    // leap day falls at the end of a year.
    days += 719468;
    // Integer division truncates toward zero, so negative days are moved down first: -1 gives era
    // -1, not 0.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // The corrections take out the leap days already passed, so that dividing by 365 does not run
    // ahead. 1970-01-01 is day 135080 of era 4, which gives year 369 and day of year 306.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March here, where five in a row take 153 days. Day of year 306 gives
    // shifted month 10 and day 1, so January 1.
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February close the shifted year and belong to the next calendar year: 369 + 1600
    // + 1 = 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return PackDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

std::string FormatDate(int32_t yyyymmdd) {
    std::string text;
    AppendDate(&text, yyyymmdd);
    return text;
}

std::string FormatTime(int16_t minutes) {
    std::string text;
    AppendTime(&text, minutes);
    return text;
}

}  // namespace strokeseg::readers
