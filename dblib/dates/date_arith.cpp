#include "dblib/dates/date_arith.h"

#include <cmath>
#include <limits>

namespace dblib {
namespace {

constexpr double kYearDays = 365.0;
constexpr float kPerDayF = 0.0027397261f;           // 1/365 as a float
constexpr double kPerDayD = 0.0027397260273972603;  // 1/365 as a double

// Truncation toward zero that stays within a day number.
DayNumber trunc_days(long double v) {
  if (!(v == v)) return 0;
  if (v >= std::numeric_limits<DayNumber>::max()) return std::numeric_limits<DayNumber>::max();
  if (v <= std::numeric_limits<DayNumber>::min()) return std::numeric_limits<DayNumber>::min();
  return static_cast<DayNumber>(v);
}

}  // namespace

int leap_days_in_span(DayNumber n, float x) {
  int m, d, y;
  split_day_number(n, &m, &d, &y);
  int count = 0;
  // the span is bounded by what a day number can reach (about 5.8 million years)
  for (int k = 1; k < x && k < 6'000'000; ++k) {
    if ((m < 3 && is_leap_year(y + k - 1)) || (m >= 3 && is_leap_year(y + k))) ++count;
  }
  DayNumber end = trunc_days(static_cast<long double>(n) + kYearDays * static_cast<double>(x));
  int m2, d2, y2;
  split_day_number(end, &m2, &d2, &y2);
  if (x >= 1) {
    if (m2 >= 3 && is_leap_year(y2)) ++count;
  } else if (m < 3 && m2 >= 3 && is_leap_year(y2)) {
    ++count;
  }
  return static_cast<std::int16_t>(count);
}

DayNumber add_years(DayNumber n, float x) {
  long double sum = static_cast<long double>(leap_days_in_span(n, x)) +
                    static_cast<long double>(x) * kYearDays + static_cast<long double>(n);
  return trunc_days(sum);
}

double years_between(DayNumber a, DayNumber b) {
  if (a == b || a <= 0 || b <= 0) return 0.0;
  float r = static_cast<float>(static_cast<double>(b - a) * static_cast<double>(kPerDayF));
  int leap = leap_days_in_span(a, r);
  r = static_cast<float>(static_cast<double>(static_cast<std::int64_t>(b) - leap - a) *
                         static_cast<double>(kPerDayF));
  return static_cast<double>(r);
}

double year_fraction(DayNumber n) {
  int y = year_of_day_number(n);
  return y + static_cast<double>(n - day_number(1, 1, y)) * kPerDayD;
}

int weekday(DayNumber n) { return static_cast<int>((static_cast<std::uint32_t>(n) + 2u) % 7u); }

DayNumber set_year(DayNumber* n, int year) {
  int m, d, y;
  split_day_number(*n, &m, &d, &y);
  *n = day_number(m, d, year);
  return *n;
}

int year_of(const DayNumber* n) { return year_of_day_number(*n); }

DayNumber midpoint_days(DayNumber* result, const DayNumber* a, const DayNumber* b) {
  *result = trunc_days(*a + std::trunc((static_cast<double>(*b) - *a) * 0.5));
  return *result;
}

DayNumber add_year_days(const DayNumber* a, double years, DayNumber* result) {
  *result = trunc_days(static_cast<long double>(*a) + std::trunc(years * kYearDays));
  return *result;
}

DayNumber add_months(DayNumber* n, int months) {
  int m, d, y;
  split_day_number(*n, &m, &d, &y);
  *n = day_number(m + months, d, y);
  return *n;
}

int compare_long(const std::int32_t* a, const std::int32_t* b) { return *a > *b ? 1 : *a < *b ? -1 : 0; }

int day_in_range(std::int32_t a, std::int32_t low, std::int32_t high) {
  return low <= a && a <= high ? 1 : 0;
}

int months_between(DayNumber a, DayNumber b) {
  int ma, da, ya, mb, db, yb;
  split_day_number(a, &ma, &da, &ya);
  split_day_number(b, &mb, &db, &yb);
  return (yb - ya) * 12 + mb - ma;
}

}  // namespace dblib
