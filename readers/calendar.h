// Calendar dates as YYYYMMDD integers and times of day as minutes: checking,
// parsing the date forms that price files use, and formatting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace strokeseg::readers {

bool IsCalendarDate(int year, int month, int day);

inline int32_t PackDate(int year, int month, int day) { return year * 10000 + month * 100 + day; }

// A YYYYMMDD value that names a real day of the years 1000 to 9999.
bool IsPackedDate(uint32_t yyyymmdd);

// YYYY-MM-DD, YYYY/MM/DD, YYYY.MM.DD, YYYYMMDD or DD-Mon-YY (also
// DD-Mon-YYYY); months and days may have one digit in the forms with
// separators. Two-digit years 69 to 99 are 1969 to 1999, 00 to 68 are 2000
// to 2068.
bool ParseDateText(std::string_view text, int32_t* yyyymmdd);

// Dates with the year last, A/B/YYYY, A.B.YYYY or A-B-YYYY (A and B of one
// or two digits), are day first in some countries and month first in
// others; the file as a whole decides.
enum class DayMonthOrder { DayFirst, MonthFirst };

// The three numbers of a year-last date and its separator; false for any
// other text. Checks nothing about their values.
bool SplitYearLastDate(std::string_view text, int* first, int* second, int* year, char* separator);

bool ParseYearLastDate(std::string_view text, DayMonthOrder order, int32_t* yyyymmdd);

// A date followed by a time of day in one cell: "2020-01-02 09:30",
// "2020-01-02T09:30:00", a UTC offset or Z after the time being dropped (the
// time of day is kept as written). False when text holds no time part.
bool SplitDateTime(std::string_view text, std::string_view* date, std::string_view* time);

// HH:MM, HH:MM:SS, HHMM or HHMMSS; the hour may have one digit in the forms
// with colons. Seconds must be 0: bars are kept to the minute.
bool ParseTimeText(std::string_view text, int16_t* minutes);

// The YYYYMMDD date of a day counted from 1970-01-01 (day 0) in the
// proleptic Gregorian calendar.
int32_t DateOfDayNumber(int64_t days);

std::string FormatDate(int32_t yyyymmdd);  // 2004-08-19
std::string FormatTime(int16_t minutes);   // 09:35

}  // namespace strokeseg::readers
