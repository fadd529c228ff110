/*
 * Answers whether a class's data files can be reached, and remembers the verdict for the research
 * databases. A check for a default subtype goes through a table of states: the first one looks for
 * the files and stores the result, and later ones read it until the table is reset. Other requests
 * go straight to the file test, which accepts a file that is already open or tries to open it. The
 * searches at or after a key share one helper that differs only in subtype and target object.
 */
#include "dblib/member/research_check.h"

#include <array>

#include "dblib/base/host_hooks.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/pool/currents.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

namespace {

constexpr int kMissing = 1;
constexpr int kPresent = 2;

struct ResearchDatabase {
  const char* name;
  std::array<std::int16_t, 2> asked;  // classes whose searches belong here (0: none)
  std::int16_t also_needed;           // the class whose file must exist besides the one asked for
};

constexpr ResearchDatabase kDatabases[] = {
    {"Mutual Fund", {3070, 3090}, 3090}, {"Stock", {3080, 0}, 3080}, {"CDMM", {3100, 3105}, 3100},
    {"Newsletter", {3110, 3115}, 3115},  {"Bond", {3130, 0}, 3130},
};
constexpr int kDatabaseCount = static_cast<int>(sizeof kDatabases / sizeof kDatabases[0]);

// Runs parallel to kDatabases by index. Starts at 0, so a database counts as untested until its
// first check.
std::array<int, kDatabaseCount> g_state{};

// The zero test keeps class 0 from matching the unused second slot of "Stock" or "Bond"; it gets
// -1 like an unknown class.
int database_of(std::int16_t cls) {
  for (int i = 0; i < kDatabaseCount; ++i)
    for (std::int16_t c : kDatabases[i].asked)
      if (c != 0 && c == cls) return i;
  return -1;
}

ObjectNumber more_equal(std::int16_t subtype, ObjectNumber into, std::int16_t cls, std::int16_t index_id,
                        std::initializer_list<KeyArg> keys) {
  // The search runs the research-database check (installed at start-up,
  // dblib/member/library_seams.h).
  return DMSearch(subtype, cls, index_id, kSearchGreaterOrEqual, -1, into, SearchArgs{keys, -1, nullptr});
}

}  // namespace

bool file_opens(const std::string& name) {
  dos::Handle h = -1;
  if (dos::open(name, dos::Access::Read, &h) != dos::kOk) return false;
  dos::close(h);
  return true;
}

bool IsResearchClass(std::int16_t cls) { return database_of(cls) >= 0; }

int ResearchDatabaseState(std::int16_t cls) {
  const int db = database_of(cls);
  return db < 0 ? -1 : g_state[static_cast<std::size_t>(db)];
}

void ResetResearchCheck() { g_state.fill(0); }

int CheckResearchDatabase(std::int16_t cls, std::int16_t subtype) {
  const int db = database_of(cls);
  // An explicit subtype bypasses the table: its file is tested on each call, and no notice is
  // shown.
  if (subtype != -1 || db < 0) return ClassFileExistsOf(cls, subtype);
  int& state = g_state[static_cast<std::size_t>(db)];
  if (state == 0) {
    const ResearchDatabase& d = kDatabases[db];
    // For 3070 both 3070 and 3090 are tested; for 3080 the needed class is the class itself, so
    // one test is enough.
    const bool present =
        ClassFileExistsOf(cls, -1) && (d.also_needed == cls || ClassFileExistsOf(d.also_needed, -1));
    // Stored before the notice, so a check made while the message is up is already answered from
    // the table.
    state = present ? kPresent : kMissing;
    if (!present)
      MsgBox(5, "* Notice *\nThe %s database\nhas been removed from the RESEARCH directory.", d.name);
  }
  return state == kPresent ? 1 : 0;
}

int ClassFileExists(const std::uint8_t* rec, std::int16_t subtype) {
  if (!rec) return 0;
  const std::int16_t cls = le::get_i16(rec + schema::kClsClassOff);
  // Resolved first, because both the flat-class test and the file name depend on the real subtype.
  const std::int16_t sub = subtype == -1 ? class_default_subtype(rec) : subtype;
  if (IsFlatClass(cls, sub)) {
    if (FlatFileSlotOf(cls, sub)) return 1;
    return file_opens(flat_file_name(BuildClassFileName(rec, sub))) ? 1 : 0;
  }
  const std::string name = ClassFileName(rec, sub);
  // Slot 0 is a valid slot, hence the comparison with >= 0.
  if (bt_find_file(name.c_str()) >= 0) return 1;
  return file_opens(name) ? 1 : 0;
}

int ClassFileExistsOf(std::int16_t cls, std::int16_t subtype) {
  // The record is given back even when the get found nothing.
  ClassHold held(cls);
  return held ? ClassFileExists(held.get(), subtype) : 0;
}

ObjectNumber DMMoreEqual(std::int16_t cls, std::int16_t index_id, std::initializer_list<KeyArg> keys) {
  return more_equal(-1, -1, cls, index_id, keys);
}

ObjectNumber DMMoreEqualObj(ObjectNumber into, std::int16_t cls, std::int16_t index_id,
                            std::initializer_list<KeyArg> keys) {
  return more_equal(-1, into, cls, index_id, keys);
}

ObjectNumber DMMoreEqualSub(std::int16_t subtype, std::int16_t cls, std::int16_t index_id,
                            std::initializer_list<KeyArg> keys) {
  return more_equal(subtype, -1, cls, index_id, keys);
}

ObjectNumber DMMoreEqualSubObj(std::int16_t subtype, ObjectNumber into, std::int16_t cls,
                               std::int16_t index_id, std::initializer_list<KeyArg> keys) {
  return more_equal(subtype, into, cls, index_id, keys);
}

int OpenCurrentsEx() { return OpenCurrents() != nullptr ? 1 : 0; }

int CloseCurrentsEx() {
  // Tested before closing, since afterwards nothing would tell whether a chunk had existed.
  if (!currents_chunk()) return 0;
  CloseCurrents();
  return 1;
}

}  // namespace dblib
