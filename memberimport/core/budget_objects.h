// The member's budget: objects of class 1400, one BudgetRecord per budget
// category (a major category, or a minor one under a major) and one
// BudgetTotals record (type 200) with seven totals.
//
//   BudgetRecord (the record of a class-1400 object)
//     0  2  budget type, i16
//     2 10  key text: nine blanks and a NUL in every record written here
//    12  2  0
//    14 30  major category name, at most 29 characters, NUL-filled
//    44 30  minor category name, likewise; 29 blanks when there is none
//    74  2  0
//    76 28  seven IEEE single floats: the totals record uses all seven;
//           a category holds its amount in the second (offset 80)
//
// Every search uses index 1400 of class 1400, whose key is (type, key text,
// word at 12, major name, minor name, word at 74). A write of a new object
// whose key equals a stored record's replaces that record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "dblib/objects/object_table.h"

namespace memberimport {

namespace budgetrec {
constexpr std::size_t kTypeOff = 0;
constexpr std::size_t kKeyTextOff = 2;
constexpr std::size_t kKeyTextSize = 10;
constexpr std::size_t kWord12Off = 12;
constexpr std::size_t kMajorOff = 14;
constexpr std::size_t kNameSize = 30;
constexpr std::size_t kMinorOff = 44;
constexpr std::size_t kWord74Off = 74;
constexpr std::size_t kValuesOff = 76;
constexpr int kValueCount = 7;
constexpr std::size_t kAmountOff = kValuesOff + 4;  // the second value
constexpr std::size_t kRecordSize = kValuesOff + 4 * kValueCount;
static_assert(kMinorOff == kMajorOff + kNameSize);
static_assert(kWord74Off == kMinorOff + kNameSize);
static_assert(kRecordSize == 104);
// Longest name text a field holds (the 30th byte stays NUL).
constexpr std::size_t kNameMax = 29;
}  // namespace budgetrec

constexpr std::int16_t kBudgetClass = 1400;
constexpr std::int16_t kBudgetIndex = 1400;

// Budget types.
constexpr std::int16_t kBudgetMemberIncome = 10;
constexpr std::int16_t kBudgetSpouseIncome = 20;
constexpr std::int16_t kBudgetOtherIncome = 30;
constexpr std::int16_t kBudgetHouseExpense = 40;
constexpr std::int16_t kBudgetTaxExpense = 50;
constexpr std::int16_t kBudgetSixthType = 70;
constexpr std::int16_t kBudgetTotalsType = 200;

// Key text of every record: nine blanks (and the field's NUL).
extern const char* const kBudgetKeyText;
// Name of a record without that name: 29 blanks.
extern const char* const kBlankName;

using BudgetTotalsValues = std::array<float, budgetrec::kValueCount>;

// A category as read from a record (names without their NUL fill).
struct BudgetCategory {
  std::int16_t type = 0;
  std::string major;
  std::string minor;
  BudgetTotalsValues values{};
  float amount() const { return values[1]; }
};

// Encoding and decoding of the record bytes (at least kRecordSize).
void FillBudgetRecord(std::uint8_t* rec, std::int16_t type, const std::string& major,
                      const std::string& minor);
BudgetCategory ReadBudgetRecord(const std::uint8_t* rec);
float BudgetValue(const std::uint8_t* rec, int k);
void SetBudgetValue(std::uint8_t* rec, int k, float value);

// Minor type of a major type (10->11, ..., 70->71), 0 for any other value.
std::int16_t MinorBudgetType(std::int16_t type);

// Deletes the categories of every budget type (minor records whose major
// is missing too) and writes zero totals: 0; 6 when a record cannot be
// deleted (the reset stops there, noted in the log); or the result of
// WriteBudgetTotals.
std::int16_t ResetBudget();
// The one totals record (made when missing): 0, 5 (cannot be created) or
// 6 (cannot be written).
std::int16_t WriteBudgetTotals(const BudgetTotalsValues& values);
// The deletions answer false, stopping there, when a record cannot be
// deleted (noted in the log).
// Every record of the major type, and under each its minor records.
bool DeleteBudgetType(std::int16_t major_type, std::int16_t minor_type);
// 1 when the first record at or after (minor type, key text, 0, major,
// 29 blanks, 0) is of that minor type with exactly that major name.
std::int16_t MinorExists(std::int16_t minor_type, const std::string& major);
bool DeleteMinors(std::int16_t minor_type, const std::string& major);
// Every record of the type, whatever its names.
bool DeleteBudgetRecords(std::int16_t type);

// A new class-1400 object with type, names (minor: 29 blanks when
// `with_minor` is false) and amount, written and released: 0, 5 or 6.
std::int16_t StoreBudgetCategory(float amount, std::int16_t type, const std::string& major,
                                 const std::string& minor, bool with_minor);
// Adds the amount to the record (type, major, minor), or creates it with
// the amount: 0, 5 or 6.
std::int16_t AddToBudgetCategory(std::int16_t type, const std::string& major, const std::string& minor,
                                 float amount);

// Stores an object's record with the importer's write (a stored record
// with the same key is replaced): the number, or -1.
dblib::ObjectNumber WriteBudgetObject(dblib::ObjectNumber object);
// Changes the record of a found object, then writes and releases it: 0, or
// 6 when its record cannot be had (released unwritten) or not written.
std::int16_t change_budget_object(dblib::ObjectNumber o,
                                  const std::function<void(std::uint8_t* rec)>& change);

// The stored record (type, major, minor) (test and conversion helper);
// false when there is none.
bool FindBudgetCategory(std::int16_t type, const std::string& major, const std::string& minor,
                        BudgetCategory* out);

}  // namespace memberimport
