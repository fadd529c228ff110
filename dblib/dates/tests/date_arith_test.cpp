#include "dblib/dates/date_arith.h"

#include <gtest/gtest.h>

using namespace dblib;

namespace {

TEST(DateArith, YearsAheadCountLeapDaysAsTheyAlwaysHave) {
  EXPECT_EQ(add_years(day_number(1, 1, 2000), 1.0f), day_number(1, 1, 2001));
  EXPECT_EQ(add_years(day_number(3, 1, 1999), 1.0f), day_number(2, 29, 2000));
  EXPECT_EQ(add_years(day_number(3, 1, 2000), 1.0f), day_number(3, 1, 2001));
  EXPECT_EQ(add_years(day_number(1, 1, 2000), 10.0f), day_number(1, 1, 2010));
}

TEST(DateArith, YearsBetween) {
  DayNumber a = day_number(1, 1, 2000);
  EXPECT_EQ(years_between(a, a), 0.0);
  EXPECT_EQ(years_between(0, a), 0.0);
  EXPECT_EQ(years_between(a, day_number(1, 1, 2001)), 1.0);
  float want = static_cast<float>(364 * static_cast<double>(0.0027397261f));
  EXPECT_EQ(years_between(day_number(3, 1, 1999), day_number(3, 1, 2000)), static_cast<double>(want));
}

TEST(DateArith, FractionsWeekdaysMonths) {
  EXPECT_EQ(year_fraction(day_number(1, 1, 1996)), 1996.0);
  EXPECT_DOUBLE_EQ(year_fraction(day_number(12, 31, 1996)), 1997.0);
  EXPECT_EQ(weekday(730454), 6);
  DayNumber n = day_number(1, 31, 2001);
  EXPECT_EQ(add_months(&n, 1), day_number(3, 3, 2001));
  n = day_number(1, 31, 2000);
  EXPECT_EQ(add_months(&n, 1), day_number(3, 2, 2000));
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
