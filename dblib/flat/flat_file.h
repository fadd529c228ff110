// Flat class files: the list of (class, subtype) pairs kept in ".dat" files
// (layout in dblib/flat/flat_layout.h), the two open flat-file slots, reading
// records and index entries through the key cache (dblib/flat/flat_cache.h),
// and the search over the sorted record numbers of an index.
//
// Every header value, index entry and position-map entry is checked before
// it is used to seek, index or size anything: a file whose header does not
// fit its length is not opened, and an entry out of range makes the search
// answer "not found" after a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dblib/base/object_number.h"
#include "dblib/flat/flat_layout.h"
#include "dblib/schema/schema_entries.h"
#include "platform/dos/dos_file.h"

namespace dblib {

inline constexpr int kFlatSlots = 2;
inline constexpr int kMaxFlatClasses = 20;
inline constexpr std::uint8_t kFlatNoKey = 255;

struct FlatFileSlot {
  std::int16_t cls = -1;  // -1 when the slot is free
  std::int16_t subtype = 0;
  dos::Handle file = -1;
  std::int32_t current = -1;             // record number of the last record found, -1 none
  std::int16_t position = -1;            // key position of the last search (after a miss, the one below)
  std::uint8_t key_number = kFlatNoKey;  // index the position refers to
  std::uint32_t stamp = 0;
  std::int64_t file_length = 0;
  FlatFileHeader header;
  std::uint8_t key_buffer[flat::kMaxKeyLength] = {};
};

FlatFileSlot* flat_slots();

// The class-file table names flat slot k as -(k + 2), apart from the seven
// record-manager slots.
inline constexpr int flat_table_slot(int flat_slot) { return -(flat_slot + 2); }

// Where the object layer plugs in: a DMNext or DMPrev on a flat class starts
// from an object's stored record (or, without one, from the object's own
// key), and a closed slot drops the class-file table's entries for it. The
// defaults know no objects and drop nothing.
struct FlatSeams {
  std::function<std::int32_t(ObjectNumber)> object_position;  // -1: none
  std::function<bool(ObjectNumber, const IndexEntry& entry, std::uint16_t record_length, std::uint8_t* key)>
      object_key;
  std::function<void(int table_slot)> slot_closed;
};
FlatSeams& flat_seams();
// Closes both slots, empties the list and the cache (start-up, tests).
void reset_flat_files();

// The list of flat classes: 0 full, 1 already listed, 2 added.
int AddFlatClass(std::int16_t cls, std::int16_t subtype);
// 0 removed, 1 not listed; the slot of an open pair loses its cached pages.
int RemoveFlatClass(std::int16_t cls, std::int16_t subtype);
// List position + 1, or 0.
int IsFlatClass(std::int16_t cls, std::int16_t subtype);

// The ".dat" name of a class file name: a closing ".btr" (in any case)
// becomes ".dat"; a name without it is used as it is.
std::string flat_file_name(std::string_view class_file_name);

// Open slot + 1 (stamped as used), or 0.
int FlatFileSlotOf(std::int16_t cls, std::int16_t subtype);
// Slot + 1, or 0 (logged) when the file does not exist, cannot be opened,
// its header does not fit its length, or its free list or index blocks do
// not hold (an index entry naming a free slot, a position entry that does
// not point back). A file refused once is refused again without a log line
// until it comes into being or changes (its length or time), or until
// CloseFlatFiles. With both slots in use the less recently used one is
// closed first.
int OpenFlatFile(std::int16_t cls, std::int16_t subtype, std::string_view class_file_name);
// Slot + 1 or 0.
int CloseFlatFile(std::int16_t cls, std::int16_t subtype);
// 1 when a slot was open. Also forgets which files were refused.
int CloseFlatFiles();
// Closes one slot: its cached pages, the file, the class-file table entries.
void close_flat_slot(int slot);

// Reads the stored record (record length + 4 bytes) of a slot; 0, or -1
// for a record number outside the slots or a failed read.
int ReadFlatRecord(int slot, std::int32_t record, std::uint8_t* buffer);
// Entry i of index block `index`: a record number for i < active, else the
// key position of record i - active (-1 for a free slot). 0, or -1 when i
// or the value read is out of range.
int FlatIndexEntry(int slot, std::int32_t i, int index, std::int16_t* out);
// The key position of a record: 0, or -1 (out of range or a free slot).
int FlatPositionOf(int slot, std::int32_t record, int index, std::int16_t* out);
// The record number at a key position and its stored record; 0 or -1.
int FlatReadAt(int slot, std::int32_t position, int index, std::int32_t* record, std::uint8_t* buffer);
// The key at a key position into `key` (80 bytes, zero-padded). *read
// tells whether `buffer` now holds the record. 0 or -1.
int FlatKey(int slot, std::int32_t position, int index, std::int32_t* record, std::uint8_t* buffer,
            const IndexEntry& entry, std::uint8_t* key, int* key_length, bool* read);

// Searches index `index` (its place in the class record, which is the
// block's place in the file) of a slot. type: a search type of
// dblib/objects/search.h; key: the search key (types 5, 8 to 11, 990); position:
// the record number of type 23. Found: 0, the stored record copied into
// `buffer` (at most buffer_size bytes). Not found: 9, and `buffer` is left
// as it was. On equal keys it answers as the record manager does: equal and
// greater-or-equal give the first of the ties, greater the first key above
// them, less the last key below them, less-or-equal the last of the ties.
int FlatSearch(int slot, int type, ObjectNumber from, const IndexEntry& entry, int index,
               std::uint8_t* buffer, std::size_t buffer_size, const std::uint8_t* key, std::int32_t position);

}  // namespace dblib
