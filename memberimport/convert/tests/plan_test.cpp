/*
 * Tests the step that turns the plan groups of an old session into stored plan records and the
 * plan index. A test sets numbered fields in the session image, may store an index for the
 * conversion to start from, runs ConvertPlans against an in-memory store, and reads the results
 * back at fixed byte offsets. Those offsets are the stored layout, so moving a field breaks the
 * checks even when the converter agrees with itself. Reports and log lines collect in the
 * fixture's errors and debug, which the failure tests compare. A few tests call the record and
 * entry routines directly instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dblib/dates/date_arith.h"
#include "dblib/dates/day_number.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/currents.h"
#include "memberimport/convert/plan_convert.h"
#include "memberimport/convert/plan_records.h"
#include "memberimport/convert/tests/convert_test_support.h"
#include "memberimport/convert/work_text.h"
#include "memberimport/session/import_result.h"

namespace memberimport {
namespace {

using convtest::F32At;
using convtest::F64At;
using convtest::I16At;
using convtest::I32At;
using convtest::Percent;
using convtest::TextAt;

class PlanTest : public convtest::ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    OpenPlanNames();
  }
  // A stored plan record put together from its four parts.
  std::vector<std::uint8_t> Plan(std::int32_t number) {
    // The record starts as zeros, and a part that is not stored adds a test failure without
    // stopping the test. Its range then reads as zeros, so later mismatches in the same test may
    // only follow from the missing part.
    std::vector<std::uint8_t> r(planrec::kSize, 0);
    for (const PlanRecordPart& p : kPlanRecordParts) {
      const std::vector<std::uint8_t>* part = memory.find(kPlanRecordKind, PlanName(number), p.part);
      EXPECT_NE(part, nullptr) << "plan " << number << " part " << p.part;
      if (part) std::copy(part->begin(), part->end(), r.begin() + p.start);
    }
    return r;
  }
  // Looks at part 0 alone, so a plan whose later parts could not be written still counts as
  // present.
  bool HasPlan(std::int32_t number) const {
    return memory.find(kPlanRecordKind, PlanName(number), 0) != nullptr;
  }
  // An empty vector stands for an index that was not stored. The tests read fixed offsets from the
  // result, so they depend on the conversion having saved one.
  std::vector<std::uint8_t> Index() const {
    const std::vector<std::uint8_t>* index = memory.find(kPlanIndexKind, "", kPlanIndexPart);
    return index ? *index : std::vector<std::uint8_t>();
  }
  // Fields other than the count and the next number are zero here, including both percentages and
  // the list of plan numbers. The image's own rates must therefore come from the session fields a
  // test sets.
  void StoreIndex(std::int16_t count, std::int16_t next) {
    std::vector<std::uint8_t> index(planindex::kSize, 0);
    le::put_i16(index.data() + planindex::kCountOff, count);
    le::put_i16(index.data() + planindex::kNextNumberOff, next);
    memory.put(kPlanIndexKind, "", kPlanIndexPart, index);
  }
  // Counts reports whose whole text equals the argument; a report that merely contains it is not
  // counted.
  int Errors(const std::string& text) const {
    int n = 0;
    for (const std::string& e : errors) n += e == text;
    return n;
  }
};

// Eight digits is a minimum width: 110 gets five leading zeros, while a nine-digit number is kept
// whole and not cut.
TEST_F(PlanTest, PlanNamesHaveEightDigits) {
  EXPECT_EQ(PlanName(2), "00000002");
  EXPECT_EQ(PlanName(110), "00000110");
  EXPECT_EQ(PlanName(123456789), "123456789");
}

// The index has to be stored before the record is made, because three values are copied from it:
// rate 6 to offset 92, growth 4 to offset 114 as a double, and next number 7 to offset 112.
TEST_F(PlanTest, NewKind8RecordTakesItsInitialValuesAndTheIndexValues) {
  std::vector<std::uint8_t> index(planindex::kSize, 0);
  le::put_f32(index.data() + planindex::kRatePercentOff, 6.0f);
  le::put_f32(index.data() + planindex::kGrowthPercentOff, 4.0f);
  le::put_i16(index.data() + planindex::kNextNumberOff, 7);
  memory.put(kPlanIndexKind, "", kPlanIndexPart, index);

  std::uint8_t* p = LockPlanRecord(kPlanKind8, memory.store());
  ASSERT_NE(p, nullptr);
  // The bytes are copied while the record is still locked, since the pointer belongs to the pool
  // chunk that is freed just below.
  const std::vector<std::uint8_t> r(p, p + planrec::kSize);
  UnlockPlanRecord();
  FreePlanRecord();
  EXPECT_EQ(dblib::fetch_chunk(dblib::currents_chunk(), kPlanWorkId), nullptr);

  const dblib::DayNumber end = dblib::add_years(today, 5.0f);
  EXPECT_EQ(I16At(r, 0), -1);
  EXPECT_EQ(I16At(r, 2), 8);
  EXPECT_EQ(TextAt(r, 4, 22), "College Plan");
  EXPECT_EQ(I32At(r, 26), end);
  EXPECT_EQ(I32At(r, 30), today);
  EXPECT_EQ(F32At(r, 38), 1.0f);
  EXPECT_EQ(I16At(r, 82), 1);
  EXPECT_EQ(I16At(r, 84), 4);
  EXPECT_EQ(I32At(r, 86), today);
  EXPECT_EQ(I16At(r, 90), 1);
  EXPECT_EQ(F32At(r, 92), 6.0f);
  EXPECT_EQ(I16At(r, 96), 1);
  EXPECT_EQ(F32At(r, 100), 0.05f);
  EXPECT_EQ(I16At(r, 112), 7);
  EXPECT_EQ(F64At(r, 114), 4.0);
  EXPECT_EQ(F64At(r, 122), 5.0);
  // Eight entries of 66 bytes fill offsets 158 to 685. Their dates are all today, and the year
  // count is still 1 because it includes the first year: a difference of 0 plus 1.
  for (int j = 0; j < 8; ++j) {
    const int e = 158 + 66 * j;
    EXPECT_EQ(I16At(r, e), 0);
    EXPECT_EQ(TextAt(r, e + 2, 35), "");
    EXPECT_EQ(I32At(r, e + 38), today);
    EXPECT_EQ(I32At(r, e + 42), today);
    EXPECT_EQ(I32At(r, e + 46), today);
    EXPECT_EQ(I16At(r, e + 50), 1);
  }
  // These twelve floats stand four bytes apart from 710 to 754 and are particular to kind 8; other
  // kinds use the same offsets for other types, such as a date or an amount.
  const std::vector<std::pair<int, float>> kind8 = {
      {710, 4.0f}, {714, 0.2f}, {718, 0.06f},    {722, 0.09f}, {726, 30.0f}, {730, 6.0f},
      {734, 7.0f}, {738, 6.0f}, {742, 50000.0f}, {746, 0.28f}, {750, 0.33f}, {754, 400.0f}};
  for (const auto& [off, v] : kind8) EXPECT_EQ(F32At(r, off), v) << off;
  EXPECT_EQ(F32At(r, 1894), static_cast<float>(dblib::year_fraction(end)));
  for (int off = 1292; off < 1894; ++off) ASSERT_EQ(r[static_cast<std::size_t>(off)], 0) << off;
}

TEST_F(PlanTest, SessionWithoutPlansWritesOnlyTheIndex) {
  SetF32(1, 4, 0, 6.0f);
  SetF32(1, 7, 0, 4.0f);
  EXPECT_EQ(ConvertPlans(image, memory.store()), 0);
  ASSERT_EQ(memory.writes.size(), 1u);
  EXPECT_EQ(std::get<0>(memory.writes[0]), kPlanIndexKind);
  // The image keeps the fractions; the index gets them back in per cent.
  EXPECT_EQ(SessionF32(image, 1, 4), Percent(6.0f));
  EXPECT_EQ(SessionF32(image, 1, 7), Percent(4.0f));
  const std::vector<std::uint8_t> index = Index();
  // The expected value repeats the conversion step by step, from float fraction to double and back
  // to float, so that both sides round alike. A plain 6.0f could differ in its last bit.
  EXPECT_EQ(F32At(index, 62), static_cast<float>(static_cast<double>(Percent(6.0f)) * 100.0));
  EXPECT_EQ(F32At(index, 66), static_cast<float>(static_cast<double>(Percent(4.0f)) * 100.0));
  EXPECT_EQ(dblib::fetch_chunk(dblib::currents_chunk(), kPlanIndexId), nullptr);
}

// Number 2 is kept for the retirement plan and skipped even though this session has none. Four
// plans therefore get 0, 1, 3 and 4, the count becomes 4 and the next number 5.
TEST_F(PlanTest, WithoutStoredIndexPlansAreNumberedFromZeroSkippingTheRetirementPlansNumber) {
  SetI16(3, 2, 0, 4);
  EXPECT_EQ(ConvertPlans(image, memory.store()), 0);
  const std::vector<std::uint8_t> index = Index();
  EXPECT_EQ(I32At(index, 2), 0);
  EXPECT_EQ(I32At(index, 6), 1);
  EXPECT_EQ(I32At(index, 10), 3);
  EXPECT_EQ(I32At(index, 14), 4);
  EXPECT_EQ(I16At(index, 42), 4);
  EXPECT_EQ(I16At(index, 50), 3);
  EXPECT_EQ(I16At(index, 54), 5);
  EXPECT_FALSE(HasPlan(2));
  for (int n : {0, 1, 3, 4}) EXPECT_EQ(I16At(Plan(n), planrec::kNumberOff), n);
}

TEST_F(PlanTest, RetirementIncomePlanHoldsOneEntryPerIncomeSource) {
  SetI16(2, 3, 0, 1);
  SetI16(8, 6, 0, 3);
  SetI16(8, 6, 1, 10);
  SetI16(8, 6, 2, 1960);
  SetI16(2, 7, 0, 65);
  SetI16(1, 12, 0, 90);
  SetF32(1, 4, 0, 6.0f);
  SetF32(1, 7, 0, 4.0f);
  // Only the two sources with an amount get an entry, and the entries are packed: the source at
  // position 1 goes to offset 758 and the one at position 4 to 824, which is 758 + 66.
  const float sources[8] = {0, 5000, 0, 0, 3000, 0, 0, 0};
  for (int i = 0; i < 8; ++i) SetF32(2, 19, i, sources[i]);
  SetI32(2, 12, 0, 0x12345678);
  SetF32(2, 17, 0, 3.0f);
  SetI16(2, 2, 0, 1);
  SetI16(2, 1, 0, 2);
  SetF32(2, 24, 0, 28.0f);
  SetI32(2, 22, 0, 2222);
  SetI32(2, 23, 0, 2323);
  StoreIndex(0, 40);

  EXPECT_EQ(ConvertPlans(image, memory.store()), 0);
  const std::vector<std::uint8_t> r = Plan(2);
  // The birth date is 10 March 1960, so the plan starts at age 65 in March 2025 and ends at age 90
  // in March 2050. Every income entry gets the same two dates.
  const dblib::DayNumber birth = dblib::day_number(3, 10, 1960);
  const dblib::DayNumber start = dblib::add_years(birth, 65.0f);
  const dblib::DayNumber end = dblib::add_years(birth, 90.0f);
  EXPECT_EQ(I16At(r, 2), 12);
  EXPECT_EQ(I32At(r, 714), birth);
  EXPECT_EQ(I32At(r, 26), start);
  EXPECT_EQ(I32At(r, 50), 0x12345678);
  EXPECT_EQ(I16At(r, 1286), 2);
  EXPECT_EQ(I16At(r, 758), 1);
  EXPECT_EQ(TextAt(r, 760, 35), "Defined Benefit-You");
  EXPECT_EQ(F32At(r, 758 + 52), 5000.0f);
  EXPECT_EQ(I16At(r, 824), 3);
  EXPECT_EQ(TextAt(r, 826, 35), "Social Security-Spouse");
  EXPECT_EQ(F32At(r, 824 + 52), 3000.0f);
  for (int e : {758, 824}) {
    EXPECT_EQ(I32At(r, e + 38), today);
    EXPECT_EQ(I32At(r, e + 42), start);
    EXPECT_EQ(I32At(r, e + 46), end);
    EXPECT_EQ(I16At(r, e + 50), static_cast<std::int16_t>(dblib::years_between(start, end) + 1.0));
    EXPECT_EQ(F32At(r, e + 60), Percent(6.0f));
  }
  EXPECT_EQ(I16At(r, 890), 0);  // the third entry stays a new one
  EXPECT_EQ(I32At(r, 890 + 42), today);
  EXPECT_EQ(F32At(r, 710), Percent(3.0f));
  EXPECT_EQ(I16At(r, 34), 1);
  EXPECT_EQ(I16At(r, 36), 1);
  EXPECT_EQ(F32At(r, 38), static_cast<float>(dblib::years_between(start, end)));
  EXPECT_EQ(I16At(r, 82), 0);
  EXPECT_EQ(I16At(r, 96), 1);
  EXPECT_EQ(F32At(r, 108), Percent(28.0f));
  EXPECT_EQ(F64At(r, 114), static_cast<double>(Percent(4.0f)));
  EXPECT_EQ(F32At(r, 92), Percent(6.0f));
  EXPECT_EQ(I16At(r, 718), 90);
  EXPECT_EQ(I32At(r, 730), 2323);
  EXPECT_EQ(I32At(r, 738), 2222);
  // Not entered in the index; no stored plan 2 to read: four reports.
  EXPECT_EQ(I16At(Index(), 42), 0);
  // The next number stays at 40 because the retirement plan has a fixed number and takes none from
  // the index.
  EXPECT_EQ(I16At(Index(), 54), 40);
  EXPECT_EQ(Errors("1:ReadPlanRecord:1"), 4);
}

// The stored part 3 is read over the new record and written back byte for byte. Only the other
// three parts are reported as unreadable, against four when nothing is stored.
TEST_F(PlanTest, StoredRetirementPlanPartsReplaceTheNewRecord) {
  SetI16(2, 3, 0, 1);
  std::vector<std::uint8_t> part3(610);
  for (std::size_t i = 0; i < part3.size(); ++i) part3[i] = static_cast<std::uint8_t>(i * 7);
  memory.put(kPlanRecordKind, PlanName(2), 3, part3);
  EXPECT_EQ(ConvertPlans(image, memory.store()), 0);
  EXPECT_EQ(*memory.find(kPlanRecordKind, PlanName(2), 3), part3);
  EXPECT_EQ(Errors("1:ReadPlanRecord:1"), 3);
}

// Groups 3, 4 and 5 of the session become kinds 9, 8 and 12. They are converted in that order, so
// with a next number of 10 the plans are numbered 10, 11 and 12.
TEST_F(PlanTest, PlanFieldsOfTheThreeKinds) {
  SetF32(1, 7, 0, 4.0f);
  SetI16(3, 2, 0, 1);
  SetText(3, 1, 30, 0, "A very long plan name past the field");
  SetI16(3, 19, 0, 7);
  SetI16(3, 3, 0, 2030);
  SetI16(3, 4, 0, 12);
  SetI32(3, 6, 0, 606);
  SetF32(3, 13, 0, 8.0f);
  SetI32(3, 14, 0, 1414);
  SetI32(3, 15, 0, 1515);
  SetI32(3, 16, 0, 1616);
  SetI32(3, 17, 0, 1717);
  SetI16(3, 5, 0, 1);
  SetI16(4, 1, 0, 1);
  SetI16(4, 2, 0, 9);
  SetI16(4, 2, 1, 2035);
  SetI32(4, 5, 0, 505);
  SetF32(4, 6, 0, 10.0f);
  SetF32(4, 17, 0, 20.0f);
  SetF32(4, 13, 0, 30.0f);
  SetF32(4, 15, 0, 40.0f);
  SetI16(4, 3, 0, 18);
  SetI16(4, 4, 0, 2);
  SetI16(5, 2, 0, 1);
  SetText(5, 1, 20, 0, "Boat");
  SetI16(5, 14, 0, 3);
  SetI16(5, 3, 0, 2040);
  SetI16(5, 4, 0, 5);
  SetI32(5, 6, 0, 5656);
  SetF32(5, 15, 0, 2.0f);
  SetF32(5, 11, 0, 3.0f);
  SetI16(5, 5, 0, 1);
  StoreIndex(0, 10);
  EXPECT_EQ(ConvertPlans(image, memory.store()), 0);

  const std::vector<std::uint8_t> k9 = Plan(10);
  EXPECT_EQ(I16At(k9, 2), 9);
  // The 22-byte field keeps 21 characters of the name, which leaves one byte for the closing zero.
  EXPECT_EQ(TextAt(k9, 4, 22), "A very long plan name");
  // The session gives only a month and a year, and the stored date is the first day of that month.
  EXPECT_EQ(I32At(k9, 26), dblib::day_number(7, 1, 2030));
  EXPECT_EQ(F32At(k9, 38), 12.0f);
  EXPECT_EQ(I32At(k9, 50), 606);
  EXPECT_EQ(F32At(k9, 92), Percent(8.0f));
  // Kind 9 replaces the growth value taken from the index with the session's fraction, so 4 per
  // cent is stored as 0.04 and not as 4.
  EXPECT_EQ(F64At(k9, 114), static_cast<double>(Percent(4.0f)));
  EXPECT_EQ(I32At(k9, 710), 1414);
  EXPECT_EQ(I32At(k9, 714), 1515);
  // The last two amounts change places: session field 17 is stored at 718, ahead of field 16 at
  // 722.
  EXPECT_EQ(I32At(k9, 718), 1717);
  EXPECT_EQ(I32At(k9, 722), 1616);
  EXPECT_EQ(I16At(k9, 82), 0);
  EXPECT_EQ(I16At(k9, 112), 10);

  const std::vector<std::uint8_t> k8 = Plan(11);
  EXPECT_EQ(I16At(k8, 2), 8);
  // The test sets no name for the group 4 plan, so the initial name of a new kind-8 record
  // remains.
  EXPECT_EQ(TextAt(k8, 4, 22), "College Plan");
  EXPECT_EQ(I32At(k8, 26), dblib::day_number(9, 1, 2035));
  EXPECT_EQ(I32At(k8, 50), 505);
  EXPECT_EQ(F32At(k8, 714), Percent(10.0f));
  EXPECT_EQ(F32At(k8, 718), Percent(20.0f));
  // One session value, field 13 of group 4, is stored twice: at 730 among the kind's own fields
  // and at 92, the rate in the common part.
  EXPECT_EQ(F32At(k8, 730), Percent(30.0f));
  EXPECT_EQ(F32At(k8, 92), Percent(30.0f));
  EXPECT_EQ(F32At(k8, 722), Percent(40.0f));
  EXPECT_EQ(F32At(k8, 726), 18.0f);
  EXPECT_EQ(I16At(k8, 82), 1);

  const std::vector<std::uint8_t> k12 = Plan(12);
  EXPECT_EQ(I16At(k12, 2), 12);
  EXPECT_EQ(TextAt(k12, 4, 22), "Boat");
  EXPECT_EQ(I32At(k12, 26), dblib::day_number(3, 1, 2040));
  EXPECT_EQ(F32At(k12, 38), 5.0f);
  EXPECT_EQ(I32At(k12, 50), 5656);
  EXPECT_EQ(F32At(k12, 92), Percent(2.0f));
  EXPECT_EQ(F32At(k12, 710), Percent(3.0f));
  EXPECT_EQ(I16At(k12, 82), 0);
  // Kind 12 keeps the index's growth value at 114.
  EXPECT_EQ(F64At(k12, 114), static_cast<double>(FractionToPercent(Percent(4.0f))));
}

// Six, three and two plans make eleven, one more than the list holds. Numbers 100 to 109 are
// listed; plan 110 is stored and raises the count to 11 and the next number to 111, but does not
// appear in the list.
TEST_F(PlanTest, TenNumbersAreHeldAndLaterPlansOnlyCounted) {
  SetI16(3, 2, 0, 6);
  SetI16(4, 1, 0, 3);
  SetI16(5, 2, 0, 2);
  StoreIndex(0, 100);
  EXPECT_EQ(ConvertPlans(image, memory.store()), 0);
  const std::vector<std::uint8_t> index = Index();
  for (int k = 0; k < 10; ++k) EXPECT_EQ(I32At(index, 2 + 4 * k), 100 + k);
  // The flag at 46 is the high word of the 32-bit field at 44.
  EXPECT_EQ(I16At(index, 44), 100);
  EXPECT_EQ(I16At(index, 50), 0);
  EXPECT_EQ(I16At(index, 46), 1);
  EXPECT_EQ(I16At(index, 48), 0);
  EXPECT_EQ(I16At(index, 42), 11);
  EXPECT_EQ(I16At(index, 54), 111);
  const int kinds[] = {9, 9, 9, 9, 9, 9, 8, 8, 8, 12, 12};
  for (int n = 0; n < 11; ++n) EXPECT_EQ(I16At(Plan(100 + n), 2), kinds[n]) << "plan " << 100 + n;
}

// The limits are 6 for group 3 and 5 for group 5, and a negative count is taken as 0. That gives 6
// + 0 + 5 = 11 plans with the numbers 20 to 30.
TEST_F(PlanTest, CountsBeyondTheirListsAreCutToTheListSizes) {
  SetI16(3, 2, 0, 40);
  SetI16(4, 1, 0, -5);
  SetI16(5, 2, 0, 9);
  StoreIndex(0, 20);
  EXPECT_EQ(ConvertPlans(image, memory.store()), 0);
  EXPECT_EQ(I16At(Index(), 42), 11);
  EXPECT_TRUE(HasPlan(30));
  EXPECT_FALSE(HasPlan(31));
  EXPECT_NE(debug.find("Plan count 40 of group 3 cut to 6"), std::string::npos);
  EXPECT_NE(debug.find("Plan count 9 of group 5 cut to 5"), std::string::npos);
}

TEST_F(PlanTest, FailedWritesEndTheConversionWith6) {
  struct Case {
    const char* what;
    bool retirement;  // a retirement plan before the kind-9 plan
    // Called with the kind and part of a record about to be written; true makes that write fail.
    std::function<bool(int kind, int part)> fails;
    int plan_errors, index_errors;
    const char* logged;
    // A value of -1 marks the cases where the index itself cannot be written, so there is no
    // stored count to compare.
    std::int16_t count;  // the stored index's count
  } cases[] = {
      // The retirement plan fails: the kind-9 plan is not tried; the
      // index is saved all the same.
      {"every write", true, [](int, int) { return true; }, 1, 1, "Plan 00000002 part 0 cannot be written\n",
       -1},
      {"the kind-9 plan's third part", false,
       [](int kind, int part) { return kind == kPlanRecordKind && part == 2; }, 1, 0,
       "Plan 00000000 part 2 cannot be written\n", 0},
      {"the index", true, [](int kind, int) { return kind == kPlanIndexKind; }, 0, 1,
       "Plan index cannot be written\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty store and empty logs, or records and reports of the case before
    // would be counted. The image is kept, which is why the retirement flag is also set to 0
    // explicitly.
    memory = convtest::MemoryStore();
    errors.clear();
    debug.clear();
    SetI16(2, 3, 0, c.retirement ? 1 : 0);
    SetI16(3, 2, 0, 1);
    memory.fail_when = c.fails;
    EXPECT_EQ(ConvertPlans(image, memory.store()), kImportWriteFailed);
    EXPECT_EQ(Errors("1:WritePlanRecord:1"), c.plan_errors);
    EXPECT_EQ(Errors("1:SavePlanIndex:1"), c.index_errors);
    EXPECT_NE(debug.find(c.logged), std::string::npos) << debug;
    // A plan that failed is not entered in the index.
    if (c.count >= 0) {
      EXPECT_EQ(I16At(Index(), planindex::kCountOff), c.count);
    }
  }
}

// The count is still raised, from -3 to -2, and the next number moves to 51, but the list stays
// untouched. Position -3 would lie at 2 + 4 * -3 = -10, in front of the record.
TEST_F(PlanTest, StoredIndexWithANegativeCountGetsNoNumberEntered) {
  SetI16(3, 2, 0, 1);
  StoreIndex(-3, 50);
  EXPECT_EQ(ConvertPlans(image, memory.store()), 0);
  const std::vector<std::uint8_t> index = Index();
  for (int k = 0; k < 10; ++k) EXPECT_EQ(I32At(index, 2 + 4 * k), 0);
  EXPECT_EQ(I16At(index, 42), -2);
  EXPECT_EQ(I16At(index, 54), 51);
  EXPECT_TRUE(HasPlan(50));
}

TEST_F(PlanTest, WithoutRoomInTheCurrentsPoolTheResultIsNoMemory) {
  dblib::Chunk* pool = dblib::OpenCurrents();
  ASSERT_NE(pool, nullptr);
  dblib::library_settings().quiet_alloc = 1;
  // Takes all but 40 of what check_chunks reports, so a plan record no longer fits. The conversion
  // then returns 7, which sets it apart from the 6 of a failed write.
  ASSERT_NE(dblib::alloc_chunk_units(pool, 1, static_cast<std::uint32_t>(dblib::check_chunks(pool)) - 40),
            nullptr);
  ASSERT_NE(dblib::lock_chunk(pool, 1), nullptr);
  SetI16(3, 2, 0, 1);
  EXPECT_EQ(ConvertPlans(image, memory.store()), 7);
  EXPECT_FALSE(HasPlan(0));
}

TEST_F(PlanTest, EntryYearsOfFarApartDatesStayInTheWordsRange) {
  std::uint8_t entry[planentry::kSize];
  // The array is uninitialised, so this must come before the setters. The code of 0 checked at the
  // end also comes from here.
  InitPlanEntry(entry);
  le::put_i32(entry + planentry::kStartOff, 1);
  // Two thousand million days are more than five million years, far beyond a 16-bit word, so the
  // count stops at 32767. The second pair of dates shows the normal case: 10 years apart plus 1
  // gives 11.
  le::put_i32(entry + planentry::kEndOff, 2000000000);
  SetEntryYears(entry);
  EXPECT_EQ(le::get_i16(entry + planentry::kYearsOff), 32767);
  le::put_i32(entry + planentry::kStartOff, dblib::day_number(1, 1, 2000));
  le::put_i32(entry + planentry::kEndOff, dblib::day_number(1, 1, 2010));
  SetEntryYears(entry);
  EXPECT_EQ(le::get_i16(entry + planentry::kYearsOff), 11);
  SetIncomeSource(entry, 8);  // beyond the table: unchanged
  EXPECT_EQ(le::get_i16(entry + planentry::kCodeOff), 0);
}

}  // namespace
}  // namespace memberimport
