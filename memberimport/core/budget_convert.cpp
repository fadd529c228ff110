/*
 * Reads the old budget amounts from a session image in a fixed order and sends each to one of two
 * places: a new category object or a value of the single totals record. ConvertOldBudget stops at
 * the first result other than 0, and ConvertBudgetItem picks the place. g_item14 carries item 14
 * over to the total of (7,90), so group 9 has to be done before group 7.
 */
#include "memberimport/core/budget_convert.h"

#include <string>

#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "memberimport/core/budget_objects.h"

namespace memberimport {

namespace {

// Rows of type 40 and 50 have a major name only; a type 41 row puts a minor under a type 40 major.
// The two must be spelled alike, since minors are matched to their major by name.
struct OldBudgetItem {
  std::int16_t type;
  const char* major;
  const char* minor;  // nullptr: no minor name
};

// Items 1 to 52 of group 9; item 14 makes no category (it goes to the
// totals) and stands here only to keep the table indexed by id.
constexpr OldBudgetItem kItems[52] = {
    {40, "Housing", nullptr},
    {40, "Transportation", nullptr},
    {40, "Food", nullptr},
    {40, "Clothing", nullptr},
    {40, "Insurance", nullptr},
    {40, "Entertain", nullptr},
    {40, "Medical", nullptr},
    {40, "Education", nullptr},
    {40, "Charity", nullptr},
    {40, "Vacation", nullptr},
    {40, "Subscriptions/Dues", nullptr},
    {40, "Bank Fees & Loans", nullptr},
    {40, "Other", nullptr},
    {0, nullptr, nullptr},  // 14: the taxes total
    {41, "Bank Fees & Loans", "Bank Fees & Charges"},
    {41, "Bank Fees & Loans", "Credit Card payments"},
    {41, "Bank Fees & Loans", "Installment loan"},
    {41, "Bank Fees & Loans", "Personal loan"},
    {41, "Bank Fees & Loans", "Other loans"},
    {41, "Bank Fees & Loans", "Education loan"},
    {41, "Bank Fees & Loans", "Margin balance"},
    {41, "Other", "Gifts"},
    {41, "Other", "Support/Alimony"},
    {41, "Other", "Child Care"},
    {41, "Other", "Other"},
    {50, "Social Security", nullptr},
    {50, "Federal", nullptr},
    {50, "State & Local", nullptr},
    {50, "Other", nullptr},
    {50, "Back Taxes Owed", nullptr},
    {41, "Transportation", "Auto Loan"},
    {41, "Transportation", "Auto Repair & Maintenance"},
    {41, "Transportation", "Other"},
    {41, "Transportation", "Gas & Oil"},
    {41, "Insurance", "Home"},
    {41, "Insurance", "Auto"},
    {41, "Insurance", "Life"},
    {41, "Insurance", "Disability"},
    {41, "Insurance", "Medical"},
    {41, "Insurance", "Other"},
    {41, "Insurance", "Homeowner/Renter"},
    {41, "Insurance", "Life Insurance Loan Payment"},
    {41, "Housing", "Mortgage payments"},
    {41, "Housing", "Rent"},
    {41, "Housing", "Phone"},
    {41, "Housing", "Utilities"},
    {41, "Housing", "Furniture/Fixtures"},
    {41, "Housing", "Household Supplies"},
    {41, "Housing", "Real Estate Taxes"},
    {41, "Housing", "Other"},
    {41, "Housing", "Home Equity loan"},
    {41, "Housing", "Home Improvement loan"},
};

constexpr int kTaxesItem = 14;

// Item 14's value, kept for the household-expense total of (7,90).
float g_item14 = 0.0f;

// The id must be 1 to 52 but not 14, whose row has no major name to make a string of. Id 15 reads
// kItems[14], a minor of Bank Fees & Loans. An amount of 0 makes a category too.
std::int16_t ConvertOldExpenseItem(int id, float value) {
  const OldBudgetItem& item = kItems[id - 1];
  return StoreBudgetCategory(DivideByTwelve(value), item.type, item.major,
                             item.minor ? item.minor : kBlankName, item.minor != nullptr);
}

// Places in the totals record: (8,11) to (8,13) go to 0 to 2, (7,90) to 3, item 14 to 4, (7,91) to
// 5 and (7,92) to 6. Other ids are passed over with result 0.
std::int16_t SetBudgetTotal(int group, int id, float value) {
  int k = -1;
  if (group == 9 && id == kTaxesItem) {
    k = 4;
    g_item14 = value;
  } else if (group == 7 && id == 90) {
    k = 3;
    // Both amounts are still yearly here: 24000 less an item 14 of 6000 gives 18000, stored as
    // 1500.
    value -= g_item14;
  } else if (group == 7 && id == 91) {
    k = 5;
  } else if (group == 7 && id == 92) {
    k = 6;
  } else if (group == 8 && id >= 11 && id <= 13) {
    k = id - 11;
  } else {
    return 0;
  }
  dblib::ObjectNumber o = dblib::DMFind(kBudgetClass, kBudgetIndex,
                                        {kBudgetTotalsType, kBudgetKeyText, 0, kBlankName, kBlankName, 0});
  if (o < 0) return 9;
  return change_budget_object(o, [&](std::uint8_t* rec) { SetBudgetValue(rec, k, DivideByTwelve(value)); });
}

std::int16_t ConvertBudgetItem(int group, int id, float value) {
  // Asked before the range 1 to 52, which takes in item 14 as well.
  if (group == 9 && id == kTaxesItem) return SetBudgetTotal(group, id, value);
  if (group == 9 && id >= 1 && id <= 52) return ConvertOldExpenseItem(id, value);
  if (group == 7 || group == 8) return SetBudgetTotal(group, id, value);
  return 0;
}

}  // namespace

// 1200 becomes 100. The product is formed in double and then rounded to float; a float division
// could differ in the last bit.
float DivideByTwelve(float value) {
  // The double nearest 1/12, as the stored amounts were always computed.
  return static_cast<float>(static_cast<double>(value) * 0.08333333333333333);
}

void ResetOldBudgetState() { g_item14 = 0.0f; }

std::int16_t ConvertOldBudget(const OldSessionImage& image) {
  for (int id = 1; id <= 52; ++id)
    if (std::int16_t r = ConvertBudgetItem(9, id, SessionF32(image, 9, id))) return r;
  for (int id = 90; id <= 92; ++id)
    if (std::int16_t r = ConvertBudgetItem(7, id, SessionF32(image, 7, id))) return r;
  for (int id = 11; id <= 13; ++id)
    if (std::int16_t r = ConvertBudgetItem(8, id, SessionF32(image, 8, id))) return r;
  return 0;
}

std::int16_t ConvertOldBudget() { return ConvertOldBudget(TheSessionImage()); }

}  // namespace memberimport
