/*
 * Tests the conversions between calendar dates, serial day numbers and date texts, and the split
 * of seconds into a clock time. Fixed values pin single dates, while one long walk compares the
 * library day by day with std::chrono and with a floating-point routine kept here. Profile, host
 * hooks and the fixed clock outlive the test that sets them, so the tests that change them switch
 * them back at their end.
 */
#include "dblib/dates/day_number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "platform/dos/dos_clock.h"

using namespace dblib;

namespace {

// The calendar as first written, in floating point: the stored numbers were
// made by it, so the integer routines must agree with it on every date.
void reference_split(DayNumber number, int* month, int* day, int* year) {
  // Days up to the end of each month in a year that begins with February: off[1] = 28 closes
  // February, off[11] = 334 December and off[12] = 365 January.
  static const int off[13] = {0, 28, 59, 89, 120, 150, 181, 212, 242, 273, 303, 334, 365};
  std::uint32_t n = static_cast<std::uint32_t>(number);
  // The factor is 1 / 365.2425, the mean Gregorian year, and the cast cuts the fraction: 730454
  // gives 1999.9 and so y = 1999.
  std::uint32_t y = static_cast<std::uint32_t>(n * 0.002737907006988508);
  // What is left after y whole years with their leap days: 730454 - 730119 = 335.
  std::uint32_t r = n - (365 * y + y / 4 - y / 100 + y / 400);
  int i = 1;
  while (i <= 12 && static_cast<std::uint32_t>(off[i]) < r) ++i;
  // For r = 335 the loop stops at i = 12, so e = 11, the month wraps from 13 to 1, the year
  // becomes y + 1 and the day is 335 - 334: January 1, 2000.
  int e = i - 1;
  *year = static_cast<int>(r > 334 ? y + 1 : y);
  *month = i + 1 > 12 ? i + 1 - 12 : i + 1;
  if (e >= 1) {
    *day = static_cast<int>(r - off[e]);
  } else {
    // In a leap year the remainder runs one behind within February: February 29, 2000 leaves 28,
    // which is raised to 29.
    if ((y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) ++r;
    // Still 0 here means a common year, where the remainder 0 is the last day of January.
    if (r == 0) {
      *month = 1;
      *day = 31;
    } else {
      *month = 2;
      *day = static_cast<int>(r);
    }
  }
}

TEST(DayNumber, KnownValues) {
  EXPECT_EQ(day_number(1, 1, 1900), 693930);
  // 1900 has no February 29, so March 1 follows February 28 directly; 2000 has one, at 730513.
  EXPECT_EQ(day_number(3, 1, 1900), 693989);
  EXPECT_EQ(day_number(2, 28, 1900), 693988);
  EXPECT_EQ(day_number(2, 29, 2000), 730513);
  EXPECT_EQ(day_number(3, 1, 2000), 730514);
  EXPECT_EQ(day_number(1, 1, 2000), 730454);
  // Month 0 counts as December of the year before, and month 13 as January of the year after.
  EXPECT_EQ(day_number(0, 15, 2000), day_number(12, 15, 1999));
  EXPECT_EQ(day_number(13, 15, 1999), day_number(1, 15, 2000));
  int m, d, y;
  split_day_number(730454, &m, &d, &y);
  EXPECT_EQ((std::vector<int>{m, d, y}), (std::vector<int>{1, 1, 2000}));
  split_day_number(730513, &m, &d, &y);
  EXPECT_EQ((std::vector<int>{m, d, y}), (std::vector<int>{2, 29, 2000}));
}

TEST(DayNumber, EveryDateOfYearsOneTo9999RoundTripsAndAgreesWithTheCalendar) {
  using namespace std::chrono;
  sys_days first = sys_days{year{1} / March / 1};
  sys_days last = sys_days{year{9999} / December / 31};
  // Taken once and then raised by one per day, so a gap or a repeated number anywhere in the walk
  // fails.
  DayNumber expect = day_number(3, 1, 1);
  for (sys_days day = first; day <= last; day += days{1}, ++expect) {
    year_month_day ymd{day};
    int yy = static_cast<int>(ymd.year()), mm = static_cast<int>(unsigned(ymd.month())),
        dd = static_cast<int>(unsigned(ymd.day()));
    DayNumber n = day_number(mm, dd, yy);
    ASSERT_EQ(n, expect) << yy << "-" << mm << "-" << dd;
    int m, d, y;
    split_day_number(n, &m, &d, &y);
    ASSERT_TRUE(m == mm && d == dd && y == yy) << n;
    int rm, rd, ry;
    reference_split(n, &rm, &rd, &ry);
    ASSERT_TRUE(rm == m && rd == d && ry == y) << n;
    // The result must be exactly 1 in a leap year, not just non-zero.
    ASSERT_EQ(is_leap_year(yy) == 1, ymd.year().is_leap());
  }
}

TEST(DayNumber, DateTexts) {
  // Starts at a value no call below should leave, which shows that the zero date really writes 0.
  DayNumber n = -2;
  EXPECT_EQ(parse_mmddyy("00/00/95", &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(parse_mmddyy("03/15/00", &n), day_number(3, 15, 1900));
  EXPECT_EQ(parse_mmddyy("12/31/99", &n), day_number(12, 31, 1999));
  EXPECT_GT(n, 65535);  // the whole number, not its low 16 bits
  EXPECT_EQ(parse_mmddyyyy("02/29/2000", &n), 730513);
  // Bad texts also set n to 0, as the zero date does, so the return value of -1 is what tells them
  // apart.
  for (const char* bad : {"", "1/2/95", "ab/cd/ef", "03/15/9", "03-15-1"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parse_mmddyy(bad, &n), -1);
    EXPECT_EQ(n, 0);
  }
  EXPECT_EQ(parse_mmddyyyy("02/29/200", &n), -1);

  std::string text = "x";
  EXPECT_EQ(format_date(730454, &text, 0), 1);
  EXPECT_EQ(text, "01/01/00");
  EXPECT_EQ(format_date(730454, &text, 1), 1);
  EXPECT_EQ(text, "01/01/2000");
  // Day number 0 returns -1 and a negative one returns 0; both leave the text empty.
  EXPECT_EQ(format_date(0, &text, 1), -1);
  EXPECT_EQ(text, "");
  text = "x";
  EXPECT_EQ(format_date(-5, &text, 1), 0);
  EXPECT_EQ(text, "");

  // Month, day, year, flags and expected text. With a month name the day is padded with a blank to
  // two places, and the comma appears only between day and year; without a name the parts are
  // numeric and joined by slashes.
  const std::tuple<int, int, int, int, const char*> long_cases[] = {
      {3, 5, 1996, kDateShortMonth | kDateWithDay | kDateLongYear, "Mar  5, 1996"},
      {3, 5, 1996, kDateLongMonth | kDateShortYear, "March 96"},
      {3, 5, 1996, kDateLongMonth | kDateWithDay, "March  5"},
      {12, 25, 1996, kDateLongMonth, "December"},
      {3, 5, 1996, kDateWithDay | kDateLongYear, "03/05/1996"},
      {3, 5, 1996, kDateWithDay, "03/05"},
      {3, 5, 1996, kDateShortYear, "03/96"},
  };
  for (auto [m, d, y, flags, want] : long_cases) {
    long_date_text(m, d, y, flags, &text);
    EXPECT_EQ(text, want);
  }
}

TEST(DayNumber, MemberImportReadsYear00As2000) {
  DayNumber n;
  set_profile(Profile::MemberImport);
  EXPECT_EQ(parse_mmddyy("03/15/00", &n), day_number(3, 15, 2000));
  // Year 00 alone moves to 2000 under this profile; 01 still means 1901.
  EXPECT_EQ(parse_mmddyy("03/15/01", &n), day_number(3, 15, 1901));
  set_profile(Profile::Deltas);
  EXPECT_EQ(parse_mmddyy("03/15/00", &n), day_number(3, 15, 1900));
}

TEST(DayNumber, FixedTodayIsSetReportedAndCleared) {
  std::vector<std::string> said;
  HostHooks hooks;
  // The hook refers to the local vector, so it has to be removed before the test returns.
  hooks.DebugMessage = [&](const std::string& t) { said.push_back(t); };
  set_host_hooks(hooks);
  dos::DateTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 21;
  dos::set_fixed_now(now);
  EXPECT_EQ(today_day_number(), day_number(12, 21, 2026));
  // A text without a year leaves today unchanged but is still reported, as the first entry of said
  // shows.
  set_today_from_text("07/04");
  EXPECT_EQ(today_day_number(), day_number(12, 21, 2026));
  set_today_from_text("07/04/96");
  EXPECT_EQ(today_day_number(), day_number(7, 4, 1996));
  EXPECT_EQ(today_long_text(), "July  4, 1996");
  EXPECT_EQ(said, (std::vector<std::string>{"07/04", "Today 07/04/1996"}));
  // With the set date gone, today comes from the fixed clock again.
  clear_today();
  EXPECT_EQ(today_day_number(), day_number(12, 21, 2026));
  dos::set_fixed_now(std::nullopt);
  set_host_hooks({});
}

TEST(DayNumber, SecondsOfTheDay) {
  int h, m, s;
  // 3725 = 1 x 3600 + 2 x 60 + 5; the return value is the seconds part.
  EXPECT_EQ(hms_of_seconds(3725, &h, &m, &s), 5);
  EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(hms_to_seconds(23, 59, 59), 86399);
}

}  // namespace
