// The member's financial plans as the current version keeps them: a
// PlanRecord of 1902 bytes per plan, stored as four configuration records
// of class 5150 (kind 1813) named "%08ld" of its plan number, and a
// PlanIndex of 72 bytes (kind 1830, empty name, part 1) that lists the plan
// numbers. The records are built in the "Currents" pool: the plan work
// record is sub-chunk 8013, the index sub-chunk 8030.
//
//   PlanRecord (bytes not listed stay zero; i16/i32 little-endian, floats
//   IEEE single, doubles IEEE double, dates day numbers)
//       0 i16 -1            2 i16 plan kind (8, 9 or 12)
//       4 text 22 plan name (at most 21 characters)
//      26 i32 date          30 i32 date        34 i16      36 i16
//      38 float, then 42..78 ten floats
//      82 i16  84 i16  86 i32 date  90 i16  92 4 bytes  96 i16  98 i16
//     100 float  108 float  112 i16 plan number  114 double
//     122, 130, 138, 146 doubles   154 i16
//     158 eight PlanEntry records of 66 bytes
//     686 twelve i16
//     710..1291 by kind (kind 12: the retirement-income plan's date at
//               714, i16 at 718, 4 bytes at 730 and 738, eight PlanEntry
//               records at 758 and their count, an i16 at 1286)
//    1292, 1492, 1692 three arrays of 50 floats
//    1892 i16  1894 float year fraction of the date at 26  1898 float
//
//   PlanEntry (66 bytes): 0 i16 source code, 2 text 35 source name
//     (at most 34 characters), 38/42/46 i32 dates, 50 i16 years,
//     52/56/60 floats, 64 i16.
//
//   PlanIndex (72 bytes): 2 + 4k (k < 10) i32 plan numbers, 42 i16 count
//     of plans added, 44 i32 first number once ten are held, 46 i16 and
//     48 i16 flags set then (the one at 46 lies over the high word of the
//     field at 44, as the stored index has it), 50 i16 slot of the last
//     number added, 54 i16 next plan number, 62 float and 66 float set by
//     the conversion.
#pragma once

#include <cstdint>
#include <string>

#include "memberimport/convert/setup_store.h"

namespace memberimport {

namespace planrec {
constexpr int kSize = 1902;
constexpr int kMarkOff = 0;
constexpr int kKindOff = 2;
constexpr int kNameOff = 4;
constexpr int kNameSize = 22;
constexpr int kEndDateOff = 26;
constexpr int kStartDateOff = 30;
constexpr int kWord34Off = 34;
constexpr int kWord36Off = 36;
constexpr int kFloat38Off = 38;
constexpr int kWord82Off = 82;
constexpr int kWord84Off = 84;
constexpr int kDate86Off = 86;
constexpr int kWord90Off = 90;
constexpr int kRate92Off = 92;
constexpr int kWord96Off = 96;
constexpr int kFloat100Off = 100;
constexpr int kFloat108Off = 108;
constexpr int kNumberOff = 112;
constexpr int kDouble114Off = 114;
constexpr int kDouble122Off = 122;
constexpr int kValue50Off = 50;
constexpr int kEntriesOff = 158;
constexpr int kEntryCount = 8;
constexpr int kKindAreaOff = 710;
// Retirement-income plan (kind 12) fields of the kind area.
constexpr int kBirthDateOff = 714;
constexpr int kWord718Off = 718;
constexpr int kField730Off = 730;
constexpr int kField738Off = 738;
constexpr int kIncomeEntriesOff = 758;
constexpr int kIncomeCountOff = 1286;
constexpr int kArraysOff = 1292;
constexpr int kYearFractionOff = 1894;
static_assert(kEntriesOff + 66 * kEntryCount == 686);
static_assert(kIncomeEntriesOff + 66 * kEntryCount == kIncomeCountOff);
static_assert(kYearFractionOff + 8 == kSize);
}  // namespace planrec

namespace planentry {
constexpr int kSize = 66;
constexpr int kCodeOff = 0;
constexpr int kNameOff = 2;
constexpr int kNameSize = 35;  // at most 34 characters; byte 37 stays zero
constexpr int kDate38Off = 38;
constexpr int kStartOff = 42;
constexpr int kEndOff = 46;
constexpr int kYearsOff = 50;
constexpr int kAmountOff = 52;
constexpr int kFloat56Off = 56;
constexpr int kRateOff = 60;
constexpr int kWord64Off = 64;
static_assert(kWord64Off + 2 == kSize);
}  // namespace planentry

namespace planindex {
constexpr int kSize = 72;
constexpr int kNumbersOff = 2;
constexpr int kSlots = 10;
constexpr int kCountOff = 42;
constexpr int kFirstNumberOff = 44;
constexpr int kFullFlagOff = 46;
constexpr int kWord48Off = 48;
constexpr int kLastSlotOff = 50;
constexpr int kNextNumberOff = 54;
constexpr int kRatePercentOff = 62;
constexpr int kGrowthPercentOff = 66;
static_assert(kNumbersOff + 4 * kSlots == kCountOff);
static_assert(kGrowthPercentOff + 4 <= kSize);
}  // namespace planindex

constexpr std::int16_t kPlanRecordKind = 1813;
constexpr std::int16_t kPlanIndexKind = 1830;
constexpr std::int16_t kPlanIndexPart = 1;
constexpr std::int32_t kPlanWorkId = 8013;
constexpr std::int32_t kPlanIndexId = 8030;
// The retirement-income plan's number; the index never hands it out.
constexpr std::int32_t kRetirementPlanNumber = 2;

// Plan kinds.
constexpr std::int16_t kPlanKind8 = 8;
constexpr std::int16_t kPlanKind9 = 9;
constexpr std::int16_t kPlanKind12 = 12;

// The four parts of a stored PlanRecord.
struct PlanRecordPart {
  std::int16_t part;
  int start;
  int length;
};
constexpr PlanRecordPart kPlanRecordParts[] = {{0, 0, 158}, {1, 158, 552}, {2, 710, 582}, {3, 1292, 610}};

// "%08ld" of the number.
std::string PlanName(std::int32_t number);

// The plan work record (sub-chunk 8013), locked: made, locked and set up
// with InitPlanRecord when it does not exist; an existing one as it is.
// Null when the pool cannot give it.
std::uint8_t* LockPlanRecord(std::int16_t kind, const SetupRecordStore& store);
void UnlockPlanRecord();
void FreePlanRecord();

// Clears the record and gives it the initial values of a new plan of the
// kind (the plan number and two index values come from the index).
void InitPlanRecord(std::uint8_t* record, std::int16_t kind, const SetupRecordStore& store);
void InitPlanEntry(std::uint8_t* entry);
// Code and name of income source i (0 to 7); any other i changes nothing.
void SetIncomeSource(std::uint8_t* entry, int i);
// The i16 at 50 := trunc(years_between(date at 42, date at 46) + 1.0).
void SetEntryYears(std::uint8_t* entry);

// The four parts under PlanName(number); a part not found (read) or not
// written reports ProcessError(1, routine, 1). A read leaves the bytes of
// a missing part as they were. A write stops at the first part that
// fails (noted in the log too) and answers false.
void ReadPlanRecord(const SetupRecordStore& store, std::uint8_t* record, std::int32_t number);
bool WritePlanRecord(const SetupRecordStore& store, const std::uint8_t* record, std::int32_t number);

// The index (sub-chunk 8030), locked: made zero and filled from the stored
// index when it does not exist. Null when the pool cannot give it.
std::uint8_t* GetPlanIndex(const SetupRecordStore& store);
void UnlockPlanIndex();
// Writes the index when it exists, unlocks it and frees it; false when
// the write failed (ProcessError(1, SavePlanIndex, 1), noted in the log).
bool SavePlanIndex(const SetupRecordStore& store);
// Stores the plan work record under its plan number and enters the number
// in the index (the first ten numbers are held; later ones only counted):
// 0; 7 when the pool cannot give the records; 6 when the record cannot be
// written (its number is then not entered).
std::int16_t AddToPlanIndex(std::int16_t kind, const SetupRecordStore& store);

}  // namespace memberimport
