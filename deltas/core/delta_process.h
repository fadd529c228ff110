// The delta-file processor: Process applies one delta file
// (deltas/core/delta_file.h) to the research databases item by item, through the
// object database library and the class set-up of deltas/core/flat_seam.h, shows
// its progress in a message box and logs a begin line, an end line and the
// totals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dblib/objects/object_table.h"
#include "deltas/core/delta_file.h"

namespace deltas {

// Program-wide counters: never reset between delta files of one run.
struct DeltaTotals {
  std::int32_t added = 0;
  std::int32_t deleted = 0;
  std::int32_t updates = 0;  // shown and logged as updates - skipped
  std::int32_t skipped = 0;
};

struct DeltaRunState {
  DeltaTotals totals;
  // Updates that found their object; every 50th refreshes the progress box.
  std::int16_t update_progress = 0;
  // Set by each 'g' item, cleared when its patch run read any command.
  std::int16_t unchanged = 0;
  // Progress displays off (option -quiet).
  std::int16_t quiet = 0;
};
DeltaRunState& delta_run_state();
// Back to the start values (a new run, tests).
void reset_delta_run_state();

// The progress box text: action, record description and the four totals.
inline constexpr const char* kProgressFormat =
    "** Processing Database Update **\n(%15s)\n%-60s\n\n Added  Deleted  Modified  Skipped\n%6ld   %6ld    "
    "%6ld   %6ld";

// Applies the file: 0; -1 (kDeltaNotApplied) when it cannot be opened, or
// when it was applied only in part: a new record, a change or a delete
// that was refused (a full flat class, a key a unique index holds, a file
// that cannot be written; the totals count only what was stored), the
// rest of the file skipped after a NEW_RECORD of unknown length, or its
// record-manager writes not committed (the totals then leave out what the
// file counted of them). Else the nonzero result of
// SetClassIndex or RebuildFlatFile, returned at once (the program then
// shuts down). The delta file is closed and the work area freed on every
// path.
constexpr int kDeltaNotApplied = -1;
int Process(std::string_view file_name);

// The delta work area: sub-chunk 410 of the "Currents" pool, created
// zero-filled when absent, locked while Process runs.
//   0  4  the open delta file's DOS handle (-1 none)
//   4  1  the last item byte read
//   5  64 the key of the last 'j' or 'k' item
namespace workarea {
constexpr std::size_t kHandleOff = 0;
constexpr std::size_t kLastItemOff = 4;
constexpr std::size_t kKeyOff = 5;
constexpr std::size_t kSize = kKeyOff + kDeltaKeySize;
static_assert(kSize == 69);
}  // namespace workarea
std::uint8_t* LockDeltaWorkArea();
void FreeDeltaWorkArea();

// A progress box call (type 1 open, 2 repaint) with the action, the
// description and the run's totals; the flat update's progress goes here.
void ProgressBox(int type, const char* action, const std::string& description);

// Refreshes the progress box (type 2) with the action, the record's
// description and the totals; nothing with QuietMode. record may be null
// (no object): the description is then empty.
void ProcMsg(const char* action, std::int16_t cls, const std::uint8_t* record);
// The description of a record of the class, at most 60 characters.
std::string RecordDescription(std::int16_t cls, const std::uint8_t* record, std::size_t record_length);

// Name of a CD and money-market type 'A' to 'Q', cut to 21 characters;
// "?" for another letter.
std::string CdTypeName(int letter);

// Derived fields of classes 3070 and 3080 (deltas/stats/derived_stats.h); other
// classes are left alone.
void ComputeDerivedFields(std::int16_t cls, dblib::ObjectNumber object, std::uint8_t* record,
                          std::size_t record_length);

}  // namespace deltas
