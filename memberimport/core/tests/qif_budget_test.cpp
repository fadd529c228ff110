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
    ASSERT_EQ(ResetBudget(), 0);
  }
  // Parses a QIF text given with LF line ends (written as DOS text).
  std::int16_t parse(const std::string& text) { return parse_dos(WithCrLf(text)); }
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

// One booking on the major itself (20) and one on its minor (30), to tell a major's sum from its
// own share.
const char* kFoodQif =
    "!Type:Cat\n"
    "NFood\nE\n^\n"
    "NFood:Dining\nE\n^\n"
    "!Type:Bank\n"
    "D1/2/94\nT-20.00\nPGrocer\nLFood\n^\n"
    "D1/3/94\nT-30.00\nPDiner\nLFood:Dining\n^\n";

// Exports as personal-finance programs write them, each read with LF and
// with CR LF line ends; the budgets are worked out by hand from the
// transactions (amounts taken as absolute values).
struct HandSummedExport {
  std::string what;
  std::string qif;  // with LF line ends
  Strings categories;
  std::string totals;
};

// A category list and two transactions, behind which the lists of the
// cases below are put: Salary 2500 (member income), Rent 1200 (household).
const char* const kRentAndSalary =
    "!Type:Cat\nNRent\nE\n^\nNSalary\nI\n^\n"
    "!Type:Bank\nD1/2/94\nT2,500.00\nPEmployer\nLSalary\n^\nD1/3/94\nT-1,200.00\nPLandlord\nLRent\n^\n";

std::vector<HandSummedExport> HandSummedExports() {
  std::vector<HandSummedExport> cases = {
      {"tax-related categories without a description: N, T, R, then E or I",
       "!Type:Cat\n"
       "NCharity\nT\nR2\nE\nB25.00\n^\n"
       "NMedical\nT\nR3\nE\n^\n"
       "NSalary\nT\nR1\nI\n^\n"
       "NTax:Fed\nT\nR256\nE\n^\n"
       "!Type:Bank\n"
       "D1/2/94\nT-40.00\nPRed Cross\nLCharity\n^\n"
       "D1/3/94\nT-85.00\nPDr. Smith\nLMedical\n^\n"
       "D1/15/94\nT2,000.00\nPEmployer\nLSalary\n^\n"
       "D1/15/94\nT-250.00\nPIRS\nLTax:Fed\n^\n",
       // Household 40 + 85 = 125; taxes 250; member income 2000.
       {"10|Salary||2000", "40|Charity||40", "40|Medical||85", "50|Tax:Fed||250"},
       "2000 0 0 125 250 0 0"},
      {"L and S lines with a class after '/'",
       "!Type:Class\nNFamily\nDFamily\n^\nNBusiness\nDBusiness\n^\n"
       "!Type:Cat\nNOffice\nE\n^\nNSalary\nI\n^\nNUtilities\nE\n^\nNUtilities:Water\nE\n^\n"
       "!Type:Bank\n"
       "D1/5/94\nT-120.00\nPCity Power\nLUtilities/Family\n^\n"
       "D1/6/94\nT-35.00\nPCity Water\nLUtilities:Water/Family\n^\n"
       "D1/15/94\nT1,800.00\nPEmployer\nLSalary/Business\n"
       "SSalary/Business\n$2,000.00\nSOffice/Business\n$-200.00\n^\n",
       // Household: Office 200 + Utilities 120 + Water 35 = 355; Utilities
       // holds its own 120 and its minor's 35, its own part going to Other.
       {"10|Salary||2000", "40|Office||200", "40|Utilities||155", "41|Utilities|Other|120",
        "41|Utilities|Utilities:Water|35"},
       "2000 0 0 355 0 0 0"},
      {"a whole export: descriptions, tax lines, budget amounts, classes, a split paycheck",
       "!Type:Class\nNFamily\nDFamily\n^\nNBusiness\n^\n"
       "!Type:Cat\n"
       "NCharity\nT\nR2\nE\n^\n"
       "NInt Inc\nDInterest Income\nT\nR25\nI\n^\n"
       "NMedical\nT\nR3\nE\nB-20.00\n^\n"
       "NSalary\nDSalary Income\nT\nR1\nI\n^\n"
       "NTax\nDTaxes\nT\nE\n^\n"
       "NTax:Fed\nDFederal Tax\nT\nR256\nE\n^\n"
       "NTax:Soc Sec\nT\nR258\nE\n^\n"
       "NUtilities\nDWater, Gas, Electric\nE\n^\n"
       "NUtilities:Gas & Electric\nE\n^\n"
       "!Type:Bank\n"
       "D1/2/94\nT-40.00\nPRed Cross\nLCharity/Family\n^\n"
       "D1/3/94\nT12.50\nPFirst Bank\nLInt Inc\n^\n"
       "D1/4/94\nT-85.00\nPDr. Smith\nLMedical/Family\n^\n"
       "D1/15/94\nT1,650.00\nPEmployer\nLSalary/Business\nSSalary/Business\n$2,000.00\n"
       "STax:Fed/Business\n$-250.00\nSTax:Soc Sec/Business\n$-100.00\n^\n"
       "D1/20/94\nT-64.25\nPCity Power\nLUtilities:Gas & Electric/Family\n^\n"
       "D1/21/94\nT-30.00\nPWater Dept\nLUtilities\n^\n",
       // Member income: the paycheck's Salary split 2000 (its T 1650 is
       // carried by its splits); other income 12.50; household Charity 40 +
       // Medical 85 + Utilities 30 + Gas & Electric 64.25 = 219.25; taxes
       // the Fed split 250 + the Soc Sec split 100 = 350. Descriptions name
       // the stored records; Utilities' own 30 is its minor Other.
       {"10|Salary Income||2000", "30|Interest Income||12.5", "40|Charity||40", "40|Medical||85",
        "40|Water, Gas, Electric||94.25", "41|Water, Gas, Electric|Other|30",
        "41|Water, Gas, Electric|Utilities:Gas & Electric|64.25", "50|Federal Tax||250",
        "50|Tax:Soc Sec||100", "50|Taxes||0"},
       "2000 0 12.5 219.25 350 0 0"},
  };
  // Lists an export may write before its category list: passed over, so
  // the budget is that of the list and transactions after them.
  const char* const kListsBefore[] = {
      "!Type:Security\nNAcme Growth Fund\nSACMGX\nTMutual Fund\n^\n",
      "!Type:Prices\n\"ACMGX\",12.50,\" 1/ 3'94\"\n^\n",
      "!Type:Invitem\nNAcme Growth Fund\nTMutual Fund\n^\n",
      "!Type:Memorized\nKC\nT-1,200.00\nPLandlord\nLRent\n^\nKD\nT2,500.00\nPEmployer\nLSalary\n^\n",
      "!Type:Class\nNFamily\n^\n!Type:Security\nNAcme\nSACM\nTStock\n^\n!Type:Prices\n\"ACM\",1.5,\"1/3/"
      "94\"\n^\n"
      "!Type:Memorized\nKC\nT-9.00\nLRent\n^\n",
  };
  for (const char* list : kListsBefore)
    cases.push_back({std::string("a list before the category list: ") + list,
                     list + std::string(kRentAndSalary),
                     // The two transactions once each; memorized ones are no transactions.
                     {"10|Salary||2500", "40|Rent||1200"},
                     "2500 0 0 1200 0 0 0"});
  return cases;
}

TEST_F(QifBudgetTest, ExportsAsProgramsWriteThemGiveTheirHandSums) {
  for (const HandSummedExport& c : HandSummedExports()) {
    for (const auto& [ends, text] : WithBothLineEnds(c.qif)) {
      SCOPED_TRACE(c.what + " (" + ends + ")");
      ASSERT_EQ(ResetBudget(), 0);
      ASSERT_EQ(parse_dos(text), 0);
      EXPECT_EQ(categories(), c.categories);
      EXPECT_EQ(totals(), c.totals);
    }
  }
}

// Files without a category list and without transactions: neither the
// import nor the rewrite takes them, and the budget and the file stay.
const char* const kNoQifExport[] = {
    "",
    "Dear member,\nyour statement is enclosed.\n",
    "\"Category\", , ,\"Jan\", ,\n\"Salary\", , ,3000, ,\n",
    "!Type:Class\nNFamily\nDFamily\n^\n",
    "!Type:Memorized\nKC\nT-5.00\nPGrocer\nLFood\n^\n",
    "!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\n!Clear:AutoSwitch\n",
    "!Type:Security\nNAcme\nSACM\nTStock\n^\n!Type:Prices\n\"ACM\",1.5,\"1/3/94\"\n^\n",
};

TEST_F(QifBudgetTest, AFileThatIsNoExportIsRefusedWith3AndLeavesTheBudget) {
  ASSERT_EQ(parse(kFoodQif), 0);
  const Strings before = budget();
  int refused = 0;
  for (const char* lf : kNoQifExport) {
    for (const auto& [ends, text] : WithBothLineEnds(lf)) {
      SCOPED_TRACE(testing::PrintToString(lf) + " (" + ends + ")");
      EXPECT_EQ(parse_dos(text), kImportReadError);
      EXPECT_EQ(budget(), before);
      ++refused;
    }
  }
  const std::string log = import_log();
  std::size_t lines = 0;
  for (std::size_t at = 0;
       (at = log.find("Not a QIF export: no category list and no transactions\r\n", at)) != std::string::npos;
       ++at)
    ++lines;
  EXPECT_EQ(lines, static_cast<std::size_t>(refused)) << log;
}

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
    EXPECT_TRUE(is_qif_section_line(c.line)) << c.line;
    EXPECT_EQ(qif_section_of(c.line), c.kind) << c.line;
  }
  for (const char* line : {"NFood\n", "T-1,000\n", "^\n", "\n"})
    EXPECT_FALSE(is_qif_section_line(line)) << line;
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

// A transaction export with an opening balance, a split, a category used
// twice and a class, rewritten and then imported, with LF and CR LF.
TEST_F(QifRewriteTest, EveryAmountOfARewrittenExportCountsOnce) {
  const std::string lf =
      "!Type:Bank\n"
      "D1/1/94\nT1,000.00\nPOpening Balance\nL[Checking]\n^\n"
      "D1/2/94\nT-100.00\nPSupermarket\nLFood\nSFood\nEGroceries\n$-60.00\nSHousehold\n$-40.00\n^\n"
      "D1/3/94\nT-25.00\nPCorner Store\nLFood\n^\n"
      "D1/4/94\nT-50.00\nPCity Power\nLUtilities/Family\n^\n"
      "D1/15/94\nT1,500.00\nPEmployer\nLSalary\nSSalary\n$1,800.00\nSTax:Fed\n$-300.00\n^\n";
  for (const auto& [ends, text] : WithBothLineEnds(lf)) {
    SCOPED_TRACE(ends);
    ASSERT_EQ(ResetBudget(), 0);
    scratch.write("qvbudget.qif", text);
    ASSERT_EQ(RewriteQifTransactions(scratch.path() + "/"), 0);
    // Each category once: the split's categories in place of its L line
    // (named by themselves, an expense when their amounts are below 0),
    // Food not again for its second transaction, the class dropped.
    const std::string rewritten = scratch.read("qvbudget.qif");
    EXPECT_EQ(rewritten.substr(0, rewritten.find("!Type:Bank")),
              WithCrLf("!Type:Cat\nNFood\nE\n^\nNHousehold\nE\n^\nNUtilities\nDCity Power\nE\n^\n"
                       "NSalary\nI\n^\nNTax:Fed\nE\n^\n"));
    TextLines t;
    ASSERT_EQ(LoadTextLines("qvbudget.qif", &t), kImportDone);
    ASSERT_EQ(ParseQifBudget(t), 0);
    // Household: Food's split 60 and its own transaction 25, Household's
    // split 40, Utilities 50 = 175; member income the Salary split 1800;
    // taxes the Tax:Fed split 300. The opening balance counts nowhere.
    EXPECT_EQ(categories(), Strings({"10|Salary||1800", "40|City Power||50", "40|Food||85",
                                     "40|Household||40", "50|Tax:Fed||300"}));
    EXPECT_EQ(totals(), "1800 0 0 175 300 0 0");
  }
}

// The rewrite takes only a file with transactions: one with none (also a
// category list alone) is refused with 3 and stays as it was.
TEST_F(QifRewriteTest, AFileWithoutTransactionsIsRefusedWith3AndKept) {
  std::vector<std::string> texts(std::begin(kNoQifExport), std::end(kNoQifExport));
  texts.push_back("!Type:Cat\nNFood\nE\n^\n");
  for (const std::string& lf : texts) {
    for (const auto& [ends, text] : WithBothLineEnds(lf)) {
      SCOPED_TRACE(testing::PrintToString(lf) + " (" + ends + ")");
      scratch.write("qvbudget.qif", text);
      EXPECT_EQ(RewriteQifTransactions(scratch.path() + "/"), kImportReadError);
      EXPECT_EQ(scratch.read("qvbudget.qif"), text);
      EXPECT_FALSE(scratch.exists("xxxx1234.txt"));
    }
  }
  EXPECT_NE(import_log().find("Not a QIF transaction export: no transactions in "), std::string::npos);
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
