// Storage of one record-manager file in one SQLite database.
//
// Tables (any SQLite tool reads them):
//   recmgr_file(definition BLOB, next_sequence INTEGER)  one row: the file
//       definition as Create took it (file, key segments, collating
//       sequence) and
//       the counter that hands out record positions and duplicate order;
//   recmgr_autoinc(key_number, segment, highest)    the highest number each
//       autoincrement segment has held;
//   records(position INTEGER PRIMARY KEY, data BLOB, k0 BLOB, [s0 INTEGER], k1 ...)
//       kN is key N's sortable bytes (platform/recmgr/recmgr_key.h); sN, only for
//       keys that allow duplicates, keeps duplicates in the order in which
//       they were inserted (or updated to that value);
//   index keyN on records(kN) (unique) or records(kN, sN).
// The database's application id is 0x524D4752 ("RMGR"), user_version 1.
// Every operation is one transaction; the journal is a write-ahead log with
// normal synchronisation (a killed process loses nothing it was told was
// written; the file always opens). With grouped writes (store_set_grouping)
// a file's writes gather in one transaction until store_commit or the
// group's bound (kGroupWrites writes or kGroupMilliseconds); each write
// changes the records with one statement and the counters of
// recmgr_file and recmgr_autoinc only in memory (written into the
// transaction before it commits), so a failed write takes back only
// itself. A killed process loses the writes of the open transaction,
// nothing committed.
//
// A file that cannot be written (no write permission on it or on its
// directory, read-only media) opens for reading and never makes anything
// beside it: as an immutable database (no lock, no journal) when no
// write-ahead log is there; through the log and its index, read-only, when
// a writer keeps them; through a log without its index (a read-only
// directory) read into memory. Before each read it is opened again when
// the disk no longer matches its way of reading (a writer began a log, or
// changed a file read without locks), so that it sees committed records.
// A log that cannot be read leaves the file alone read, with a notice.
// Its writes answer kStatusAccessDenied.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/recmgr/recmgr_filedef.h"

namespace recmgr {

struct StoreFile;

struct StoreFileDeleter {
  void operator()(StoreFile* f) const;
};
using StoreFilePtr = std::unique_ptr<StoreFile, StoreFileDeleter>;

// One record as read from a file.
struct Row {
  std::uint32_t position = 0;
  std::string data;
  std::vector<std::int64_t> sequence;  // per key: duplicate order (0 for unique keys)
};

enum class Seek { Equal, Greater, GreaterOrEqual, Less, LessOrEqual, First, Last, After, Before };

// Journal settings (for measurements; the default is the write-ahead log).
enum class Journal { WalNormal, WalFull, RollbackNormal, RollbackFull };
void set_journal(Journal j);

// Grouped writes for every file from now on (off: each write its own
// transaction again; the caller commits first).
void store_set_grouping(bool on);
bool store_grouping();
inline constexpr int kGroupWrites = 10000;
inline constexpr int kGroupMilliseconds = 500;
// Commits the file's open group: 0, or the failure status (the group's
// writes are then lost; the failure is also kept for store_take_failure).
std::int16_t store_commit(StoreFile& f);
// When the file's open group reaches its time bound (none while no group
// is open).
std::optional<std::chrono::steady_clock::time_point> store_group_due(const StoreFile& f);
// The first commit failure since the last call (0 for none), forgotten.
std::int16_t store_take_failure();
// Held writes (store_set_hold): grouped like store_set_grouping, but no
// bound commits them; only store_commit does, and store_rollback takes
// them back. A file closed (destroyed) while it holds writes takes them
// back too: a held run that does not end by its commit leaves nothing.
void store_set_hold(bool on);
bool store_hold();
// Whether the file has writes in an open transaction.
bool store_pending(const StoreFile& f);
// Takes back the file's open transaction.
void store_rollback(StoreFile& f);
// Commits the held writes of several files as one: 0, or the failure
// status (then none of them is kept: those committed before the failure
// are taken back at the next open of any of them). Each file carries a mark ("-commit" beside it) naming
// them all while they commit; a file opened with such a mark beside it is
// taken back, with the others named, to what it held before (its
// write-ahead log held only that commit), so a process killed between two
// commits leaves every file as it was. A file whose log held other
// commits when its writes were first held (a reader kept them from the
// file) cannot be taken back; it commits last.
std::int16_t store_commit_held(const std::vector<StoreFile*>& files);
// For tests: called after each file's commit within store_commit_held of
// several files, with the number of files committed so far.
void store_set_held_commit_hook(std::function<void(int committed)> hook);

// Creates (replacing) the file; def holds the accepted definition bytes.
// fail_if_exists: answer kStatusFileExists instead of replacing.
std::int16_t store_create(const std::string& host_path, const std::uint8_t* def, std::size_t def_length,
                          bool fail_if_exists);
std::int16_t store_open(const std::string& host_path, StoreFilePtr* out);
const FileDef& store_def(const StoreFile& f);
// A file opened for reading only is opened again when it changed on the
// disk in a way its reading does not follow (a writer began a log beside
// it, or changed the file its reading keeps no lock on), or with force
// (after a read failed): 0 or the status of the new open.
std::int16_t store_refresh(StoreFile& f, bool force);
// What an open could not read (a log beside a read-only file that cannot
// be read), one notice at a time, oldest first; false when none is left.
bool store_take_notice(std::string* out);
bool store_read_only(const StoreFile& f);

// Finds a record by key: key_bytes are the sortable bytes (empty for First
// and Last); sequence is the duplicate order of the record to go on from
// (After and Before). Returns 0, kStatusEndOfFile when there is none, or an
// error status.
std::int16_t store_seek(StoreFile& f, int key, Seek how, const std::string& key_bytes, std::int64_t sequence,
                        Row* out);
// A walk by Get Next or Get Previous keeps its statement where it stands
// between calls, so that each step reads one row on. It is found anew
// (the statement reset and bound to the record to go on from) when the
// walk goes on from another record, on another key or the other way, after
// any write to the file by this process, and when it stands longer than
// kWalkMilliseconds (its read would otherwise keep other processes'
// commits from it).
struct WalkCursor;
inline constexpr int kWalkMilliseconds = 500;
WalkCursor* store_cursor_open(StoreFile& f);
void store_cursor_close(StoreFile& f, WalkCursor* c);
// The record after (forward) or before `from` in the order of the key:
// 0, kStatusEndOfFile, or an error status.
std::int16_t store_walk(StoreFile& f, WalkCursor& c, int key, bool forward, const Row& from, Row* out);
// Finds a record by its position: 0, kStatusInvalidRecordPosition or an error.
std::int16_t store_direct(StoreFile& f, std::uint32_t position, Row* out);

// Inserts a record (autoincrement segments holding 0 get their next number,
// written into *record). Returns 0, kStatusDuplicateKey, or an error.
std::int16_t store_insert(StoreFile& f, std::string* record, Row* out);
// Replaces the record at a position. Returns 0, kStatusInvalidPositioning
// when it is gone, kStatusDuplicateKey, kStatusKeyNotModifiable, or an error.
std::int16_t store_update(StoreFile& f, std::uint32_t position, const std::string& record, Row* out);
// Deletes the record at a position: 0, kStatusInvalidPositioning, or an error.
std::int16_t store_delete(StoreFile& f, std::uint32_t position);

}  // namespace recmgr
