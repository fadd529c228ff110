#include "memberimport/convert/plan_records.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dblib/base/host_hooks.h"
#include "dblib/dates/date_arith.h"
#include "dblib/dates/day_number.h"
#include "dblib/member/keyed_text.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_guards.h"
#include "dblib/pool/currents.h"
#include "dblib/pool/general_alloc.h"
#include "memberimport/convert/work_text.h"
#include "memberimport/session/import_result.h"
#include "platform/dos/le_bytes.h"

namespace memberimport {
namespace {

// Key of a plan kind's default name in the keyed text file: (155, 4, kind).
constexpr std::int16_t kPlanNameK1 = 155;
constexpr std::int16_t kPlanNameK2 = 4;

struct IncomeSource {
  std::int16_t code;
  const char* name;
};
constexpr IncomeSource kIncomeSources[planrec::kEntryCount] = {
    {2, "Social Security-You"},    {1, "Defined Benefit-You"},    {1, "Other Plans-You"},
    {5, "Tax-Deferred Annuities"}, {3, "Social Security-Spouse"}, {1, "Defined Benefit-Spouse"},
    {1, "Other Plans-Spouse"},     {5, "Tax-Deferred Annuities"},
};

// Initial floats of a kind-8 plan from 714 to 758 (710, 730 and 738 come
// from the index).
struct KindFloat {
  int offset;
  float value;
};
constexpr KindFloat kKind8Floats[] = {{714, 0.2f},   {718, 0.06f},    {722, 0.09f}, {726, 30.0f},
                                      {734, 7.0f},   {742, 50000.0f}, {746, 0.28f}, {750, 0.33f},
                                      {754, 400.0f}, {758, 0.0f}};

// A sub-chunk of the "Currents" pool, made (kept zero) when it does not
// exist; `made` tells whether it is new. Null when the pool cannot give it.
std::uint8_t* LockWorkRecord(std::int32_t id, std::uint32_t size, bool* made) {
  *made = false;
  dblib::Chunk* pool = dblib::OpenCurrents();
  if (!pool) return nullptr;
  if (std::uint8_t* p = dblib::lock_chunk(pool, id)) return p;
  if (!dblib::alloc_chunk_units(pool, id, size)) return nullptr;
  std::uint8_t* p = dblib::lock_chunk(pool, id);
  if (!p) {
    dblib::free_chunk_unless_schema(pool, id);
    return nullptr;
  }
  std::memset(p, 0, size);
  *made = true;
  return p;
}

void UnlockWorkRecord(std::int32_t id) {
  if (dblib::Chunk* pool = dblib::currents_chunk()) dblib::unlock_chunk(pool, id);
}

void FreeWorkRecord(std::int32_t id) {
  dblib::Chunk* pool = dblib::currents_chunk();
  if (pool && dblib::fetch_chunk(pool, id)) dblib::free_chunk_unless_schema(pool, id);
}

// A double truncated into a 16-bit word, held to the word's range (spans
// of nonsense dates must not overflow the conversion).
std::int16_t TruncToI16(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<std::int16_t>(v);
}

}  // namespace

std::string PlanName(std::int32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%08ld", static_cast<long>(number));
  return text;
}

std::uint8_t* LockPlanRecord(std::int16_t kind, const SetupRecordStore& store) {
  bool made = false;
  std::uint8_t* r = LockWorkRecord(kPlanWorkId, planrec::kSize, &made);
  if (r && made) InitPlanRecord(r, kind, store);
  return r;
}

void UnlockPlanRecord() { UnlockWorkRecord(kPlanWorkId); }

void FreePlanRecord() { FreeWorkRecord(kPlanWorkId); }

void InitPlanEntry(std::uint8_t* entry) {
  const dblib::DayNumber today = dblib::today_day_number();
  std::memset(entry, 0, planentry::kSize);
  le::put_i32(entry + planentry::kDate38Off, today);
  le::put_i32(entry + planentry::kStartOff, today);
  le::put_i32(entry + planentry::kEndOff, today);
  le::put_i16(entry + planentry::kYearsOff, 1);
}

void SetIncomeSource(std::uint8_t* entry, int i) {
  if (i < 0 || i >= planrec::kEntryCount) return;
  le::put_i16(entry + planentry::kCodeOff, kIncomeSources[i].code);
  PutWorkText(entry + planentry::kNameOff, planentry::kNameSize, kIncomeSources[i].name);
}

void SetEntryYears(std::uint8_t* entry) {
  const double years = dblib::years_between(le::get_i32(entry + planentry::kStartOff),
                                            le::get_i32(entry + planentry::kEndOff));
  le::put_i16(entry + planentry::kYearsOff, TruncToI16(years + 1.0));
}

void InitPlanRecord(std::uint8_t* r, std::int16_t kind, const SetupRecordStore& store) {
  const dblib::DayNumber today = dblib::today_day_number();
  std::memset(r, 0, planrec::kSize);

  // Values taken from the index. Number 2 belongs to the retirement-income
  // plan: an index about to hand it out moves on to 3 first, so that a
  // converted plan never replaces that plan's stored parts.
  std::uint8_t rate_bytes[4] = {};
  float growth_percent = 0.0f;
  std::int16_t number = 0;
  if (std::uint8_t* index = GetPlanIndex(store)) {
    if (le::get_i16(index + planindex::kNextNumberOff) == kRetirementPlanNumber)
      le::put_i16(index + planindex::kNextNumberOff, kRetirementPlanNumber + 1);
    std::memcpy(rate_bytes, index + planindex::kRatePercentOff, 4);
    growth_percent = le::get_f32(index + planindex::kGrowthPercentOff);
    number = le::get_i16(index + planindex::kNextNumberOff);
    UnlockPlanIndex();
  }

  le::put_i16(r + planrec::kMarkOff, -1);
  le::put_i16(r + planrec::kKindOff, kind);
  le::put_i32(r + planrec::kEndDateOff, dblib::add_years(today, 5.0f));
  le::put_i32(r + planrec::kStartDateOff, today);
  le::put_f32(r + planrec::kFloat38Off, 1.0f);
  le::put_i16(r + planrec::kWord82Off, 1);
  le::put_i16(r + planrec::kWord84Off, 4);
  le::put_i32(r + planrec::kDate86Off, today);
  le::put_i16(r + planrec::kWord90Off, 1);
  std::memcpy(r + planrec::kRate92Off, rate_bytes, 4);
  le::put_i16(r + planrec::kWord96Off, 1);
  le::put_f32(r + planrec::kFloat100Off, 0.05f);
  le::put_i16(r + planrec::kNumberOff, number);
  le::put_f64(r + planrec::kDouble114Off, static_cast<double>(growth_percent));
  le::put_f64(r + planrec::kDouble122Off, 5.0);

  for (int j = 0; j < planrec::kEntryCount; ++j)
    InitPlanEntry(r + planrec::kEntriesOff + planentry::kSize * j);

  if (kind == kPlanKind8) {
    le::put_f32(r + planrec::kKindAreaOff, growth_percent);
    for (const KindFloat& f : kKind8Floats) le::put_f32(r + f.offset, f.value);
    std::memcpy(r + 730, rate_bytes, 4);
    std::memcpy(r + 738, rate_bytes, 4);
  }

  PutWorkText(r + planrec::kNameOff, planrec::kNameSize, dblib::StrCacheText(kPlanNameK1, kPlanNameK2, kind));
  le::put_f32(r + planrec::kYearFractionOff,
              static_cast<float>(dblib::year_fraction(le::get_i32(r + planrec::kEndDateOff))));
}

void ReadPlanRecord(const SetupRecordStore& store, std::uint8_t* record, std::int32_t number) {
  const std::string name = PlanName(number);
  for (const PlanRecordPart& p : kPlanRecordParts)
    if (!store.read(kPlanRecordKind, name, p.part, record + p.start, static_cast<std::uint16_t>(p.length)))
      dblib::ProcessError(1, "ReadPlanRecord", 1);
}

bool WritePlanRecord(const SetupRecordStore& store, const std::uint8_t* record, std::int32_t number) {
  const std::string name = PlanName(number);
  for (const PlanRecordPart& p : kPlanRecordParts) {
    if (!store.write(kPlanRecordKind, name, p.part, record + p.start, static_cast<std::uint16_t>(p.length))) {
      dblib::ProcessError(1, "WritePlanRecord", 1);
      dblib::DebugMessage("Plan %s part %d cannot be written\n", name.c_str(), p.part);
      return false;
    }
  }
  return true;
}

std::uint8_t* GetPlanIndex(const SetupRecordStore& store) {
  bool made = false;
  std::uint8_t* index = LockWorkRecord(kPlanIndexId, planindex::kSize, &made);
  // A member database without a stored index leaves it zero.
  if (index && made) store.read(kPlanIndexKind, "", kPlanIndexPart, index, planindex::kSize);
  return index;
}

void UnlockPlanIndex() { UnlockWorkRecord(kPlanIndexId); }

bool SavePlanIndex(const SetupRecordStore& store) {
  dblib::Chunk* pool = dblib::currents_chunk();
  dblib::ChunkLock index = pool ? dblib::ChunkLock(pool, kPlanIndexId) : dblib::ChunkLock();
  if (!index) return true;
  const bool written = store.write(kPlanIndexKind, "", kPlanIndexPart, index.get(), planindex::kSize) != 0;
  if (!written) {
    dblib::ProcessError(1, "SavePlanIndex", 1);
    dblib::DebugMessage("Plan index cannot be written\n");
  }
  index.reset();
  dblib::free_chunk_unless_schema(pool, kPlanIndexId);
  return written;
}

std::int16_t AddToPlanIndex(std::int16_t kind, const SetupRecordStore& store) {
  std::uint8_t* r = LockPlanRecord(kind, store);
  if (!r) return kImportNoMemory;
  // A plan that is not stored whole is not entered in the index.
  if (!WritePlanRecord(store, r, le::get_i16(r + planrec::kNumberOff))) {
    UnlockPlanRecord();
    return kImportWriteFailed;
  }
  std::uint8_t* index = GetPlanIndex(store);
  if (!index) {
    UnlockPlanRecord();
    return kImportNoMemory;
  }
  const std::int16_t count = le::get_i16(index + planindex::kCountOff);
  if (count >= 0 && count < planindex::kSlots) {
    le::put_i32(index + planindex::kNumbersOff + 4 * count, le::get_i16(r + planrec::kNumberOff));
    le::put_i16(index + planindex::kLastSlotOff, count);
  } else if (count >= planindex::kSlots) {
    // Kept in this order as the stored index expects: the flag at 46 is
    // written over the high word of the 32-bit field at 44.
    le::put_i32(index + planindex::kFirstNumberOff, le::get_i32(index + planindex::kNumbersOff));
    le::put_i16(index + planindex::kLastSlotOff, 0);
    le::put_i16(index + planindex::kFullFlagOff, 1);
    le::put_i16(index + planindex::kWord48Off, 0);
  }
  // A stored count below zero names no slot: the number is stored but
  // not entered, and the count goes on from there.
  le::put_i16(index + planindex::kCountOff, static_cast<std::int16_t>(count + 1));
  le::put_i16(index + planindex::kNextNumberOff,
              static_cast<std::int16_t>(le::get_i16(index + planindex::kNextNumberOff) + 1));
  UnlockPlanIndex();
  UnlockPlanRecord();
  return kImportDone;
}

}  // namespace memberimport
