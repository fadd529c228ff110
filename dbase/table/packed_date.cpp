/*
 * Converts between packed dates and day numbers by counting years from March, which puts the leap
 * day last; the two conversions are inverses built on floor_div.
 */
#include "dbase/table/packed_date.h"

namespace dbase {

namespace {

// Division rounding towards minus infinity.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division truncates towards zero, so an inexact negative quotient is one too high: -1 / 4
  // gives 0 and becomes -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

DbDayNumber date_to_daynum(PackedDate date) {
  if (date == 0) return 0;
  std::int64_t y = packed_year(date);
  std::int64_t m = packed_month(date);
  std::int64_t d = packed_day(date);
  // The year runs from March, so that the leap day ends it.
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  // For 1 January 1900, month 13 of 1899: 693609 + 1 + 428 - 18 + 4 + 2 = 694026.
  std::int64_t n =
      floor_div(y * 1461, 4) + d + floor_div(153 * (m + 1), 5) - floor_div(y, 100) + floor_div(y, 400) + 2;
  return static_cast<DbDayNumber>(n);
}

PackedDate daynum_to_date(DbDayNumber day) {
  if (day == 0) return 0;
  std::int64_t t = 4 * static_cast<std::int64_t>(day) - 497;
  std::int64_t c = floor_div(t, 146097);
  // t counts quarter days, 146097 to a century on average; setting the low two bits moves to the
  // day's last quarter, so that the division by 1461 picks the right year.
  std::int64_t r = (t - c * 146097) | 3;
  std::int64_t y = r / 1461;
  std::int64_t dd = (r % 1461) / 4 + 1;
  std::int64_t u = 5 * dd - 3;
  std::int64_t m = u / 153;
  int d = static_cast<int>((u % 153 + 5) / 5);
  std::int64_t year = 100 * c + y;
  int month;
  // m counts from March as 0, so 10 and 11 are January and February of the next calendar year.
  if (m > 9) {
    month = static_cast<int>(m - 9);
    year += 1;
  } else {
    month = static_cast<int>(m + 3);
  }
  return pack_date(static_cast<int>(year), month, d);
}

}  // namespace dbase
