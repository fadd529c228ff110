/*
 * Turns calendar dates into day numbers and back, and builds parsing, formatting and the notion of
 * today on that pair. day_number counts in years that begin on 1 March, so a leap day falls at the
 * end of a year and one offset table serves leap and common years alike. split_day_number undoes
 * this with the same table and leap rule, so the two must change together. Today is the day fixed
 * in the library settings if there is one, otherwise the system clock's date.
 */
#include "dblib/dates/day_number.h"

#include <cstdio>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "platform/dos/dos_clock.h"

namespace dblib {

namespace {

// trunc(30.6 e - 2.2) for e = 1 .. 12: the days before month e of a
// March-based year, plus 28. Index 0 is unused.
constexpr int kMonthOffset[13] = {0, 28, 59, 89, 120, 150, 181, 212, 242, 273, 303, 334, 365};

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Days before March-based year Y, as the stored numbers count them.
std::uint64_t year_base(std::uint64_t y) { return 365 * y + y / 4 - y / 100 + y / 400; }

// Also serves as the length check, since a position past the end fails. The separators are not
// looked at, so "01-02-95" passes as well as "01/02/95".
bool all_digits(std::string_view text, std::initializer_list<int> at) {
  for (int i : at)
    if (static_cast<std::size_t>(i) >= text.size() || text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Needs all_digits to have passed for these positions; it checks neither the length nor the
// characters.
int digits(std::string_view text, int at, int count) {
  int v = 0;
  for (int i = 0; i < count; ++i) v = v * 10 + (text[at + i] - '0');
  return v;
}

}  // namespace

DayNumber day_number(int month, int day, int year) {
  int e;
  std::uint32_t y;
  // January and February close the March-based year before: 29 February 2000 has e = 12 and y =
  // 1999 and gives 730,513, and 1 March 2000 has e = 1 and y = 2000 and gives 730,514.
  if (month >= 0 && month <= 2) {
    e = month + 10;
    y = static_cast<std::uint32_t>(year - 1);
  } else {
    e = month - 2;
    y = static_cast<std::uint32_t>(year);
  }
  // Months beyond 0 .. 14 (month arithmetic may ask for them) take the
  // formula the table was made from, so that they come out as they always
  // did: one or two days off.
  int offset = (e >= 1 && e <= 12) ? kMonthOffset[e] : static_cast<int>(30.6 * e - 2.2);
  std::uint32_t n = y * 365u + y / 4 - y / 100 + y / 400 + static_cast<std::uint32_t>(offset) +
                    static_cast<std::uint32_t>(day);
  return static_cast<DayNumber>(n);
}

void split_day_number(DayNumber number, int* month, int* day, int* year) {
  // The March-based year holding n: the first estimate is at most one off.
  std::uint64_t n = static_cast<std::uint32_t>(number);
  // Divides by the mean year of 365.2425 days. The product needs 64 bits: it passes 32 bits from
  // day 429,497 on. The loops then settle on the year whose 1 March, year_base(y) + 29, is the
  // last one not after n.
  std::uint64_t y = n * 10000 / 3652425;
  while (year_base(y + 1) + 29 <= n) ++y;
  while (y > 0 && year_base(y) + 29 > n) --y;
  std::uint64_t r = n - year_base(y);
  // Stops at the last month whose offset is below r; an offset equal to r belongs to the month
  // before, as its last day. For 730,454, y is 1999 and r is 335, so e = 11 (offset 334) and the
  // date is 1 January 2000. Number 0 would give day -28, so callers must sort out "no date" first.
  int e = 1;
  while (e < 12 && static_cast<std::uint64_t>(kMonthOffset[e + 1]) < r) ++e;
  *day = static_cast<int>(r - static_cast<std::uint64_t>(kMonthOffset[e]));
  if (e <= 10) {
    *month = e + 2;
    *year = static_cast<int>(y);
  } else {
    *month = e - 10;
    *year = static_cast<int>(y + 1);
  }
}

int year_of_day_number(DayNumber n) {
  int m, d, y;
  split_day_number(n, &m, &d, &y);
  return y;
}

int is_leap_year(int year) { return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 1 : 0; }

DayNumber today_day_number() {
  const LibrarySettings& s = library_settings();
  // A separate flag marks the fixed day, so its value is never tested and even 0 counts as fixed.
  if (s.today_fixed) return s.fixed_today;
  dos::DateTime t = dos::now();
  return day_number(t.month, t.day, t.year);
}

void set_today(DayNumber n) {
  library_settings().today_fixed = 1;
  library_settings().fixed_today = n;
}

void set_today_from_text(std::string_view mmddyy) {
  if (mmddyy.size() < 6) {
    // A text this short is only shown, and the day in force stays. The length is passed along
    // because a string_view need not end in a null.
    DebugMessage("%.*s", static_cast<int>(mmddyy.size()), mmddyy.data());
    return;
  }
  DayNumber n;
  parse_mmddyy(mmddyy, &n);
  set_today(n);
  std::string text;
  format_date(n, &text, 1);
  DebugMessage("Today %s", text.c_str());
}

void clear_today() {
  library_settings().today_fixed = 0;
  library_settings().fixed_today = 0;
}

// The local time zone decides which day the instant falls on. tm_mon counts from 0 and tm_year
// from 1900, hence the two additions.
void day_of_time(std::time_t t, DayNumber* out) {
  struct tm tm;
  localtime_r(&t, &tm);
  *out = day_number(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
}

DayNumber parse_mmddyy(std::string_view text, DayNumber* out) {
  *out = 0;
  if (!all_digits(text, {0, 1, 3, 4, 6, 7})) return -1;
  if (text[0] == '0' && text[1] == '0' && text[3] == '0' && text[4] == '0') return 0;
  // With year_00 at 1900 "01/01/00" becomes 693,930, with 2000 it becomes 730,454. Month and day
  // are not range-checked: "13/01/95" comes out as 1 January 1996.
  int yy = digits(text, 6, 2);
  // "00" is the profile's year (memberimport's build reads 2000); every
  // other year is 19yy
  int year = yy == 0 ? profile_table().year_00 : 1900 + yy;
  *out = day_number(digits(text, 0, 2), digits(text, 3, 2), year);
  return *out;
}

DayNumber parse_mmddyyyy(std::string_view text, DayNumber* out) {
  *out = 0;
  if (!all_digits(text, {0, 1, 3, 4, 6, 7, 8, 9})) return -1;
  *out = day_number(digits(text, 0, 2), digits(text, 3, 2), digits(text, 6, 4));
  return *out;
}

int format_date(DayNumber n, std::string* text, int flag) {
  text->clear();
  if (n == 0) return -1;
  if (n < 0) return 0;
  int m, d, y;
  split_day_number(n, &m, &d, &y);
  char buf[32];
  // The short form drops the century, so 1900 and 2000 both print as "00".
  if (flag == 1)
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
  else
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100);
  *text = buf;
  return 1;
}

void long_date_text(int month, int day, int year, int flags, std::string* text) {
  char year_part[16] = "";
  if (flags & kDateLongYear)
    std::snprintf(year_part, sizeof year_part, "%4d", year);
  else if (flags & kDateShortYear)
    std::snprintf(year_part, sizeof year_part, "%2d", year - 1900);
  bool with_year = (flags & (kDateLongYear | kDateShortYear)) != 0;
  bool with_day = (flags & kDateWithDay) != 0;
  char buf[64];
  // The short month wins if both month flags are set, as the long year does above. 2 January 1995
  // with long month, day and long year gives "January  2, 1995", the day padded to two columns.
  if (flags & (kDateShortMonth | kDateLongMonth)) {
    // A month outside 1 to 12 gets an empty name instead of reading past the table.
    std::string name = month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
    if (flags & kDateShortMonth) name = name.substr(0, 3);
    if (with_day)
      with_year ? std::snprintf(buf, sizeof buf, "%s %2d, %s", name.c_str(), day, year_part)
                : std::snprintf(buf, sizeof buf, "%s %2d", name.c_str(), day);
    else
      year_part[0] ? std::snprintf(buf, sizeof buf, "%s %s", name.c_str(), year_part)
                   : std::snprintf(buf, sizeof buf, "%s", name.c_str());
  } else if (with_day) {
    with_year ? std::snprintf(buf, sizeof buf, "%2.2d/%2.2d/%s", month, day, year_part)
              : std::snprintf(buf, sizeof buf, "%2.2d/%2.2d", month, day);
  } else {
    std::snprintf(buf, sizeof buf, "%2.2d/%s", month, year_part);
  }
  *text = buf;
}

void today_text(int flags, std::string* text) {
  int m, d, y;
  split_day_number(today_day_number(), &m, &d, &y);
  long_date_text(m, d, y, flags, text);
}

std::string today_long_text() {
  std::string text;
  today_text(kDateLongMonth | kDateWithDay | kDateLongYear, &text);
  return text;
}

// Reads the clock even when set_today has fixed the day.
void seconds_now(std::int32_t* seconds) {
  dos::DateTime t = dos::now();
  *seconds = hms_to_seconds(t.hour, t.minute, t.second);
}

std::int32_t hms_to_seconds(int hours, int minutes, int seconds) {
  return static_cast<std::int32_t>(hours) * 3600 + minutes * 60 + seconds;
}

// Undoes hms_to_seconds when minutes and seconds are below 60: 3661 gives 1, 1, 1. Hours are not
// wrapped at 24, and a negative count gives parts that are zero or negative.
int hms_of_seconds(std::int32_t s, int* hours, int* minutes, int* seconds) {
  *hours = s / 3600;
  *minutes = (s % 3600) / 60;
  *seconds = s % 60;
  return *seconds;
}

}  // namespace dblib
