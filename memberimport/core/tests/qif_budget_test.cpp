/*
 * Checks the QIF budget path: telling section lines apart, reading the category list, summing the
 * transactions onto it and storing the result as budget records. The parse tests write a QIF text
 * into the scratch directory, load it as lines, parse it and list the records back in index order.
 * Amounts come out positive, a major holding the sum of its own bookings and its minors'. The
 * rewrite tests compare files instead: a transaction export without a category list is given one,
 * built from its own transactions.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "memberimport/core/qif_budget.h"
#include "memberimport/core/tests/member_db_fixture.h"
#include "memberimport/session/import_result.h"
#include "testsupport/test_paths.h"

namespace memberimport_test {
namespace {

using namespace memberimport;
using Strings = std::vector<std::string>;

class QifBudgetTest : public MemberDbTest {
 protected:
  void SetUp() override {
    MemberDbTest::SetUp();
    // The lists compared below are complete budgets, so records of the sample schema must be gone
    // first.
    ASSERT_EQ(ResetBudget(), 0);
  }
  // Parses a QIF text given with LF line ends (written as DOS text).
  std::int16_t parse(const std::string& text) {
    std::string dos;
    for (char c : text) {
      if (c == '\n') dos += '\r';
      dos += c;
    }
    return parse_dos(dos);
  }
  // Takes the bytes as they are, for texts that already have DOS line ends, such as the export
  // read from disk.
  std::int16_t parse_dos(const std::string& dos) {
    scratch.write("qvbudget.qif", dos);
    TextLines t;
    EXPECT_EQ(LoadTextLines("qvbudget.qif", &t), kImportDone);
    return ParseQifBudget(t);
  }
};

// Read in binary so that the line ends arrive unchanged. A file that cannot be opened gives an
// empty string, which the caller has to check for.
std::string Fixture(const std::string& name) {
  std::ifstream in(testsupport::source_dir() + "/memberimport/core/tests/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An export as a personal-finance program writes it: a class list, the
// category list, account lists, account sections of every kind (the
// checking account's twice, its first header with a trailing blank, a
// check number, a split, an investment transfer amount) and memorized
// transactions.
TEST_F(QifBudgetTest, WholeExportSumsOnlyTheTransactionsOfTheAccountSections) {
  const std::string qif = Fixture("export.qif");
  ASSERT_FALSE(qif.empty());
  ASSERT_EQ(parse_dos(qif), 0);
  // Food is 100 + 37.5 and Housing 1200 + 45; the two make the 1382.5 of the household total.
  // "Other" holds what was booked to the major itself, and a major without minors, like Salary,
  // gets no such record.
  EXPECT_EQ(categories(),
            Strings({"10|Salary||2500", "30|_DivInc||75", "40|Food||137.5", "40|Housing||1245",
                     "41|Food|Other|100", "41|Food|Restaurants|37.5", "41|Housing|Housing:Rent|1200",
                     "41|Housing|Other|45", "50|Federal tax||800"}));
  EXPECT_EQ(totals(), "2500 0 75 1382.5 800 0 0");
}

// Case and trailing blanks or tabs do not matter, but the name must match as a whole:
// "!Type:Bankx" is no transaction section. Every kind keeps its "!", so an unknown section still
// ends the one before it.
TEST(QifSectionTest, KindOfASectionLine) {
  struct Case {
    const char* line;
    QifSection kind;
  } cases[] = {
      {"!Type:Cat\n", QifSection::CategoryList},   {"!Type:Cat \n", QifSection::CategoryList},
      {"!type:CAT\n", QifSection::CategoryList},   {"!Type:Class\n", QifSection::ClassList},
      {"!Type:Bank \n", QifSection::Transactions}, {"!Type:Cash\n", QifSection::Transactions},
      {"!Type:CCard\n", QifSection::Transactions}, {"!Type:Invst\n", QifSection::Transactions},
      {"!Type:Oth A\n", QifSection::Transactions}, {"!Type:Oth L\t\n", QifSection::Transactions},
      {"!Type:Memorized\n", QifSection::Other},    {"!Account\n", QifSection::Other},
      {"!Option:AutoSwitch\n", QifSection::Other}, {"!Clear:AutoSwitch\n", QifSection::Other},
      {"!Type:Security\n", QifSection::Other},     {"!Type:Bankx\n", QifSection::Other},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(IsQifSectionLine(c.line)) << c.line;
    EXPECT_EQ(QifSectionOf(c.line), c.kind) << c.line;
  }
  for (const char* line : {"NFood\n", "T-1,000\n", "^\n", "\n"}) EXPECT_FALSE(IsQifSectionLine(line)) << line;
}

// A transaction with splits is booked by its S and $ pairs alone, its L line being passed over.
// Commas in an amount are dropped, so "$-1,5.00" counts as 15. Food is then 60 + 25 + 7 = 92, and
// with Household's 15 the total is 107.
TEST_F(QifBudgetTest, SplitsAreBookedToTheirOwnCategories) {
  ASSERT_EQ(parse("!Type:Cat\nNFood\nE\n^\nNFood:Dining\nE\n^\nNHousehold\nE\n^\n!Type:Bank\n"
                  "D1/5/94\nT-100.00\nPSupermarket\nLFood\n"
                  "SFood\nEGroceries\n$-60.00\nSFood:Dining\nELunch\n$-25.00\nSHousehold\n$-1,5.00\n^\n"
                  "D1/6/94\nT-7\nLFood\n^\n"),
            0);
  // Food has its split (60) and the transaction without splits (7); the
  // split transaction's total (100) goes nowhere by itself.
  EXPECT_EQ(categories(),
            Strings({"40|Food||92", "40|Household||15", "41|Food|Food:Dining|25", "41|Food|Other|67"}));
  EXPECT_EQ(totals(), "0 0 0 107 0 0 0");
}

TEST_F(QifBudgetTest, AnEntryWithoutANameLeavesNothingBehindTheNextReset) {
  // The nameless entry is no major of its own, so the next one is stored
  // as a minor under an empty major name that has no record.
  ASSERT_EQ(parse("!Type:Cat\nN\nE\n^\nNFood\nE\n^\n!Type:Bank\nT-5\nLFood\n^\n"), 0);
  ASSERT_EQ(categories(), Strings({"40|Other||5", "41||Food|5"}));
  // The reset must also remove the 41 record, although no major record with its empty name leads
  // to it.
  ASSERT_EQ(ResetBudget(), 0);
  EXPECT_EQ(categories(), Strings{});
}

// Family is a class and not a category, so the 3 booked to it finds no match and is missing from
// the total as well.
TEST_F(QifBudgetTest, AClassListBeforeTheCategoryListIsPassedOver) {
  ASSERT_EQ(parse("!Type:Class\nNFamily\nDFamily spending\n^\n!Type:Cat\nNFood\nE\n^\n"
                  "!Type:Bank\nT-5\nLFood\n^\nT-3\nLFamily\n^\n"),
            0);
  EXPECT_EQ(categories(), Strings({"40|Food||5"}));
  EXPECT_EQ(totals(), "0 0 0 5 0 0 0");
}

TEST_F(QifBudgetTest, AnEntryCutShortByASectionLineEndsTheList) {
  // The check number of the bank section is no category.
  ASSERT_EQ(parse("!Type:Cat\nNFood\n!Type:Bank\nN1001\nT-5\nLFood\n^\n"), 0);
  EXPECT_EQ(categories(), Strings({"10|Food||5"}));
}

// One booking on the major itself (20) and one on its minor (30), to tell a major's sum from its
// own share.
const char* kFoodQif =
    "!Type:Cat\n"
    "NFood\nE\n^\n"
    "NFood:Dining\nE\n^\n"
    "!Type:Bank\n"
    "D1/2/94\nT-20.00\nPGrocer\nLFood\n^\n"
    "D1/3/94\nT-30.00\nPDiner\nLFood:Dining\n^\n";

// The major is 20 + 30 = 50; "Other" is the 20 left after the minor's 30. The household total
// takes the 50 once, without adding the minors again.
TEST_F(QifBudgetTest, MajorSumsItsMinorsAndOtherTakesTheRest) {
  ASSERT_EQ(parse(kFoodQif), 0);
  EXPECT_EQ(categories(), Strings({"40|Food||50", "41|Food|Food:Dining|30", "41|Food|Other|20"}));
  EXPECT_EQ(totals(), "0 0 0 50 0 0 0");
  const std::string log = import_log();
  EXPECT_NE(log.find("\r\nFound Major: MAJOR Food\r\nTYPE E\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Found MajorMinor: MAJOR Food, MINOR Food:Dining\r\n"), std::string::npos);
  EXPECT_NE(log.find("Saving MajorMinor: MAJOR Rec 40 MINOR Rec 41\r\n"), std::string::npos);
  EXPECT_NE(log.find("Saving Major: RecType 40 MAJOR Food, Amt 50.000000\r\n"), std::string::npos);
  EXPECT_NE(log.find("Total: UserIncome 0.000000 HouseExpense 50.000000 TaxExpense 0.000000\r\n"),
            std::string::npos);
}

// The list is looked for only up to the first transaction section; a category list after it is not
// read, and its bookings match nothing.
TEST_F(QifBudgetTest, OtherSectionFirstEndsTheListAtOnce) {
  ASSERT_EQ(parse("!Type:Bank\nT-5\nLFood\n^\n!Type:Cat\nNFood\nE\n^\n"), 0);
  EXPECT_EQ(categories(), Strings{});
  EXPECT_EQ(totals(), "0 0 0 0 0 0 0");
}

TEST_F(QifBudgetTest, TypesOfCategories) {
  ASSERT_EQ(parse("!Type:Cat\n"
                  "NTax:Fed\nE\n^\n"  // a name beginning with Tax is a major
                  "N_DivInc\nI\n^\n"
                  "NSalary\nI\n^\n"
                  "!Type:Bank\n"
                  "T-1,000.50\nLTax:Fed\n^\n"
                  "T25\nL_DivInc\n^\n"
                  "T2,000\nLSalary\n^\n"),
            0);
  // Tax:Fed keeps its colon as part of a major's name and is type 50, so its 1000.5 goes to the
  // fifth total. Of the two incomes, Salary is 10 and _DivInc 30.
  EXPECT_EQ(categories(), Strings({"10|Salary||2000", "30|_DivInc||25", "50|Tax:Fed||1000.5"}));
  EXPECT_EQ(totals(), "2000 0 25 0 1000.5 0 0");
}

// Records show the D text, but bookings are still matched by the N name: "LAuto:Fuel" reaches the
// record called Gas.
TEST_F(QifBudgetTest, DescriptionReplacesTheName) {
  ASSERT_EQ(parse("!Type:Cat\nNAuto\nDCar costs\nE\n^\nNAuto:Fuel\nDGas\nE\n^\n"
                  "!Type:Bank\nT-7\nLAuto:Fuel\n^\nT-3\nLAuto\n^\n"),
            0);
  EXPECT_EQ(categories(), Strings({"40|Car costs||10", "41|Car costs|Gas|7", "41|Car costs|Other|3"}));
}

// The record's name keeps 29 of the 32 characters. The booking under the full name finds no match,
// while the one with 28 does, so the amount is 6 and not 10.
TEST_F(QifBudgetTest, LongNamesAreHeldCutAndMatchOnlyTheirFirst28Characters) {
  const std::string name(32, 'a');
  ASSERT_EQ(parse("!Type:Cat\nN" + name + "\nE\n^\n!Type:Bank\nT-4\nL" + name + "\n^\nT-6\nL" +
                  name.substr(0, 28) + "\n^\n"),
            0);
  EXPECT_EQ(categories(), Strings({"40|" + name.substr(0, 29) + "||6"}));
}

TEST_F(QifBudgetTest, NoTransactionSectionStoresZeroAmounts) {
  ASSERT_EQ(parse("!Type:Cat\nNFood\nE\n^\n"), 0);
  EXPECT_EQ(categories(), Strings({"40|Food||0"}));
}

// The entry needs at least one more line after its name, so this is a read error and not a short
// list.
TEST_F(QifBudgetTest, FileEndingRightAfterANameLineIs3) {
  EXPECT_EQ(parse("!Type:Cat\nNFood"), kImportReadError);
}

TEST_F(QifBudgetTest, ImportReadsTheFileOfTheDirectory) {
  EXPECT_EQ(ImportQuickenBudget(scratch.path() + "/none/"), kImportInputMissing);
}

class QifRewriteTest : public MemberDbTest {};

// An entry is made for Food, as an expense because its amount is negative, and for Salary, as
// income. The transfer to [Checking] and the transaction without an L line make none. The payee
// becomes the description, cut to 38 characters, and the P lines are left out of the copied
// transactions.
TEST_F(QifRewriteTest, CategoryListFromTheTransactions) {
  const std::string payee(45, 'p');
  scratch.write("qvbudget.qif",
                "!Type:Bank\r\nD1/1/94\r\nT1,000.00\r\nPOpening Balance\r\nL[Checking]\r\n^\r\n"
                "D1/2/94\r\nT-20.00\r\nPGrocer\r\nLFood\r\n^\r\n"
                "D1/3/94\r\nT500\r\nP" +
                    payee +
                    "\r\nLSalary\r\n^\r\n"
                    "D1/4/94\r\nT-5\r\nPNo category\r\n^\r\n");
  ASSERT_EQ(RewriteQifTransactions(scratch.path() + "/"), 0);
  EXPECT_FALSE(scratch.exists("xxxx1234.txt"));
  EXPECT_EQ(scratch.read("qvbudget.qif"),
            "!Type:Cat\r\n"
            "NFood\r\nDGrocer\r\nE\r\n^\r\n"
            "NSalary\r\nD" +
                payee.substr(0, 38) +
                "\r\nI\r\n^\r\n"
                "!Type:Bank\r\nD1/1/94\r\nT1,000.00\r\nL[Checking]\r\n^\r\n"
                "D1/2/94\r\nT-20.00\r\nLFood\r\n^\r\n"
                "D1/3/94\r\nT500\r\nLSalary\r\n^\r\n"
                "D1/4/94\r\nT-5\r\n^\r\n");
}

// The input is looked for before the temporary file is made, so the user's file is written only
// after the first call; the second call then gets as far as the creation.
TEST_F(QifRewriteTest, FailuresKeepTheUsersFile) {
  const std::string dir = scratch.path() + "/";
  EXPECT_EQ(RewriteQifTransactions(dir), kImportInputMissing);
  scratch.write("qvbudget.qif", "!Type:Bank\r\n");
  // A directory in the temporary file's place: it cannot be created.
  ASSERT_EQ(dos::make_dir(dir + "xxxx1234.txt"), dos::kOk);
  EXPECT_EQ(RewriteQifTransactions(dir), kImportTempCreate);
  EXPECT_EQ(scratch.read("qvbudget.qif"), "!Type:Bank\r\n");
}

}  // namespace
}  // namespace memberimport_test
