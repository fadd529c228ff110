// deltas' update of the classes kept in flat ".dat" files, and the
// selection of a class by a delta file's SET_CLASS_INDEX item.
//
// A flat class is never changed in place. When a delta file selects it,
// its record area is copied into the work file "deltas.zzz" (current
// directory); new, changed and deleted records go there; when the class's
// items end, RebuildFlatFile compacts the records, sorts the record numbers
// of every index by key (deltas/flat/index_sort.h), writes "deltas.xxx" in
// the class's directory, checks it with the library's layout checker and
// only then puts it in place of the class's ".dat". A rebuild that fails
// leaves the class's ".dat" as it was.
//
// Record-manager classes pass straight through to the library (DMWrite,
// DMDeleteObject).
//
// The delta processor calls, per delta file:
//   'd' item:       RebuildFlatFile(current class) first when a class is
//                   selected, then SetClassIndex(...)
//   'e', 'g', 'k':  WriteObjectRecord(object) for each record written
//   'g' unchanged:  KeepFlatRecord(object)
//   'f', 'j':       DeleteObjectRecord(object)
//   end of file:    RebuildFlatFile(current class), then EndClassSelection()
// and returns a nonzero result of SetClassIndex or RebuildFlatFile at once
// (main then runs Shutdown and exits with it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dblib/objects/object_table.h"
#include "platform/dos/dos_file.h"

namespace deltas {

// Record slots a flat class can hold (the work arrays hold this many
// 16-bit entries).
constexpr int kMaxFlatRecords = 7168;
// Records per run of the merge sort when VKRIP is not set.
constexpr int kDefaultRecordsPerRun = 128;

inline constexpr const char* kFlatWorkFile = "deltas.zzz";
inline constexpr const char* kFlatNewFile = "deltas.xxx";

// Results of SetClassIndex and RebuildFlatFile (0: done).
enum FlatUpdateResult : int {
  kFlatOk = 0,
  kFlatSortMemory = -1,      // the merge sort could not get its buffers
  kFlatBuffers = -2,         // the work buffers were not obtained (the box was shown)
  kFlatNewFileFailed = -2,   // deltas.xxx could not be created, written or checked
  kFlatWorkFileFailed = -3,  // deltas.zzz could not be created
  kFlatCopyFailed = -4,      // the class could not be copied into deltas.zzz
};

// What the flat update asks of its host (main sets these at start-up).
struct FlatUpdateHooks {
  // True while progress displays are off (QuietMode).
  std::function<bool()> quiet;
  // Refreshes the delta run's progress box (box type 2 of its progress
  // format, with the run's totals) with an action and a description.
  std::function<void(const char* action, const std::string& description)> progress;
  // Shows that the work buffers could not be had (failure code, bytes
  // asked for); unset: the buffer box of type 5 through MsgBoxColor.
  std::function<void(int code, std::uint32_t bytes)> buffer_failure;
};
FlatUpdateHooks& flat_update_hooks();

// The SET_CLASS_INDEX handler: reads class, index id and mode (three
// little-endian i16) from the delta file at its current position and
// selects the class (SelectClassIndex). The three values come back
// through the out parameters (the index id with -1 replaced by the id of
// the class's first index). 0, -2, -3 or -4. A delta file that ends inside
// the item selects no class (class -1) and gives 0.
int SetClassIndex(dos::Handle delta, std::int16_t* cls, std::int16_t* index_id, std::int16_t* mode);
// The same with the three values already read.
int SelectClassIndex(std::int16_t cls, std::int16_t index_id, std::int16_t mode, std::int16_t* index_id_out);

// Stores an object's record: record-manager classes through DMWrite (its
// result: the object number or -1); the selected flat class into
// deltas.zzz (the object number, or -1 when it could not be written).
dblib::ObjectNumber WriteObjectRecord(dblib::ObjectNumber object);
// Deletes an object's record: record-manager classes through
// DMDeleteObject; in the selected flat class its slot joins the free list.
// The object number, or -1 (also for a record already deleted).
dblib::ObjectNumber DeleteObjectRecord(dblib::ObjectNumber object);
// A flat record that stays as it is ('g' without commands): its record
// number joins the keep list. Nothing for record-manager classes.
void KeepFlatRecord(dblib::ObjectNumber object);
// The object's record is one of the selected flat class that this run
// deleted (its ".dat" holds it until the rebuild).
bool FlatRecordDeleted(dblib::ObjectNumber object);

// Rebuilds the selected flat class into its ".dat" (once; later calls and
// calls for a class that is not flat give 0). 0, -1 or -2.
int RebuildFlatFile(std::int16_t cls);
// Gives back what the selection holds: the type record, index entry and
// class record SetClassIndex locked, and the work buffers of a flat class.
// The end of a delta file calls it (instead of unlocking them itself), so
// that the next SetClassIndex does not unlock them a second time.
void EndClassSelection();

// 1 while the selected class is flat.
bool FlatClassSelected();

// The work arrays and buffers of a flat update: 0, or the code of the step
// that failed (1 to 4, 6, 7; the buffer box has then been shown and
// everything obtained given back). records_per_run is VKRIP's value (not
// used here, as the stored program has it).
int AllocateUnDeltaBuffers(int n, int records_per_run);
void FreeUnDeltaBuffers();
// The first user zeroes the program-wide flat-update state; every call
// adds a user.
void InitUnDeltaState();

// Turns the progress character at text row 3, column 40 of the box every
// so many calls of a kind (0 compare, 1 fetch key, 2, 3 copy record).
void Spinner(int kind);

// Back to the start (for tests): closes the work files, frees the buffers,
// forgets the selection without touching the schema cache.
void reset_flat_update();

}  // namespace deltas
