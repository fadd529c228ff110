#include "dbase/table/decimal_parse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

#include "testsupport/scoped_locale.h"

namespace dbase {

namespace {

struct Case {
  const char* text;
  double value;
  std::size_t length;
};

TEST(DecimalParse, LongestDecimalPrefix) {
  const Case cases[] = {
      {"   12.50", 12.5, 8}, {"-3", -3.0, 2},       {"", 0.0, 0},      {"      ", 0.0, 0},
      {"+7", 7.0, 2},        {".5", 0.5, 2},        {"5.", 5.0, 2},    {".", 0.0, 0},
      {"-", 0.0, 0},         {"1e3", 1000.0, 3},    {"1e", 1.0, 1},    {"1e+", 1.0, 1},
      {"2.5E-2x", 0.025, 6}, {"12abc", 12.0, 2},    {"1.2.3", 1.2, 3}, {"inf", 0.0, 0},
      {"nan", 0.0, 0},       {"-infinity", 0.0, 0}, {"0x1A", 0.0, 1},  {"\t\n 42", 42.0, 5},
      {"1,5", 1.0, 1},       {"00012", 12.0, 5},    {"-0.0", 0.0, 4},  {"1 2", 1.0, 1},
  };
  for (const Case& c : cases) {
    DecimalNumber n = parse_decimal(c.text);
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.length, c.length) << c.text;
  }
}

TEST(DecimalParse, OutOfRangeAsTheCConversion) {
  EXPECT_EQ(parse_decimal("1e999").value, HUGE_VAL);
  EXPECT_EQ(parse_decimal("-1e999").value, -HUGE_VAL);
  EXPECT_EQ(parse_decimal("1e-999").value, 0.0);
  EXPECT_EQ(parse_decimal("0.000e999").value, 0.0);
  EXPECT_EQ(parse_decimal("123456789012345678901234567890").value, 1.2345678901234568e29);
}

TEST(DecimalParse, IgnoresTheLocale) {
  testsupport::ScopedLocale german(LC_NUMERIC, "de_DE", "ISO-8859-1");
  // Without the locale the test shows nothing, which is a failure, not a
  // pass: scripts/setup.sh installs the locale sources localedef needs.
  ASSERT_TRUE(german.ok()) << "no German locale could be made (Debian's locales package)";
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');  // the locale's decimal comma
  // The C library's own reader now stops at the point, the table library's
  // does not.
  EXPECT_EQ(std::strtod("1.25", nullptr), 1.0);
  EXPECT_EQ(parse_decimal("1.25").value, 1.25);
  EXPECT_EQ(parse_decimal("1,25").value, 1.0);
}

}  // namespace

}  // namespace dbase
