// Field patch commands: the run of patches that follows an UPDATE_RECORD or
// UPD_KEY_OBJECT item of a delta file (deltas/core/delta_file.h), written into
// one object's record.
//
//   PatchCommand: a command byte, then its locator, at most one extra
//   operand (count, element index or n) and the value bytes. The command is
//   the group base plus the value type t: 0 char (width 1), 1 short (2),
//   2 long (4), 3 float (4, IEEE single), 4 double (8, IEEE double); groups
//   140 and 230 have base + 0 (width 1), + 1 (4), + 2 (8); 150, 190 and 240
//   have one member.
//
//   command  locator          extra              value bytes   effect
//   110-114  i16 attribute    -                  count x width set the field
//   120-124  i16 attribute    byte element index width         set one element
//   130-134  i16 attribute    -                  width         push at the front
//   140      i16 attribute    -                  count         set count bytes
//   141,142  i16 attribute    i16 n              n x 4, n x 8  push n elements
//   150      i16 screen set   -                  per field     set a screen set
//   160-164  i16 byte offset  -                  width         set one value
//   170-174  i16 byte offset  byte element index width         set offset + i x w
//   180-184  i16 byte offset  i16 element count  width         push into an array
//   190      i16 byte offset  i16 byte count     byte count    set bytes
//   200-204, 210-214, 220-224, 230-232, 240: as 110 ... 150 with a byte
//   attribute (or screen set) number
//
// "count" is the field's element count from its locator. An attribute
// number above 0 names an attribute of the object's class; 0 or below a
// locate record of the class. Offsets count from the start of the record
// (after the 4-byte instance prefix).
//
// A command that would write outside the record (an element index at or
// beyond the field's count, an offset and length past the record's end, an
// attribute the class lacks) has its value bytes read and dropped, with a
// log line: no byte outside the record is ever written.
#pragma once

#include <cstdint>

#include "dblib/objects/object_table.h"
#include "deltas/core/delta_file.h"

namespace deltas {

// Value width of a command; 0 for 150, 190, 240 and every byte that is no
// command.
int CommandValueWidth(int command);

// Byte offset (-1 when the class has no such attribute or locate record)
// and element count of an attribute, through the locator cache.
struct FieldLocator {
  std::int16_t offset = -1;
  std::int16_t count = 0;
};
FieldLocator LocateAttribute(std::int16_t cls, std::int16_t attribute);

// The locator cache: at most 1000 entries, sorted by class and attribute.
// SET_CLASS_INDEX empties it. When it is full, further locators are
// computed each time without being cached.
constexpr int kLocatorCacheSize = 1000;
void ClearLocatorCache();
int LocatorCacheCount();

// Moves the elements of a field of `count` elements of the command's width
// up by n places; the last n fall off; elements 0 .. n - 1 keep their old
// contents until they are overwritten.
void ShiftArrayElements(int command, std::uint8_t* field, int count, int n);

// Applies the commands that follow the stream's position to the object's
// record (locked by the caller; class_record is the class's locked
// ClassRecord). *changed := 1 when at least one command byte was read, else
// 0. When something came: the update's unchanged flag is cleared, the
// derived fields are computed and the record is written. The object is
// unlocked once in every case. false when the changed record was not
// stored (the write was refused).
bool ProcessNonRecordCommands(std::int16_t* changed, DeltaStream* stream, std::int16_t cls,
                              dblib::ObjectNumber object, std::uint8_t* record,
                              const std::uint8_t* class_record);

// Reads the commands of an item whose object is missing: locators resolved
// for the class, values read and dropped, nothing written. 1 when any
// command byte was read.
int SkipNonRecordCommands(DeltaStream* stream, std::int16_t cls);

}  // namespace deltas
