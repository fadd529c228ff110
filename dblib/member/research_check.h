// Three small services of the member importer's build of the library: the
// research-database presence check, the search entries for the first
// record at or after a key (search type 9), and the "Currents" pool
// entries the importer calls.
//
// Research databases and their classes (a database is present only when
// every listed class has its data file):
//   "Mutual Fund"  asked for by 3070, 3090   needs the class and 3090
//   "Stock"        3080                       3080
//   "CDMM"         3100, 3105                 the class and 3100
//   "Newsletter"   3110, 3115                 the class and 3115
//   "Bond"         3130                       3130
// Each database is tested once per run (state 0 untested, 1 missing,
// 2 present); a missing one is reported once through the host's MsgBox.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "dblib/objects/object_table.h"
#include "dblib/objects/search.h"

namespace dblib {

// 1 when the class's files are present (for the default subtype of a
// research class: when its whole database is present), else 0.
int CheckResearchDatabase(std::int16_t cls, std::int16_t subtype);
// 1 for the classes whose searches run the check (3070, 3080, 3090, 3100,
// 3105, 3110, 3115, 3130).
bool IsResearchClass(std::int16_t cls);
// State of the database that a class belongs to (0, 1 or 2); -1 for a
// class of no research database.
int ResearchDatabaseState(std::int16_t cls);
// Every database back to "not yet tested" (a new run, tests).
void ResetResearchCheck();

// 1 when the class's data file is open or can be opened for reading
// (a flat class: its ".dat" file), else 0. rec: the class record.
int ClassFileExists(const std::uint8_t* rec, std::int16_t subtype);
// The same, taking and releasing the class record; 0 without one.
int ClassFileExistsOf(std::int16_t cls, std::int16_t subtype);
// Whether the file (a DOS path) can be opened for reading now.
bool file_opens(const std::string& name);

// Search type 9: a new object (or the given one) holding the first record
// at or after the key, or -1. The research check runs first for the
// research classes, so a search in a missing database finds nothing.
ObjectNumber DMMoreEqual(std::int16_t cls, std::int16_t index_id, std::initializer_list<KeyArg> keys);
ObjectNumber DMMoreEqualObj(ObjectNumber into, std::int16_t cls, std::int16_t index_id,
                            std::initializer_list<KeyArg> keys);
ObjectNumber DMMoreEqualSub(std::int16_t subtype, std::int16_t cls, std::int16_t index_id,
                            std::initializer_list<KeyArg> keys);
ObjectNumber DMMoreEqualSubObj(std::int16_t subtype, ObjectNumber into, std::int16_t cls,
                               std::int16_t index_id, std::initializer_list<KeyArg> keys);

// 1 when the "Currents" chunk exists (made now or before), else 0.
int OpenCurrentsEx();
// 1 when there was a chunk to close, else 0.
int CloseCurrentsEx();

}  // namespace dblib
