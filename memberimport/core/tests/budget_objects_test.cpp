/*
 * Stores categories and totals in a test member database, runs resets, additions and deletions on
 * them and compares the records left. A category is found by its type, major name and minor name,
 * and a minor's type is its major's plus one, such as 41 under 40. The last two tests need no
 * database: they check that type mapping and the byte layout of one record.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dblib/objects/search.h"
#include "memberimport/core/budget_objects.h"
#include "memberimport/core/tests/member_db_fixture.h"
#include "platform/recmgr/recmgr.h"

namespace memberimport_test {
namespace {

using namespace memberimport;
using Strings = std::vector<std::string>;

class BudgetObjectsTest : public MemberDbTest {};

TEST_F(BudgetObjectsTest, ResetOfAnEmptyBudgetWritesZeroTotals) {
  ASSERT_EQ(ResetBudget(), 0);
  EXPECT_EQ(budget(), Strings({"200|0 0 0 0 0 0 0"}));
}

// Mixes minors below a stored major with minors that have none, such as 41 "Garden" or 71 "Zz". A
// reset that reached minors only through their majors would leave the second kind behind.
TEST_F(BudgetObjectsTest, ResetDeletesMajorsWithTheirMinorsAndOrphanMinors) {
  ASSERT_EQ(StoreBudgetCategory(100, 40, "Housing", "", false), 0);
  ASSERT_EQ(StoreBudgetCategory(60, 41, "Housing", "Rent", true), 0);
  ASSERT_EQ(StoreBudgetCategory(40, 41, "Housing", "Phone", true), 0);
  ASSERT_EQ(StoreBudgetCategory(5, 41, "Garden", "Seeds", true), 0);  // no type-40 "Garden"
  ASSERT_EQ(StoreBudgetCategory(6, 11, "", "Bonus", true), 0);        // nor a type-10 ""
  ASSERT_EQ(StoreBudgetCategory(9, 71, "Zz", "Other", true), 0);
  ASSERT_EQ(StoreBudgetCategory(7, 10, "Salary", "", false), 0);
  ASSERT_EQ(StoreBudgetCategory(8, 70, "Sixth", "", false), 0);
  ASSERT_EQ(ResetBudget(), 0);
  EXPECT_EQ(budget(), Strings({"200|0 0 0 0 0 0 0"}));
}

TEST_F(BudgetObjectsTest, ADeletionThatFailsEndsTheResetWith6) {
  ASSERT_EQ(StoreBudgetCategory(7, 10, "Salary", "", false), 0);
  // The record manager goes away while the reset walks the budget: after
  // the search that found the record, before its deletion.
  std::function<bool(std::int16_t, std::int16_t)>& seam = dblib::search_seams().before_search;
  // The seam is a reference to a hook shared with the search code, so the old hook is copied here
  // and put back after the reset.
  const std::function<bool(std::int16_t, std::int16_t)> kept = seam;
  int searches = 0;
  seam = [&](std::int16_t cls, std::int16_t subtype) {
    if (++searches == 2) recmgr::set_present(false);
    // The old hook may be empty, and calling an empty std::function throws.
    return kept ? kept(cls, subtype) : true;
  };
  // The result waits in a local until the hook and the record manager are back, so that no check
  // or log read runs while the record manager is away.
  const std::int16_t r = ResetBudget();
  seam = kept;
  recmgr::set_present(true);
  EXPECT_EQ(r, 6);
  const std::string log = import_log();
  EXPECT_NE(log.find("Budget record of type 10 under \"Salary\" cannot be deleted\r\n"), std::string::npos)
      << log;
}

TEST_F(BudgetObjectsTest, ResetAlsoDeletesMajorsWithEmptyNames) {
  // A budget file may give an empty name; such a record sorts below the
  // blank names and must not outlive the reset.
  ASSERT_EQ(StoreBudgetCategory(3, 40, "", "", false), 0);
  ASSERT_EQ(StoreBudgetCategory(4, 41, "", "", true), 0);
  ASSERT_EQ(ResetBudget(), 0);
  EXPECT_EQ(categories(), Strings{});
}

TEST_F(BudgetObjectsTest, TotalsAreOneRecordReplacedByEachWrite) {
  ASSERT_EQ(WriteBudgetTotals({1, 2, 3, 4, 5, 6, 7}), 0);
  ASSERT_EQ(WriteBudgetTotals({7, 6, 5, 4, 3, 2, 1}), 0);
  EXPECT_EQ(budget(), Strings({"200|7 6 5 4 3 2 1"}));
}

// The second store replaces 10 by 25 instead of adding to it, and the 5 then makes 30. The
// addition to "Other" finds no record and creates one with 2. An empty minor name stored with
// false is found again under kBlankName.
TEST_F(BudgetObjectsTest, AStoreWithAStoredKeyReplacesTheRecord) {
  ASSERT_EQ(StoreBudgetCategory(10, 40, "Food", "", false), 0);
  ASSERT_EQ(StoreBudgetCategory(25, 40, "Food", "", false), 0);
  ASSERT_EQ(AddToBudgetCategory(40, "Food", kBlankName, 5), 0);
  ASSERT_EQ(AddToBudgetCategory(41, "Food", "Other", 2), 0);
  EXPECT_EQ(categories(), Strings({"40|Food||30", "41|Food|Other|2"}));
}

TEST_F(BudgetObjectsTest, NamesAreCutTo29Characters) {
  const std::string long_name(40, 'x');
  ASSERT_EQ(StoreBudgetCategory(1, 40, long_name, "", false), 0);
  BudgetCategory c;
  ASSERT_TRUE(FindBudgetCategory(40, long_name.substr(0, 29), kBlankName, &c));
  EXPECT_EQ(c.major.size(), 29u);
}

// "House" is the start of "Housing": comparing by prefix would report, and later delete, another
// major's minors.
TEST_F(BudgetObjectsTest, MinorExistsNeedsTheExactMajorName) {
  ASSERT_EQ(StoreBudgetCategory(1, 41, "Housing", "Rent", true), 0);
  EXPECT_EQ(MinorExists(41, "Housing"), 1);
  EXPECT_EQ(MinorExists(41, "House"), 0);
  EXPECT_EQ(MinorExists(51, "Housing"), 0);
  DeleteMinors(41, "House");
  EXPECT_EQ(categories().size(), 1u);
  DeleteMinors(41, "Housing");
  EXPECT_EQ(categories(), Strings{});
}

// Types 60 and 200 have no minors, and 11 is a minor type itself, so they give 0.
TEST(MinorBudgetTypeTest, MinorTypes) {
  const std::pair<int, int> cases[] = {{10, 11}, {20, 21}, {30, 31}, {40, 41}, {50, 51},
                                       {70, 71}, {60, 0},  {200, 0}, {11, 0},  {0, 0}};
  for (auto [major, minor] : cases)
    EXPECT_EQ(MinorBudgetType(static_cast<std::int16_t>(major)), minor) << major;
}

// The major name starts at byte 14 and holds 29 characters, so its NUL is at byte 43 and the minor
// name follows at 44. Value 1 is the float at byte 80, the one amount() reads.
TEST(BudgetRecordTest, LayoutOfARecord) {
  std::uint8_t rec[budgetrec::kRecordSize] = {};
  FillBudgetRecord(rec, 41, "Housing", "Rent");
  SetBudgetValue(rec, 1, 50.0f);
  EXPECT_EQ(rec[0], 41);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec + 2), 10), std::string("         \0", 10));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec + 14)), "Housing");
  EXPECT_EQ(rec[14 + 29], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec + 44)), "Rent");
  EXPECT_EQ(le::get_f32(rec + 80), 50.0f);
  EXPECT_EQ(ReadBudgetRecord(rec).amount(), 50.0f);
}

}  // namespace
}  // namespace memberimport_test
