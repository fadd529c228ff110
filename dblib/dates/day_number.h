// Day numbers: dates as one 32-bit count of days on a March-based calendar,
// 0 for no date (1 January 1900 is 693,930; 1 January 2000 is 730,454).
// The values are stored in records, so the calendar is fixed: every date
// from 1 March of year 1 to 31 December 9999 maps to one number and back.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace dblib {

using DayNumber = std::int32_t;

// Months 0 and 13, 14 count as December before and January, February after.
DayNumber day_number(int month, int day, int year);
void split_day_number(DayNumber n, int* month, int* day, int* year);
int year_of_day_number(DayNumber n);
int is_leap_year(int year);

// Today: the system's local date, or the day fixed by set_today (the update
// program clears it again with clear_today at the start of each run).
DayNumber today_day_number();
void set_today(DayNumber n);
void set_today_from_text(std::string_view mmddyy);
void clear_today();

void day_of_time(std::time_t t, DayNumber* out);

// Reads "mm/dd/yy" (year 1900 + yy; in memberimport's profile "00" is 2000)
// or "mm/dd/yyyy". "00/00/..." is no date (0). Both return the day number,
// or -1 with *out = 0 when the text is too short or its digits are not digits.
DayNumber parse_mmddyy(std::string_view text, DayNumber* out);
DayNumber parse_mmddyyyy(std::string_view text, DayNumber* out);

// "%02d/%02d/%04d" with flag 1, else "%02d/%02d/%02d"; -1 for no date, 0 for
// a negative number (both write an empty text), 1 when a date was written.
int format_date(DayNumber n, std::string* text, int flag);

// Flag bits of long_date_text.
enum : int {
  kDateShortMonth = 0x01,
  kDateLongMonth = 0x02,
  kDateWithDay = 0x04,
  kDateLongYear = 0x08,
  kDateShortYear = 0x20,
};
void long_date_text(int month, int day, int year, int flags, std::string* text);
void today_text(int flags, std::string* text);
std::string today_long_text();

void seconds_now(std::int32_t* seconds);
std::int32_t hms_to_seconds(int hours, int minutes, int seconds);
int hms_of_seconds(std::int32_t s, int* hours, int* minutes, int* seconds);

}  // namespace dblib
