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

// YYYY-MM-DD, YYYY/MM/DD, YYYYMMDD or DD-Mon-YY (also DD-Mon-YYYY); months
// and days may have one digit in the forms with separators. Two-digit years
// 69 to 99 are 1969 to 1999, 00 to 68 are 2000 to 2068.
bool ParseDateText(std::string_view text, int32_t* yyyymmdd);

// HH:MM, the hour may have one digit.
bool ParseTimeText(std::string_view text, int16_t* minutes);

// The YYYYMMDD date of a day counted from 1970-01-01 (day 0) in the
// proleptic Gregorian calendar.
int32_t DateOfDayNumber(int64_t days);

std::string FormatDate(int32_t yyyymmdd);  // 2004-08-19
std::string FormatTime(int16_t minutes);   // 09:35

}  // namespace strokeseg::readers
