#include "dblib/dates/date_arith.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace dblib;

namespace {

namespace chr = std::chrono;

// An independent calendar: the proleptic Gregorian one of <chrono>. Day
// numbers count the same days, 730,454 being 1 January 2000.
constexpr long kDayNumberOfEpoch = 730454 - 10957;

DayNumber to_day_number(chr::year_month_day ymd) {
  return static_cast<DayNumber>(chr::sys_days(ymd).time_since_epoch().count() + kDayNumberOfEpoch);
}
chr::year_month_day to_ymd(DayNumber n) {
  return chr::year_month_day(chr::sys_days(chr::days(n - kDayNumberOfEpoch)));
}

// The day clamped to the end of its month.
chr::year_month_day clamped(chr::year_month_day ymd) {
  if (ymd.ok()) return ymd;
  return chr::year_month_day(chr::year_month_day_last(ymd.year(), chr::month_day_last(ymd.month())));
}

bool is_feb29(chr::year_month_day ymd) { return ymd.month() == chr::February && ymd.day() == chr::day(29); }

// February 29ths in (a, b] for a <= b, counted year by year.
int feb29_after(DayNumber a, DayNumber b) {
  int count = 0;
  for (int y = static_cast<int>(to_ymd(a).year()); y <= static_cast<int>(to_ymd(b).year()); ++y) {
    const chr::year_month_day leap{chr::year(y), chr::February, chr::day(29)};
    if (!leap.ok()) continue;
    const DayNumber n = to_day_number(leap);
    if (n > a && n <= b) ++count;
  }
  return count;
}

// Years of 365 days with leap days counted apart: the whole years by the
// calendar (the day clamped), then the fraction's days one at a time,
// stepping over every 29 February.
DayNumber model_add_years(DayNumber n, float years) {
  const double x = years;
  const int whole = static_cast<int>(std::trunc(x));
  int days = static_cast<int>(std::trunc(365.0 * x)) - 365 * whole;
  DayNumber d = to_day_number(clamped(to_ymd(n) + chr::years(whole)));
  const int step = days < 0 ? -1 : 1;
  while (days != 0) {
    d += step;
    if (!is_feb29(to_ymd(d))) days -= step;
  }
  return d;
}

TEST(DateArith, TheIndependentCalendarCountsTheSameDays) {
  EXPECT_EQ(to_day_number(chr::year(2000) / 1 / 1), day_number(1, 1, 2000));
  EXPECT_EQ(to_day_number(chr::year(1900) / 3 / 1), 693989);
  EXPECT_EQ(to_day_number(chr::year(1) / 3 / 1), day_number(3, 1, 1));
  EXPECT_EQ(to_day_number(chr::year(9999) / 12 / 31), day_number(12, 31, 9999));
}

TEST(DateArith, AddMonthsMatchesTheCalendar) {
  const DayNumber first = to_day_number(chr::year(1850) / 1 / 1);
  const DayNumber last = to_day_number(chr::year(2150) / 12 / 31);
  long checked = 0;
  auto check = [&](DayNumber n, int months) {
    DayNumber got = n;
    add_months(&got, months);
    const DayNumber want = to_day_number(clamped(to_ymd(n) + chr::months(months)));
    ++checked;
    if (got != want)
      ADD_FAILURE() << "day " << n << " plus " << months << " months: " << got << ", want " << want;
    return got == want;
  };
  // Every day of three centuries, each with the counts near a year and a
  // rotating choice from -1200 to 1200.
  const int fixed[] = {0, 1, -1, 2, -2, 11, -11, 12, -12, 13, -13, 14, -14, 1200, -1200};
  for (DayNumber n = first; n <= last; ++n) {
    for (int k : fixed)
      if (!check(n, k)) return;
    for (int j = 0; j < 8; ++j)
      if (!check(n, static_cast<int>((n * 7L + j * 301L) % 2401) - 1200)) return;
  }
  // Every count from -1200 to 1200 from every day of the months around two
  // leap days, one of them in a century year.
  for (int year : {1900, 2000})
    for (DayNumber n = to_day_number(chr::year(year) / 1 / 1); n <= to_day_number(chr::year(year) / 3 / 31);
         ++n)
      for (int k = -1200; k <= 1200; ++k)
        if (!check(n, k)) return;
  EXPECT_GT(checked, 2'000'000);
}

TEST(DateArith, AddYearsMatchesTheCalendar) {
  // Whole years: the same day, 29 February clamped to 28 February.
  for (DayNumber n = to_day_number(chr::year(1895) / 1 / 1); n <= to_day_number(chr::year(1905) / 12 / 31);
       ++n)
    for (int k = -120; k <= 120; ++k) {
      const DayNumber want = to_day_number(clamped(to_ymd(n) + chr::years(k)));
      ASSERT_EQ(add_years(n, static_cast<float>(k)), want) << n << " plus " << k;
      if (std::abs(k) > 8 && std::abs(k) != 65 && std::abs(k) != 120) continue;
      ASSERT_EQ(leap_days_in_span(n, static_cast<float>(k)),
                k >= 0 ? feb29_after(n, want) : feb29_after(want - 1, n - 1))
          << n << " over " << k;
    }
  // Fractions of years, from every day of years around 29 February.
  const float fractions[] = {0.25f, 0.5f, 0.75f, 0.1f,   0.99f,  1.5f, 2.25f,
                             3.9f,  7.5f, -0.5f, -0.25f, -1.75f, -4.2f};
  for (int year : {1899, 1900, 1999, 2000, 2003, 2004})
    for (DayNumber n = to_day_number(chr::year(year) / 1 / 1); n <= to_day_number(chr::year(year) / 12 / 31);
         ++n)
      for (float x : fractions) ASSERT_EQ(add_years(n, x), model_add_years(n, x)) << n << " plus " << x;
}

TEST(DateArith, YearsBetweenCountsEachLeapDayOnce) {
  constexpr float kPerDay = 0.0027397261f;
  for (DayNumber a = to_day_number(chr::year(1996) / 1 / 1); a <= to_day_number(chr::year(2004) / 12 / 31);
       ++a) {
    // Whole years by the calendar from any day but 29 February are whole.
    if (!is_feb29(to_ymd(a)))
      for (int k : {1, 2, 4, 25, 65, -1, -3, -30}) {
        const DayNumber b = to_day_number(to_ymd(a) + chr::years(k));
        ASSERT_EQ(years_between(a, b), static_cast<double>(k)) << a << " to " << b;
      }
    // Any span: its days less the leap days in it, over 365.
    for (int span : {1, 59, 200, 365, 366, 400, 1461, 2000, -1, -366, -1000}) {
      const DayNumber b = a + span;
      const int leap = span > 0 ? feb29_after(a, b) : -feb29_after(b - 1, a - 1);
      const float want = static_cast<float>(static_cast<double>(span - leap) * static_cast<double>(kPerDay));
      ASSERT_EQ(years_between(a, b), static_cast<double>(want)) << a << " to " << b;
    }
  }
}

TEST(DateArith, YearsAheadAndBetween) {
  EXPECT_EQ(add_years(day_number(1, 1, 2000), 1.0f), day_number(1, 1, 2001));
  EXPECT_EQ(add_years(day_number(3, 1, 1999), 1.0f), day_number(3, 1, 2000));
  EXPECT_EQ(add_years(day_number(3, 1, 2000), 1.0f), day_number(3, 1, 2001));
  EXPECT_EQ(add_years(day_number(1, 1, 2000), 10.0f), day_number(1, 1, 2010));
  EXPECT_EQ(add_years(day_number(2, 29, 2000), 1.0f), day_number(2, 28, 2001));
  EXPECT_EQ(add_years(day_number(2, 29, 2000), 4.0f), day_number(2, 29, 2004));
  EXPECT_EQ(add_years(day_number(3, 1, 1999), 65.0f), day_number(3, 1, 2064));
  EXPECT_EQ(add_years(day_number(2, 1, 2000), 0.5f),
            day_number(2, 1, 2000) + 183);  // 182 days and 29 February
  EXPECT_EQ(add_years(day_number(5, 1, 2000), 0.0f), day_number(5, 1, 2000));
  EXPECT_EQ(add_years(day_number(5, 1, 2000), NAN), 0);
  DayNumber a = day_number(1, 1, 2000);
  EXPECT_EQ(years_between(a, a), 0.0);
  EXPECT_EQ(years_between(0, a), 0.0);
  EXPECT_EQ(years_between(a, day_number(1, 1, 2001)), 1.0);
  EXPECT_EQ(years_between(day_number(3, 1, 1999), day_number(3, 1, 2000)), 1.0);
}

TEST(DateArith, FractionsWeekdaysMonths) {
  EXPECT_EQ(year_fraction(day_number(1, 1, 1996)), 1996.0);
  EXPECT_DOUBLE_EQ(year_fraction(day_number(12, 31, 1996)), 1997.0);
  EXPECT_EQ(weekday(730454), 6);
  DayNumber n = day_number(1, 31, 2001);
  EXPECT_EQ(add_months(&n, 1), day_number(2, 28, 2001));
  n = day_number(1, 31, 2000);
  EXPECT_EQ(add_months(&n, 1), day_number(2, 29, 2000));
  n = day_number(3, 31, 2000);
  EXPECT_EQ(add_months(&n, -13), day_number(2, 28, 1999));
  n = day_number(2, 29, 2000);
  EXPECT_EQ(set_year(&n, 2001), day_number(3, 1, 2001));
  EXPECT_EQ(months_between(day_number(11, 5, 1999), day_number(2, 1, 2001)), 15);
  std::int32_t m1 = -1, z = 0;
  EXPECT_EQ(compare_long(&m1, &z), -1);
  EXPECT_EQ(compare_long(&z, &m1), 1);
  EXPECT_EQ(day_in_range(5, 5, 5), 1);
  DayNumber r, lo = 100, hi = 111;
  EXPECT_EQ(midpoint_days(&r, &lo, &hi), 105);
  EXPECT_EQ(add_year_days(&lo, 0.5, &r), 282);
}

}  // namespace
