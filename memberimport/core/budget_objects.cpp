/*
 * Finds, makes, changes and deletes the member's budget records through one index over type, key
 * text, major and minor name. An object number got from a search or from DMNewObject has to be
 * released once; walk, change_budget_object and write_and_release take the number over and release
 * it on each path. Record bytes are touched only under an ObjectHold, and a successful hold ends
 * before the object is written or released. ResetBudget clears the records and leaves a zeroed
 * totals record for later changes.
 */
#include "memberimport/core/budget_objects.h"

#include <algorithm>
#include <cstring>

#include "dblib/member/class_files_ex.h"
#include "dblib/member/research_check.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "memberimport/core/mi_host.h"
#include "platform/dos/le_bytes.h"

namespace memberimport {

using dblib::KeyArg;
using dblib::ObjectNumber;

// Nine and 29 blanks, the full length of their fields. They are parts of the search key, so an
// empty string in their place makes a different key.
const char* const kBudgetKeyText = "         ";
const char* const kBlankName = "                             ";

namespace {

static_assert(budgetrec::kKeyTextSize == 9 + 1);
static_assert(budgetrec::kNameMax == 29);

// The lowest name a search starts a walk from. The records the importer
// writes never carry a name below 29 blanks, but a budget file may give an
// empty name; starting below every name lets the reset and the remainder
// sums see such records too, instead of leaving them behind.
constexpr const char* kLowestName = "";

// Clears the whole field first, so no old bytes stay behind the text, and keeps the last byte NUL:
// a 10-byte field takes 9 characters.
void put_text(std::uint8_t* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string get_text(const std::uint8_t* field, std::size_t size) {
  std::size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// Names are cut alike for storing and searching. A 35-character name is stored as its first 29,
// and an uncut key would miss it.
std::string cut(const std::string& s) { return s.substr(0, budgetrec::kNameMax); }

// The type and major name of a found object; false without its record.
bool read_type_and_major(ObjectNumber o, std::int16_t* type, std::string* major) {
  const dblib::ObjectHold held(o);
  if (!held) return false;
  *type = le::get_i16(held.get() + budgetrec::kTypeOff);
  *major = get_text(held.get() + budgetrec::kMajorOff, budgetrec::kNameSize);
  return true;
}

// A new object filled by `fill`: 0, or 5 when none can be made.
template <typename Fill>
std::int16_t new_budget_object(ObjectNumber* out, Fill fill) {
  // On failure *out is left alone and nothing needs releasing; on success the caller owns the
  // object, which is not yet written.
  ObjectNumber o = dblib::DMNewObject(kBudgetClass);
  if (o < 0) return 5;
  {
    const dblib::ObjectHold held(o);
    if (!held) {
      dblib::DMRelease(o);
      return 5;
    }
    fill(held.get());
  }
  *out = o;
  return 0;
}

// Writes and releases: 0 or 6.
std::int16_t write_and_release(ObjectNumber o) {
  const bool ok = WriteBudgetObject(o) == o;
  dblib::DMRelease(o);
  return ok ? 0 : 6;
}

// Walks the records from a key on while `same` holds for each, calling
// `each` with the object still unlocked; `each` may delete the object
// (the walk took the next one first). Stops at the first that differs,
// or when `each` answers false; false then.
template <typename Same, typename Each>
bool walk(ObjectNumber o, Same same, Each each) {
  // A search that found nothing gives a negative number, so the walk ends at once with true.
  while (o >= 0) {
    std::int16_t type = 0;
    std::string major;
    const bool readable = read_type_and_major(o, &type, &major);
    if (!readable || !same(type, major)) {
      dblib::DMRelease(o);
      return true;
    }
    ObjectNumber next = dblib::DMNext(o, kBudgetClass, kBudgetIndex);
    const bool done = each(o, type, major);
    dblib::DMRelease(o);
    if (!done) {
      // The next object was already taken, so a walk that stops early has to release it as well.
      if (next >= 0) dblib::DMRelease(next);
      return false;
    }
    o = next;
  }
  return true;
}

// Deletes a found record: false (noted in the log) when the deletion fails.
bool delete_record(ObjectNumber o, std::int16_t type, const std::string& major) {
  if (dblib::DMDeleteObject(o) == o) return true;
  ImportLogf("Budget record of type %d under \"%s\" cannot be deleted\n", type, major.c_str());
  return false;
}

}  // namespace

void FillBudgetRecord(std::uint8_t* rec, std::int16_t type, const std::string& major,
                      const std::string& minor) {
  le::put_i16(rec + budgetrec::kTypeOff, type);
  put_text(rec + budgetrec::kKeyTextOff, budgetrec::kKeyTextSize, kBudgetKeyText);
  le::put_i16(rec + budgetrec::kWord12Off, 0);
  put_text(rec + budgetrec::kMajorOff, budgetrec::kNameSize, major);
  put_text(rec + budgetrec::kMinorOff, budgetrec::kNameSize, minor);
  le::put_i16(rec + budgetrec::kWord74Off, 0);
}

// Value k is the 4 bytes at kValuesOff + 4k. A k out of range reads as 0 here and is ignored by
// SetBudgetValue.
float BudgetValue(const std::uint8_t* rec, int k) {
  if (k < 0 || k >= budgetrec::kValueCount) return 0.0f;
  return le::get_f32(rec + budgetrec::kValuesOff + 4 * static_cast<std::size_t>(k));
}

void SetBudgetValue(std::uint8_t* rec, int k, float value) {
  if (k < 0 || k >= budgetrec::kValueCount) return;
  le::put_f32(rec + budgetrec::kValuesOff + 4 * static_cast<std::size_t>(k), value);
}

BudgetCategory ReadBudgetRecord(const std::uint8_t* rec) {
  BudgetCategory c;
  c.type = le::get_i16(rec + budgetrec::kTypeOff);
  c.major = get_text(rec + budgetrec::kMajorOff, budgetrec::kNameSize);
  c.minor = get_text(rec + budgetrec::kMinorOff, budgetrec::kNameSize);
  for (int k = 0; k < budgetrec::kValueCount; ++k)
    c.values[static_cast<std::size_t>(k)] = BudgetValue(rec, k);
  return c;
}

// The minor type is one above its major type, 40 giving 41; 0 stands for a type without minors.
std::int16_t MinorBudgetType(std::int16_t type) {
  switch (type) {
    case 10:
    case 20:
    case 30:
    case 40:
    case 50:
    case 70: return static_cast<std::int16_t>(type + 1);
    default: return 0;
  }
}

ObjectNumber WriteBudgetObject(ObjectNumber object) { return dblib::DMWriteEx(object); }

// Takes the object over: it is released whether the change succeeds or not, and the caller must
// not use it again. The change runs under the hold, which ends before the write.
std::int16_t change_budget_object(ObjectNumber o, const std::function<void(std::uint8_t* rec)>& change) {
  {
    const dblib::ObjectHold held(o);
    if (!held) {
      dblib::DMRelease(o);
      return 6;
    }
    change(held.get());
  }
  return write_and_release(o);
}

std::int16_t MinorExists(std::int16_t minor_type, const std::string& major) {
  const std::string name = cut(major);
  // The search gives the first record at or above the key, which may belong to another major or
  // type. With no minors under Food it can land on Housing, so both fields are compared.
  ObjectNumber o = dblib::DMMoreEqual(kBudgetClass, kBudgetIndex,
                                      {minor_type, kBudgetKeyText, 0, name.c_str(), kLowestName, 0});
  if (o < 0) return 0;
  std::int16_t type = 0;
  std::string found;
  std::int16_t r = 0;
  if (read_type_and_major(o, &type, &found)) r = (type == minor_type && found == name) ? 1 : 0;
  dblib::DMRelease(o);
  return r;
}

bool DeleteMinors(std::int16_t minor_type, const std::string& major) {
  const std::string name = cut(major);
  return walk(
      dblib::DMMoreEqual(kBudgetClass, kBudgetIndex,
                         {minor_type, kBudgetKeyText, 0, name.c_str(), kLowestName, 0}),
      [&](std::int16_t t, const std::string& m) { return t == minor_type && m == name; }, delete_record);
}

bool DeleteBudgetType(std::int16_t major_type, std::int16_t minor_type) {
  return walk(
      dblib::DMMoreEqual(kBudgetClass, kBudgetIndex,
                         {major_type, kLowestName, 0, kLowestName, kLowestName, 0}),
      [&](std::int16_t t, const std::string&) { return t == major_type; },
      [&](ObjectNumber o, std::int16_t t, const std::string& major) {
        // Minors go before their major, and the major stays when one of them cannot be deleted.
        // Past the last major, the walk's next object may be a minor removed here; it ends the
        // walk either way, unreadable or of another type.
        if (MinorExists(minor_type, major) && !DeleteMinors(minor_type, major)) return false;
        return delete_record(o, t, major);
      });
}

std::int16_t WriteBudgetTotals(const BudgetTotalsValues& values) {
  ObjectNumber o = dblib::DMFind(kBudgetClass, kBudgetIndex,
                                 {kBudgetTotalsType, kBudgetKeyText, 0, kBlankName, kBlankName, 0});
  if (o < 0) {
    std::int16_t r = new_budget_object(
        &o, [](std::uint8_t* rec) { FillBudgetRecord(rec, kBudgetTotalsType, kBlankName, kBlankName); });
    if (r != 0) return r;
  }
  return change_budget_object(o, [&](std::uint8_t* rec) {
    for (int k = 0; k < budgetrec::kValueCount; ++k)
      SetBudgetValue(rec, k, values[static_cast<std::size_t>(k)]);
  });
}

bool DeleteBudgetRecords(std::int16_t type) {
  return walk(
      dblib::DMMoreEqual(kBudgetClass, kBudgetIndex, {type, kLowestName, 0, kLowestName, kLowestName, 0}),
      [&](std::int16_t t, const std::string&) { return t == type; }, delete_record);
}

// For type 40 this deletes each major with its type 41 minors, then the 41s still left. A failed
// deletion gives 6 before the totals are written; otherwise the totals all start at 0.
std::int16_t ResetBudget() {
  static constexpr std::int16_t kMajors[] = {10, 20, 30, 40, 50, 70};
  for (std::int16_t t : kMajors) {
    // Minor records whose major is missing go too, so that no amount
    // outlives the reset.
    if (!DeleteBudgetType(t, MinorBudgetType(t)) || !DeleteBudgetRecords(MinorBudgetType(t))) return 6;
  }
  return WriteBudgetTotals(BudgetTotalsValues{});
}

// Makes a new record without looking for one of the same names. Without a minor, the name is
// stored as blanks, so a later search must pass kBlankName, not an empty string.
std::int16_t StoreBudgetCategory(float amount, std::int16_t type, const std::string& major,
                                 const std::string& minor, bool with_minor) {
  ObjectNumber o = -1;
  std::int16_t r = new_budget_object(&o, [&](std::uint8_t* rec) {
    FillBudgetRecord(rec, type, cut(major), with_minor ? cut(minor) : std::string(kBlankName));
    SetBudgetValue(rec, 1, amount);
  });
  if (r != 0) return r;
  return write_and_release(o);
}

std::int16_t AddToBudgetCategory(std::int16_t type, const std::string& major, const std::string& minor,
                                 float amount) {
  // The cut strings are temporaries that live until DMFind returns, long enough for the c_str
  // pointers in the key.
  ObjectNumber o = dblib::DMFind(kBudgetClass, kBudgetIndex,
                                 {type, kBudgetKeyText, 0, cut(major).c_str(), cut(minor).c_str(), 0});
  if (o < 0) return StoreBudgetCategory(amount, type, major, minor, true);
  return change_budget_object(
      o, [&](std::uint8_t* rec) { SetBudgetValue(rec, 1, BudgetValue(rec, 1) + amount); });
}

bool FindBudgetCategory(std::int16_t type, const std::string& major, const std::string& minor,
                        BudgetCategory* out) {
  ObjectNumber o = dblib::DMFind(kBudgetClass, kBudgetIndex,
                                 {type, kBudgetKeyText, 0, cut(major).c_str(), cut(minor).c_str(), 0});
  if (o < 0) return false;
  bool found = false;
  {
    const dblib::ObjectHold held(o);
    if (held) *out = ReadBudgetRecord(held.get());
    found = static_cast<bool>(held);
  }
  dblib::DMRelease(o);
  return found;
}

}  // namespace memberimport
