/*
 * Turns small old-session images into a member's budget and checks the records that come out.
 * SetUp empties the budget first, which also writes the zero totals record the conversion depends
 * on. A test then puts yearly amounts into the image, runs ConvertOldBudget and reads the monthly
 * amounts back through find, categories or totals.
 */
#include <gtest/gtest.h>

#include "dblib/objects/class_files.h"
#include "memberimport/core/budget_convert.h"
#include "memberimport/core/tests/member_db_fixture.h"
#include "memberimport/session/session_layout.h"

namespace memberimport_test {
namespace {

using namespace memberimport;
using Strings = std::vector<std::string>;

class BudgetConvertTest : public MemberDbTest {
 protected:
  void SetUp() override {
    MemberDbTest::SetUp();
    ASSERT_EQ(ResetBudget(), 0);
  }
  void set(int group, int id, float v) { ASSERT_TRUE(SetSessionF32(image, group, id, 0, v)); }
  // Gives "-" for a category that is not stored, so a test can tell it from one stored with amount
  // 0.
  std::string find(int type, const char* major, const char* minor) {
    BudgetCategory c;
    if (!FindBudgetCategory(static_cast<std::int16_t>(type), major, minor, &c)) return "-";
    return std::to_string(c.amount());
  }
  OldSessionImage image;
};

TEST_F(BudgetConvertTest, AllZeroSessionWrites51CategoriesAndTheTotals) {
  set(7, 90, 1200);
  ASSERT_EQ(ConvertOldBudget(image), 0);
  EXPECT_EQ(categories().size(), 51u);
  EXPECT_EQ(totals(), "0 0 0 100 0 0 0");
}

// The fourth total is 360 / 12 = 30 less the 120 / 12 = 10 of item 14, so 20, and that 10 stands
// fifth. The others are plain twelfths, such as 1200 / 12 = 100.
TEST_F(BudgetConvertTest, Item14GoesToTaxesAndComesOffTheExpenses) {
  set(9, 14, 120);
  set(7, 90, 360);
  set(7, 91, 24);
  set(7, 92, 36);
  set(8, 11, 1200);
  set(8, 12, 600);
  set(8, 13, 12);
  ASSERT_EQ(ConvertOldBudget(image), 0);
  EXPECT_EQ(totals(), "100 50 1 20 10 2 3");
}

// Items left at zero still become categories: the last two finds give 0.000000, not "-".
TEST_F(BudgetConvertTest, ItemsBecomeCategoriesOfAMonth) {
  set(9, 1, 1200);
  set(9, 43, 600);
  set(9, 26, 12);
  ASSERT_EQ(ConvertOldBudget(image), 0);
  EXPECT_EQ(find(40, "Housing", kBlankName), std::to_string(100.0f));
  EXPECT_EQ(find(41, "Housing", "Mortgage payments"), std::to_string(50.0f));
  EXPECT_EQ(find(50, "Social Security", kBlankName), std::to_string(1.0f));
  EXPECT_EQ(find(41, "Insurance", "Life Insurance Loan Payment"), std::to_string(0.0f));
  EXPECT_EQ(find(41, "Other", "Child Care"), std::to_string(0.0f));
}

TEST_F(BudgetConvertTest, DivisionUsesTheDoubleNearestATwelfth) {
  EXPECT_EQ(DivideByTwelve(1200.0f), 100.0f);
  EXPECT_EQ(DivideByTwelve(1.0f), static_cast<float>(1.0 * 0.08333333333333333));
  EXPECT_EQ(DivideByTwelve(-36.0f), -3.0f);
}

TEST_F(BudgetConvertTest, MissingTotalsRecordEndsWith9) {
  dblib::ObjectNumber o = dblib::DMFind(kBudgetClass, kBudgetIndex,
                                        {kBudgetTotalsType, kBudgetKeyText, 0, kBlankName, kBlankName, 0});
  ASSERT_GE(o, 0);
  // Takes away the totals record that SetUp wrote; the object number is still released after the
  // deletion.
  dblib::DMDeleteObject(o);
  dblib::DMRelease(o);
  EXPECT_EQ(ConvertOldBudget(image), 9);
  // Items 1 to 13 were written before item 14 needed the totals.
  EXPECT_EQ(categories().size(), 13u);
}

}  // namespace
}  // namespace memberimport_test
