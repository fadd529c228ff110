// The object table: object numbers mapped to class, record position, state
// flags and subtype, kept in pages of the nested pool "SchemaCache:100"
// (sub-chunk id = number / entries per page).
//
//   ObjectTableEntry (10 bytes)
//     0  2  class      signed
//     2  4  position   record-manager position or flat record number;
//                      meaningful only with flag 0x08
//     6  2  flags      0x10 free, 0x08 position valid, 0x04 new
//     8  2  subtype    file set; -1 = the class's default subtype
//
// A page holds 40 entries (400 bytes); memberimport's build holds 32 per
// page (320 bytes) and keeps the page used last locked in a one-page cache.
// Every routine that reads or writes an entry locks the number's page and
// unlocks it again before it returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dblib/base/object_number.h"

namespace dblib {

namespace objtab {
constexpr std::size_t kClassOff = 0;
constexpr std::size_t kPositionOff = 2;
constexpr std::size_t kFlagsOff = 6;
constexpr std::size_t kSubtypeOff = 8;
constexpr std::size_t kEntrySize = 10;
static_assert(kSubtypeOff + 2 == kEntrySize);
// Entries per page: the profile's (dblib/base/profile.h), 40 or 32.

constexpr std::uint16_t kFlagFree = 0x10;
constexpr std::uint16_t kFlagPositioned = 0x08;
constexpr std::uint16_t kFlagNew = 0x04;
}  // namespace objtab

struct ObjectTableEntry {
  std::int16_t cls = 0;
  std::int32_t position = 0;
  std::uint16_t flags = objtab::kFlagFree;
  std::int16_t subtype = -1;
};

// Entries per page of the running profile (40, or 32 for memberimport).
int object_page_entries();

// One more than the highest number ever handed out in this run (0 at
// start; it never decreases while the object-table pool lives).
ObjectNumber object_count();

// The number's page, locked (created with every entry free when missing);
// nullptr for -1, before start-up or without memory.
std::uint8_t* GetObjectPage(ObjectNumber number);
void UnlockObjectPage(ObjectNumber number);
void FreeObjectPage(ObjectNumber number);

// The entry of a number; false when it has no page (or the number is -1).
bool ReadObjectEntry(ObjectNumber number, ObjectTableEntry* out);

// Class from the entry (also of a free entry); -1 for -1 or no page.
std::int16_t DMObjectClass(ObjectNumber number);
// Stores the position: flag 0x08 set, 0x04 cleared.
void SetObjectPosition(ObjectNumber number, std::int32_t position);
// The position, or -1 when the entry is free or new or has no page.
std::int32_t GetObjectPosition(ObjectNumber number);
void SetObjectSubtype(ObjectNumber number, std::int16_t subtype);
// The subtype, -1 when there is no page.
std::int16_t GetObjectSubtype(ObjectNumber number);
// Writes class, position and subtype into an entry, leaving its flags (a
// search into a given object).
void SetObjectFound(ObjectNumber number, std::int16_t cls, std::int16_t subtype, std::int32_t position);

// Logs "*** Page %d ***" and one line per entry that is not free.
void DumpObjectPage(int page);

// Takes a number: the first free entry below the object count, else the
// count (which grows by 1); its entry gets the class, flags "new" and the
// subtype. -1 when the page cannot be had. No instance is made.
ObjectNumber DMReserveObject(std::int16_t cls, std::int16_t subtype);

// Marks the entry free (its page freed when all of it is free and it is not
// the page of the object count). The instance is the caller's business
// (DMRelease in dblib/objects/object_instance.h frees both).
void release_object_entry(ObjectNumber number);

// Puts the object layer's hooks into the layers below in place: the pools'
// "Cache" dump asks the table for class and subtype, a closed file drops its
// class-file table entries, flat searches find their from object, and the
// schema reaches the class and flat files. Part of the library's start-up
// (dblib/member/library_seams.h); a fixture of this layer calls it alone.
void install_object_seams();

// Back to the start: the object count, the class-file table, the flat
// files, the flat-class list and the flat cache (for a host that starts
// over, and for tests).
void reset_object_layer();
// The object count and the page cache alone.
void reset_object_table();

}  // namespace dblib
