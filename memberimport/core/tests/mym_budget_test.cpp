/*
 * Runs MYM budget texts through the parser and the reformatter and compares the outcome with
 * budgets worked out by hand. The parse helper writes a text as qvbudget.txt, loads it and hands
 * it to ParseMymBudget, which fills the database; categories() and totals() then list the records
 * as "type|major|minor|amount" and as seven sums. Records stay until ResetBudget, so a test that
 * parses more than one text for comparison resets in between. The reformatting tests look only at
 * the file.
 */
#include <gtest/gtest.h>

#include "memberimport/core/mym_budget.h"
#include "memberimport/core/tests/member_db_fixture.h"
#include "memberimport/session/import_result.h"

namespace memberimport_test {
namespace {

using namespace memberimport;
using Strings = std::vector<std::string>;

class MymBudgetTest : public MemberDbTest {
 protected:
  void SetUp() override {
    MemberDbTest::SetUp();
    ASSERT_EQ(ResetBudget(), 0);
  }
  // The month counts from 0, so 1 is February. The parser's result is returned for the caller to
  // check, while a failed load is reported here.
  std::int16_t parse(const std::string& text, int month) {
    scratch.write("qvbudget.txt", text);
    TextLines t;
    EXPECT_EQ(LoadTextLines("qvbudget.txt", &t), kImportDone);
    return ParseMymBudget(t, month);
  }
};

TEST_F(MymBudgetTest, AFileOfOneLineIsEmpty) {
  // No line at all is an error result. A heading alone is a success, with no categories but with a
  // totals record of zeros.
  EXPECT_EQ(parse("", 0), kImportEmptyBudget);
  EXPECT_EQ(parse("Heading only\r\n", 0), 0);
  EXPECT_EQ(categories(), Strings{});
  EXPECT_EQ(totals(), "0 0 0 0 0 0 0");
}

TEST_F(MymBudgetTest, MonthChoosesItsColumn) {
  // The blanks between commas are tokens too: Salary, blank, blank, 100, blank, 200. Counted from
  // 0, a month's value is token 3 + 2 * month, here token 5.
  ASSERT_EQ(parse("Budget\r\nSalary, , ,100, ,200, ,\r\n", 1), 0);
  EXPECT_EQ(categories(), Strings({"10|Salary||200"}));
  EXPECT_EQ(totals(), "200 0 0 0 0 0 0");
}

TEST_F(MymBudgetTest, IncomeUntilTheFirstLineSortingBelowThePrevious) {
  ASSERT_EQ(parse("Budget\r\n"
                  "Spouse Salary, , ,50\r\n"
                  "Wages, , ,10\r\n"
                  "\"Housing:Rent\", , ,-500\r\n"  // H sorts below W: expenses from here on
                  "Housing:Phone, , ,40\r\n"
                  "Taxes, , ,30\r\n"
                  "Auto, , ,20\r\n",
                  0),
            0);
  // Amounts lose their sign: Rent -500 is stored as 500, and Housing becomes 500 + 40 = 540. The
  // fourth total is 540 + 20 for Auto = 560, while Taxes go to a total of their own. Auto sorts
  // below Taxes, yet the part does not change again.
  EXPECT_EQ(categories(), Strings({"20|Spouse Salary||50", "30|Wages||10", "40|Auto||20", "40|Housing||540",
                                   "41|Housing|Phone|40", "41|Housing|Rent|500", "50|Taxes||30"}));
  EXPECT_EQ(totals(), "0 50 10 560 30 0 0");
}

TEST_F(MymBudgetTest, LinesWithoutATokenChangeNothing) {
  const std::string head = "Budget\r\nSalary, , ,100\r\n", tail = "Wages, , ,10\r\nHousing, , ,5\r\n";
  ASSERT_EQ(parse(head + tail, 0), 0);
  const Strings expected = categories();
  ASSERT_EQ(expected, Strings({"10|Salary||100", "30|Wages||10", "40|Housing||5"}));
  const std::string expected_totals = totals();
  // Taken as a name, an empty line would sort below Salary and start the expenses early, and Wages
  // would no longer be income of type 30.
  for (const std::string& text : {head + "\r\n" + tail, head + "   \r\n" + tail, head + " , ,,\t\r\n" + tail,
                                  head + tail + "\r\n", head + tail + "\r\n\r\n\x1a"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(ResetBudget(), 0);
    ASSERT_EQ(parse(text, 0), 0);
    EXPECT_EQ(categories(), expected);
    EXPECT_EQ(totals(), expected_totals);
  }
}

// A MYM export (LF and CR LF) into which a line without a name but with
// values is put, in the income part and in the expense part: it is passed
// over as a blank line, so the budget is the one worked out by hand for
// the file without it.
TEST_F(MymBudgetTest, ALineWithoutANameIsABlankLine) {
  const std::string income =
      "\"Category\", , ,\"Jan\", ,\"Feb\", ,\"Mar\", ,\n"
      "\"Dividends\", , ,40, ,45, ,50, ,\n"
      "\"Salary\", , ,3000, ,3100, ,3100, ,\n";
  const std::string spouse_and_expenses =
      "\"Spouse Salary\", , ,1500, ,1500, ,1500, ,\n"
      "\"Auto:Fuel\", , ,-60, ,-55, ,-70, ,\n"  // A sorts below S: expenses from here on
      "\"Auto:Insurance\", , ,-80, ,-80, ,-80, ,\n"
      "\"Housing\", , ,-900, ,-900, ,-900, ,\n";
  const std::string taxes = "\"Taxes\", , ,-700, ,-720, ,-720, ,\n";
  // February: member income Salary 3100; spouse 1500; other income
  // Dividends 45; household Fuel 55 + Insurance 80 + Housing 900 = 1035
  // (Auto carries its minors' running sum 135); taxes 720.
  const Strings expected = {"10|Salary||3100",      "20|Spouse Salary||1500", "30|Dividends||45",
                            "40|Auto||135",         "40|Housing||900",        "41|Auto|Fuel|55",
                            "41|Auto|Insurance|80", "50|Taxes||720"};
  const std::string expected_totals = "3100 1500 45 1035 720 0 0";
  // Quotes around nothing, quoted blanks, bare blanks and a tab. If such a line were counted, its
  // February value of 20 would show up in the sums.
  for (const char* name : {"\"\"", "\"  \"", "   ", "\t"}) {
    const std::string blank = std::string(name) + ", , ,10, ,20, ,30, ,\n";
    for (const std::string& lf :
         {income + blank + spouse_and_expenses + taxes, income + spouse_and_expenses + blank + taxes}) {
      for (const auto& [ends, text] : WithBothLineEnds(lf)) {
        SCOPED_TRACE(testing::PrintToString(lf) + " (" + ends + ")");
        ASSERT_EQ(ResetBudget(), 0);
        // Month 1 picks the Feb column for which the expected budget was worked out.
        ASSERT_EQ(parse(text, 1), 0);
        EXPECT_EQ(categories(), expected);
        EXPECT_EQ(totals(), expected_totals);
      }
    }
  }
}

TEST_F(MymBudgetTest, RunningMinorSumCarriesAcrossMajorsUntilALineWithoutMinor) {
  // Z is there to be the income line that Car then sorts below, so that all lines from Car on are
  // expenses. Its zero amount still gets a record.
  ASSERT_EQ(
      parse("Budget\r\nZ, , ,0\r\nCar:Gas, , ,5\r\nHome:Rent, , ,7\r\nFood, , ,1\r\nHome:Phone, , ,2\r\n", 0),
      0);
  // "Home" is first written with 5 + 7 and then, after Food reset the sum,
  // rewritten with 2.
  EXPECT_EQ(categories(), Strings({"30|Z||0", "40|Car||5", "40|Food||1", "40|Home||2", "41|Car|Gas|5",
                                   "41|Home|Phone|2", "41|Home|Rent|7"}));
}

TEST_F(MymBudgetTest, MissingMonthTokenCountsAsZero) {
  // Month 11 would need token 25, which this line does not have. The category is written all the
  // same, with 0.
  ASSERT_EQ(parse("Budget\r\nSalary, , ,100\r\n", 11), 0);
  EXPECT_EQ(categories(), Strings({"10|Salary||0"}));
}

TEST(SplitCategoryNameTest, Names) {
  struct Case {
    const char* token;
    const char* major;
    const char* minor;
  } cases[] = {
      {"\"Housing:Rent\"", "Housing", "Rent"},
      {"  Food", "Food", "                             "},
      {"A: \"b:c\"", "A", "bc"},
      {"Housing:", "Housing", ""},
      {"123456789012345678901234567890xx", "12345678901234567890123456789", "                             "},
      {"M:123456789012345678901234567890", "M", "1234567890123456789012345678"},
  };
  for (const Case& c : cases) {
    CategoryName n = SplitCategoryName(c.token);
    EXPECT_EQ(n.major, c.major) << c.token;
    EXPECT_EQ(n.minor, c.minor) << c.token;
  }
}

TEST(MymTokensTest, RunsOfCommasAreOneSeparator) {
  // A blank between two commas stays a token, which is what keeps the value columns of an export
  // in place; a comma at the end adds none.
  EXPECT_EQ(MymTokens("a,,b, ,c,"), Strings({"a", "b", " ", "c"}));
  EXPECT_EQ(MymTokens(""), Strings{});
}

class MymReformatTest : public MemberDbTest {};

TEST_F(MymReformatTest, TwelveColumnsBecomeTwoPerMonth) {
  scratch.write("qvbudget.txt",
                "MYM Budget\r\nCategory,Jan,Feb\r\nIncome Categories\r\n"
                "Food,1,2,3,4,5,6,7,8,9,10,11,12,13\r\nExpense Categories\r\n");
  // The second line is dropped and so is the "Expense Categories" line, and the thirteenth value
  // is left out. The twelve others land at tokens 3, 5, 7 and so on, where ParseMymBudget looks
  // for the months.
  ASSERT_EQ(ReformatMymBudget(scratch.path() + "/"), 0);
  EXPECT_EQ(scratch.read("qvbudget.txt"),
            "MYM Budget\r\n"
            "Income Categories, , ,\r\n"
            "Food, , ,1, ,2, ,3, ,4, ,5, ,6, ,7, ,8, ,9, ,10, ,11, ,12, ,\r\n");
  EXPECT_FALSE(scratch.exists("xxxx1234.txt"));
}

TEST_F(MymReformatTest, MissingSecondLineIsAReadErrorAndKeepsTheFile) {
  const std::string dir = scratch.path() + "/";
  // Called before the file is first written, to tell a missing file apart from one that is too
  // short.
  EXPECT_EQ(ReformatMymBudget(dir), kImportInputMissing);
  scratch.write("qvbudget.txt", "MYM Budget\r\n");
  EXPECT_EQ(ReformatMymBudget(dir), kImportReadError);
  EXPECT_EQ(scratch.read("qvbudget.txt"), "MYM Budget\r\n");
  EXPECT_FALSE(scratch.exists("xxxx1234.txt"));
}

}  // namespace
}  // namespace memberimport_test
