/*
 * Compares the conversions between packed dates and day numbers with known values and with the C++
 * calendar types. The expected function supplies the reference by counting days from 1970 and
 * shifting them to the day number's origin. The loops check both directions, so a pair of errors
 * that cancel out would still be caught by the comparison with chrono.
 */
#include "dbase/table/packed_date.h"

#include <gtest/gtest.h>

#include <chrono>

namespace dbase {

namespace {

using namespace std::chrono;

// Days from 1 January 1970 to the day number's origin.
constexpr int kUnixToDayNumber = 2440588 - kJulianDayOffset;

// For 1 January 2000 chrono counts 10957 days, and adding the shift of 719593 gives 730550, the
// value listed in KnownDays.
DbDayNumber expected(const year_month_day& ymd) {
  return static_cast<DbDayNumber>(sys_days(ymd).time_since_epoch().count() + kUnixToDayNumber);
}

TEST(PackedDate, KnownDays) {
  EXPECT_EQ(date_to_daynum(pack_date(1900, 1, 1)), 694026);
  EXPECT_EQ(date_to_daynum(pack_date(2000, 1, 1)), 730550);
  EXPECT_EQ(date_to_daynum(pack_date(1, 1, 1)), 431);
  EXPECT_EQ(date_to_daynum(pack_date(2000, 2, 29)), 730609);
  EXPECT_EQ(date_to_daynum(pack_date(2000, 3, 1)), 730610);
  EXPECT_EQ(daynum_to_date(730609), pack_date(2000, 2, 29));
  // A day beyond the month's end runs on into the next month: 1995 has no leap day, so 30 February
  // is 2 March.
  EXPECT_EQ(date_to_daynum(pack_date(1995, 2, 30)), date_to_daynum(pack_date(1995, 3, 2)));
  // Zero means no date and stays zero in both directions.
  EXPECT_EQ(date_to_daynum(0), 0);
  EXPECT_EQ(daynum_to_date(0), 0u);
}

TEST(PackedDate, WholeCalendarAgainstChrono) {
  // From 1 March of year 0, the first day that converts back, to 9999.
  sys_days first = sys_days(year(0) / March / 1);
  sys_days last = sys_days(year(9999) / December / 31);
  for (sys_days d = first; d <= last; d += days(1)) {
    year_month_day ymd(d);
    PackedDate p = pack_date(static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                             static_cast<int>(unsigned(ymd.day())));
    DbDayNumber n = date_to_daynum(p);
    // Stops at the first wrong day; going on could report millions of failures.
    ASSERT_EQ(n, expected(ymd)) << static_cast<int>(ymd.year()) << "-" << unsigned(ymd.month());
    ASSERT_EQ(daynum_to_date(n), p) << n;
  }
}

TEST(PackedDate, FarYearsSampled) {
  sys_days first = sys_days(year(10000) / January / 1);
  // 32767 is the largest year that std::chrono::year can hold.
  sys_days last = sys_days(year(32767) / December / 31);
  // A step of 97 days gives about 86 thousand samples and lands on varied months and days. The
  // last step passes the final date, but the loop ends before that day is converted to a year out
  // of range.
  for (sys_days d = first; d <= last; d += days(97)) {
    year_month_day ymd(d);
    PackedDate p = pack_date(static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                             static_cast<int>(unsigned(ymd.day())));
    ASSERT_EQ(date_to_daynum(p), expected(ymd));
    ASSERT_EQ(daynum_to_date(date_to_daynum(p)), p);
  }
}

}  // namespace

}  // namespace dbase
