/*
 * Runs the text helpers and the security tables against expected values at the edges of their
 * rules. Amounts are mostly compared within a tolerance, and exactly where the order of the
 * rounding steps matters. The date test sets the fixed DOS clock and clears it again at its end,
 * so that the setting does not reach later tests.
 */
#include "portimport/framework/text_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/dos/dos_clock.h"
#include "portimport/framework/security_tables.h"

namespace portimport {

TEST(ParseDecimal, Table) {
  // In "1.2.3" the second point is skipped, which leaves 123 with two decimals. In "12.50-" the
  // minus comes after digits and is ignored.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"  12.50", 12.5}, {"1,234", 1234.0},      {"12 34", 12.0},  {"", 0.0},
      {"1.2.3", 1.23},   {"$1,234.56", 1234.56}, {"abc", 0.0},     {"0.001", 0.001},
      {"-12.50", -12.5}, {"  -3", -3.0},         {"12.50-", 12.5}, {"-", 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ParseDecimal(c.text), c.value, 1e-12) << '"' << c.text << '"';
    // A negative zero would pass the tolerance check, so the sign is tested on its own: "-" must
    // give a plain zero.
    EXPECT_EQ(std::signbit(ParseDecimal(c.text)), c.value < 0) << '"' << c.text << '"';
  }
}

TEST(ParseDecimal, DecimalsScaleByRepeatedTenths) {
  // 98.5 is 985 x 0.1: the same double as the literal
  EXPECT_EQ(ParseDecimal("98.5"), 985 * 0.1);
  EXPECT_EQ(ParseDecimal("0.30"), 30 * 0.1 * 0.1);
}

TEST(PriceToFraction, Table) {
  // For 7.99 the fraction is 253.44 / 256, cut to 253, which gives 7.253. For -10.5 both parts are
  // negative, which gives -10.128.
  struct Case {
    double in, out;
  } cases[] = {
      {12.0, 12.0},     {0.5, 0.128},    {7.99, 7.253},    {10.5, 10.128},    {10.25, 10.064},
      {10.125, 10.032}, {10.33, 10.084}, {-10.5, -10.128}, {104.25, 104.064}, {0.0, 0.0},
  };
  for (const Case& c : cases) {
    double p = c.in;
    EXPECT_EQ(PriceToFraction(&p), 0);
    EXPECT_NEAR(p, c.out, 1e-9) << c.in;
  }
  // A whole price must come back exactly, not just within the tolerance.
  double whole = 12.0;
  PriceToFraction(&whole);
  EXPECT_EQ(whole, 12.0);
}

TEST(TrimRight, Table) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"AB  ", "AB"}, {"   ", ""}, {"AB\t", "AB\t"}, {"", ""}, {" A B ", " A B"}};
  for (const Case& c : cases) {
    std::string s = c.in;
    TrimRight(&s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(ImpNumber, KeepsValueInGeneralLook) {
  // The sum 0.1 + 0.2 is not exactly 0.3 in binary; 15 significant digits hide that and still keep
  // 123456789.5 whole.
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {9850, "9850"},
      {98.128, "98.128"},
      {1234.128, "1234.128"},
      {0.1 + 0.2, "0.3"},
      {123456789.5, "123456789.5"},
      {100, "100"},
      {0.0, "0"},
      {-10.128, "-10.128"},
      {1e-5, "1e-05"},
      {1234.0 + 32 * 0.001, "1234.032"},
  };
  for (const Case& c : cases) EXPECT_EQ(ImpNumber(c.v), c.text);
}

TEST(QuoteSafe, DoubleQuoteBecomesApostrophe) {
  EXPECT_EQ(QuoteSafe("Joe's \"Best\" Fund"), "Joe's 'Best' Fund");
  EXPECT_EQ(QuoteSafe("plain"), "plain");
}

TEST(TodayString, MonthDayYearAndBlank) {
  dos::DateTime t;
  t.year = 1994;
  t.month = 6;
  t.day = 5;
  dos::set_fixed_now(t);
  EXPECT_EQ(TodayString(), "06/05/1994 ");
  EXPECT_EQ(TodayYear(), 1994);
  dos::set_fixed_now(std::nullopt);
}

TEST(SecurityTables, DisplayTextsPadCodes) {
  // A name padded to 29 characters comes before the code in parentheses, so three-letter codes
  // make 34 characters and four-letter codes 35.
  for (int i = 0; i < kSecurityTypeCount; ++i) {
    ASSERT_NE(SecurityTypeTexts[i], nullptr);
    EXPECT_EQ(std::strlen(SecurityTypeTexts[i]), 34u);
    EXPECT_EQ(std::string(SecurityTypeTexts[i] + 29), "(" + std::string(SecurityTypeCodes[i]) + ")");
  }
  // The null entry after the last text lets a caller walk the list without the count.
  EXPECT_EQ(SecurityTypeTexts[kSecurityTypeCount], nullptr);
  for (int i = 0; i < kAssetClassCount; ++i) {
    EXPECT_EQ(std::strlen(AssetClassTexts[i]), 35u);
    EXPECT_EQ(std::string(AssetClassTexts[i] + 29), "(" + std::string(AssetClassCodes[i]) + ")");
  }
  EXPECT_EQ(AssetClassTexts[kAssetClassCount], nullptr);
  EXPECT_STREQ(SecurityTypeTexts[0], "Stock                        (STK)");
  EXPECT_STREQ(AssetClassTexts[0], "Maximum Capital Gains Equity (MCGE)");
  EXPECT_STREQ(AssetClassTexts[10], "U.S  Government Bond         (USGB)");
  EXPECT_STREQ(SecurityTypeCode(-1), "---");
  EXPECT_STREQ(AssetClassCode(16), "---");
  EXPECT_STREQ(AssetClassCode(15), "OTHR");
}

}  // namespace portimport
