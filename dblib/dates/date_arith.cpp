#include "dblib/dates/date_arith.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dblib {
namespace {

constexpr double kYearDays = 365.0;
constexpr float kPerDayF = 0.0027397261f;           // 1/365 as a float
constexpr double kPerDayD = 0.0027397260273972603;  // 1/365 as a double
// Years beyond any a day number reaches (about 5.9 million).
constexpr std::int64_t kYearBound = 6'000'000;

// Truncation toward zero that stays within a day number.
DayNumber trunc_days(long double v) {
  if (!(v == v)) return 0;
  if (v >= std::numeric_limits<DayNumber>::max()) return std::numeric_limits<DayNumber>::max();
  if (v <= std::numeric_limits<DayNumber>::min()) return std::numeric_limits<DayNumber>::min();
  return static_cast<DayNumber>(v);
}

}  // namespace

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

int days_in_month(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

DayNumber saturated(std::int64_t n) {
  if (n > std::numeric_limits<DayNumber>::max()) return std::numeric_limits<DayNumber>::max();
  if (n < std::numeric_limits<DayNumber>::min()) return std::numeric_limits<DayNumber>::min();
  return static_cast<DayNumber>(n);
}

// The date that many calendar months from n, its day clamped to the end of
// the month it lands in.
DayNumber months_away(DayNumber n, std::int64_t months) {
  int m, d, y;
  split_day_number(n, &m, &d, &y);
  const std::int64_t total = static_cast<std::int64_t>(y) * 12 + (m - 1) + months;
  // Years a day number cannot reach are held at a bound that keeps the
  // arithmetic defined; such results mean nothing either way.
  const std::int64_t year = std::clamp<std::int64_t>(floor_div(total, 12), -kYearBound, kYearBound);
  const int month = static_cast<int>(total - floor_div(total, 12) * 12) + 1;
  const int ny = static_cast<int>(year);
  return day_number(month, std::min(d, days_in_month(month, ny)), ny);
}

// February 29ths from year 1 up to and including day n.
std::int64_t leap_days_through(DayNumber n) {
  int m, d, y;
  split_day_number(n, &m, &d, &y);
  const std::int64_t before = static_cast<std::int64_t>(y) - 1;
  const std::int64_t leaps = floor_div(before, 4) - floor_div(before, 100) + floor_div(before, 400);
  return leaps + (is_leap_year(y) && (m > 2 || (m == 2 && d == 29)) ? 1 : 0);
}

// February 29ths in (a, b], a <= b.
std::int64_t leap_days_after(DayNumber a, DayNumber b) { return leap_days_through(b) - leap_days_through(a); }

}  // namespace

// The span from n over x years ends x years away by add_years; its leap
// days are the February 29ths after n up to that end (before n down to it
// for a negative x).
int leap_days_in_span(DayNumber n, float x) {
  const DayNumber end = add_years(n, x);
  const std::int64_t count = end >= n ? leap_days_after(n, end) : leap_days_after(end - 1, n - 1);
  return static_cast<std::int16_t>(count);
}

// Whole years go by the calendar (29 February into a common year becomes
// 28 February); the fraction's trunc(365 x) - 365 whole days are counted on
// from there, a 29 February on the way not counting as one of them.
DayNumber add_years(DayNumber n, float x) {
  const double years = x;
  if (!(std::fabs(years) < static_cast<double>(kYearBound))) return trunc_days(n + kYearDays * years);
  const auto whole = static_cast<std::int64_t>(std::trunc(years));
  const std::int64_t part = static_cast<std::int64_t>(std::trunc(kYearDays * years)) - 365 * whole;
  const DayNumber base = months_away(n, whole * 12);
  std::int64_t end = static_cast<std::int64_t>(base) + part;
  // A fraction is below a year, so it passes at most one 29 February.
  if (part > 0 && leap_days_after(base, saturated(end)) > 0) ++end;
  if (part < 0 && leap_days_after(saturated(end - 1), base - 1) > 0) --end;
  return saturated(end);
}

// The days from a to b less the February 29ths passed (after a, up to b),
// in years of 365 days.
double years_between(DayNumber a, DayNumber b) {
  if (a == b || a <= 0 || b <= 0) return 0.0;
  const std::int64_t leap = a < b ? leap_days_after(a, b) : -leap_days_after(b - 1, a - 1);
  const std::int64_t days = static_cast<std::int64_t>(b) - a - leap;
  return static_cast<double>(static_cast<float>(static_cast<double>(days) * static_cast<double>(kPerDayF)));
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
  *n = months_away(*n, months);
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
