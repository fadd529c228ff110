/*
 * Turns the plans of a session image into plan records, one at a time in a single shared work
 * record. ConvertPlans first rescales two rates in the image and puts them in the plan index,
 * because new records take their defaults from there. The retirement-income plan is then read,
 * filled and written directly, while list plans are filled by a function per kind and go through
 * AddToPlanIndex, which stores and numbers them. The first failure ends the conversion, but the
 * index is still saved.
 */
#include "memberimport/convert/plan_convert.h"

#include <cstring>

#include "dblib/base/host_hooks.h"
#include "dblib/dates/date_arith.h"
#include "dblib/dates/day_number.h"
#include "memberimport/convert/plan_records.h"
#include "memberimport/convert/work_text.h"
#include "memberimport/session/import_result.h"
#include "platform/dos/le_bytes.h"

namespace memberimport {
namespace {

// The image's plan names: (3,1) texts of 30 bytes, (5,1) of 20.
constexpr int kKind9NameSize = 30;
constexpr int kKind12NameSize = 20;

// Copies the four bytes as they are, without scaling. For (1,4) this already gives a fraction,
// since ConvertPlans has rescaled it in the image.
void Put4(std::uint8_t* at, const OldSessionImage& image, int group, int id, int element = 0) {
  const auto bytes = SessionBytes4(image, group, id, element);
  std::memcpy(at, bytes.data(), bytes.size());
}

void PutPercent(std::uint8_t* at, const OldSessionImage& image, int group, int id, int element) {
  le::put_f32(at, PercentToFraction(SessionF32(image, group, id, element)));
}

// 0 when the flag is 1, else 1 (the stored plans keep the opposite sense).
std::int16_t Inverted(std::int16_t flag) { return flag == 1 ? 0 : 1; }

// A plan count of the image held to its list's size.
int BoundedCount(const OldSessionImage& image, int group, int id, int max) {
  // A count of zero or below is returned unchanged, and the caller's loop then converts nothing. A
  // count of 9 for the kind-9 list becomes 6, which keeps the element index inside the image's
  // arrays.
  const int count = SessionI16(image, group, id);
  if (count > max) {
    dblib::DebugMessage("Plan count %d of group %d cut to %d", count, group, max);
    return max;
  }
  return count;
}

// Both dates are ages added to the birth date: with 65 in (2,7) and 85 in (1,12), the entries run
// from the 65th to the 85th birthday. The record's own end date is the first of these, when the
// income starts.
bool ConvertRetirementPlan(std::uint8_t* r, const OldSessionImage& image, const SetupRecordStore& store,
                           dblib::DayNumber today, dblib::DayNumber birth) {
  // A stored plan 2 replaces the new record part by part.
  ReadPlanRecord(store, r, kRetirementPlanNumber);
  const dblib::DayNumber start = dblib::add_years(birth, static_cast<float>(SessionI16(image, 2, 7)));
  const dblib::DayNumber end = dblib::add_years(birth, static_cast<float>(SessionI16(image, 1, 12)));
  le::put_i32(r + planrec::kBirthDateOff, birth);
  le::put_i32(r + planrec::kEndDateOff, start);
  Put4(r + planrec::kValue50Off, image, 2, 12);
  int count = 0;
  for (int i = 0; i < planrec::kEntryCount; ++i) {
    // Slot i is reset before slot count is filled. As count never exceeds i, this clears entries
    // left by a stored plan without wiping one filled in this loop.
    InitPlanEntry(r + planrec::kIncomeEntriesOff + planentry::kSize * i);
    const float amount = SessionF32(image, 2, 19, i);
    // Written as a negation so that a NaN amount is skipped as well as zero and negative ones.
    if (!(amount > 0.0f)) continue;
    std::uint8_t* e = r + planrec::kIncomeEntriesOff + planentry::kSize * count;
    // The source follows i, not the slot. With amounts only at 0 and 4, slot 1 holds source 4,
    // "Social Security-Spouse".
    SetIncomeSource(e, i);
    le::put_i32(e + planentry::kDate38Off, today);
    le::put_i32(e + planentry::kStartOff, start);
    le::put_i32(e + planentry::kEndOff, end);
    // Reads the start and end dates back from the entry, so both must be stored before this call.
    SetEntryYears(e);
    le::put_f32(e + planentry::kAmountOff, amount);
    le::put_f32(e + planentry::kFloat56Off, 0.0f);
    Put4(e + planentry::kRateOff, image, 1, 4);
    le::put_i16(e + planentry::kWord64Off, 0);
    ++count;
  }
  le::put_i16(r + planrec::kIncomeCountOff, static_cast<std::int16_t>(count));
  PutPercent(r + planrec::kKindAreaOff, image, 2, 17, 0);
  le::put_i16(r + planrec::kWord34Off, 1);
  le::put_i16(r + planrec::kWord36Off, 1);
  le::put_f32(r + planrec::kFloat38Off, static_cast<float>(dblib::years_between(start, end)));
  le::put_i16(r + planrec::kWord82Off, Inverted(SessionI16(image, 2, 2)));
  const std::int16_t who = SessionI16(image, 2, 1);
  le::put_i16(r + planrec::kWord96Off, (who == 1 || who == 2) ? 1 : 0);
  PutPercent(r + planrec::kFloat108Off, image, 2, 24, 0);
  le::put_f64(r + planrec::kDouble114Off, static_cast<double>(SessionF32(image, 1, 7)));
  Put4(r + planrec::kRate92Off, image, 1, 4);
  le::put_i16(r + planrec::kWord718Off, SessionI16(image, 1, 12));
  Put4(r + planrec::kField730Off, image, 2, 23);
  Put4(r + planrec::kField738Off, image, 2, 22);
  // Written under its fixed number without AddToPlanIndex, so the index count does not change.
  return WritePlanRecord(store, r, kRetirementPlanNumber);
}

void FillKind9Plan(std::uint8_t* r, const OldSessionImage& image, int i) {
  PutWorkText(r + planrec::kNameOff, planrec::kNameSize, SessionText(image, 3, 1, kKind9NameSize, i));
  // The image gives only a month, (3,19), and a year, (3,3); the plan ends on the first of that
  // month.
  le::put_i32(r + planrec::kEndDateOff,
              dblib::day_number(SessionI16(image, 3, 19, i), 1, SessionI16(image, 3, 3, i)));
  le::put_f32(r + planrec::kFloat38Off, static_cast<float>(SessionI16(image, 3, 4, i)));
  Put4(r + planrec::kValue50Off, image, 3, 6, i);
  PutPercent(r + planrec::kRate92Off, image, 3, 13, i);
  le::put_f64(r + planrec::kDouble114Off, static_cast<double>(SessionF32(image, 1, 7)));
  Put4(r + 710, image, 3, 14, i);
  Put4(r + 714, image, 3, 15, i);
  Put4(r + 718, image, 3, 17, i);
  Put4(r + 722, image, 3, 16, i);
  le::put_i16(r + planrec::kWord82Off, Inverted(SessionI16(image, 3, 5, i)));
}

// No name is put here, so the record keeps the default name that InitPlanRecord gave it. For plan
// i = 1 the end date comes from words 2 and 3 of (4,2).
void FillKind8Plan(std::uint8_t* r, const OldSessionImage& image, int i) {
  // (4,2) holds (month, year) pairs of 16-bit words.
  le::put_i32(r + planrec::kEndDateOff,
              dblib::day_number(SessionI16(image, 4, 2, 2 * i), 1, SessionI16(image, 4, 2, 2 * i + 1)));
  Put4(r + planrec::kValue50Off, image, 4, 5, i);
  PutPercent(r + 714, image, 4, 6, i);
  PutPercent(r + 718, image, 4, 17, i);
  PutPercent(r + 730, image, 4, 13, i);
  // The same rate goes to 730 and to the common rate field, replacing the index rate that
  // InitPlanRecord put in both.
  PutPercent(r + planrec::kRate92Off, image, 4, 13, i);
  PutPercent(r + 722, image, 4, 15, i);
  le::put_f32(r + 726, static_cast<float>(SessionI16(image, 4, 3, i)));
  le::put_f64(r + planrec::kDouble114Off, static_cast<double>(SessionF32(image, 1, 7)));
  le::put_i16(r + planrec::kWord82Off, Inverted(SessionI16(image, 4, 4, i)));
}

void FillKind12Plan(std::uint8_t* r, const OldSessionImage& image, int i) {
  PutWorkText(r + planrec::kNameOff, planrec::kNameSize, SessionText(image, 5, 1, kKind12NameSize, i));
  le::put_i32(r + planrec::kEndDateOff,
              dblib::day_number(SessionI16(image, 5, 14, i), 1, SessionI16(image, 5, 3, i)));
  le::put_f32(r + planrec::kFloat38Off, static_cast<float>(SessionI16(image, 5, 4, i)));
  Put4(r + planrec::kValue50Off, image, 5, 6, i);
  PutPercent(r + planrec::kRate92Off, image, 5, 15, i);
  PutPercent(r + planrec::kKindAreaOff, image, 5, 11, i);
  le::put_i16(r + planrec::kWord82Off, Inverted(SessionI16(image, 5, 5, i)));
}

using FillPlan = void (*)(std::uint8_t*, const OldSessionImage&, int);

// One row per list: where its count is found, the most plans it can hold and how one is filled.
// Row order sets the numbering: if the next number is 3, two kind-9 plans get 3 and 4 and a
// following kind-8 plan gets 5.
struct PlanList {
  std::int16_t kind;
  int count_group;
  int count_id;
  int max;
  FillPlan fill;
};
constexpr PlanList kPlanLists[] = {
    {kPlanKind9, 3, 2, kMaxKind9Plans, FillKind9Plan},
    {kPlanKind8, 4, 1, kMaxKind8Plans, FillKind8Plan},
    {kPlanKind12, 5, 2, kMaxKind12Plans, FillKind12Plan},
};

}  // namespace

std::int16_t ConvertPlans(OldSessionImage& image, const SetupRecordStore& store) {
  const dblib::DayNumber today = dblib::today_day_number();
  const dblib::DayNumber birth =
      dblib::day_number(SessionI16(image, 8, 6, 0), SessionI16(image, 8, 6, 1), SessionI16(image, 8, 6, 2));

  // Changes the image itself, so this may run only once per image: a rate of 8 becomes 0.08, and a
  // second run would make it 0.0008.
  SetSessionF32(image, 1, 4, 0, PercentToFraction(SessionF32(image, 1, 4)));
  SetSessionF32(image, 1, 7, 0, PercentToFraction(SessionF32(image, 1, 7)));

  std::uint8_t* index = GetPlanIndex(store);
  if (!index) return kImportNoMemory;
  // The index keeps these two in per cent, so they are converted back. They must be in place
  // before the first LockPlanRecord, whose new record copies them.
  le::put_f32(index + planindex::kRatePercentOff, FractionToPercent(SessionF32(image, 1, 4)));
  le::put_f32(index + planindex::kGrowthPercentOff, FractionToPercent(SessionF32(image, 1, 7)));

  std::int16_t result = kImportDone;
  if (SessionI16(image, 2, 3) > 0) {
    if (std::uint8_t* r = LockPlanRecord(kPlanKind12, store)) {
      if (!ConvertRetirementPlan(r, image, store, today, birth)) result = kImportWriteFailed;
      UnlockPlanRecord();
      // Without this the first list plan would find the old record still there and skip its
      // initialisation.
      FreePlanRecord();
    } else {
      result = kImportNoMemory;
    }
  }

  for (const PlanList& list : kPlanLists) {
    // Also stops the lists when the retirement plan failed, or when an earlier list ended its
    // inner loop with an error.
    if (result != kImportDone) break;
    const int count = BoundedCount(image, list.count_group, list.count_id, list.max);
    for (int i = 0; i < count; ++i) {
      std::uint8_t* r = LockPlanRecord(list.kind, store);
      if (!r) {
        result = kImportNoMemory;
        break;
      }
      list.fill(r, image, i);
      UnlockPlanRecord();
      // AddToPlanIndex locks the same record again and writes what fill left in it, so the record
      // may be freed only afterwards.
      result = AddToPlanIndex(list.kind, store);
      FreePlanRecord();
      if (result != kImportDone) break;
    }
  }

  // The index is saved also after a failure: it lists the plans stored.
  UnlockPlanIndex();
  // The save runs whatever the result is, but its failure is reported only if nothing failed
  // earlier, so the first error is the one returned.
  if (!SavePlanIndex(store) && result == kImportDone) result = kImportWriteFailed;
  return result;
}

}  // namespace memberimport
