// memberimport's fuller class-file routines: the data files of four classes
// are created as files of variable-length records, and objects are written
// with at most the bytes their instance holds.
//
//   Create definition differences (the rest as in dblib/objects/class_files.h):
//     class        record length (fixed part)   file flags
//     5100, 5150   48                           0x00C5
//     4800         88                           0x00C5
//     5500         94                           0x00C5
//     others       class record length + 4      0x00C4
//   Flag bit 0 makes the file one of variable-length records: a record
//   holds at least the fixed part and may be longer; every key segment of
//   these classes lies within the fixed part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dblib/objects/object_table.h"
#include "platform/recmgr/recmgr_filedef.h"

namespace dblib {

namespace classspec_ex {
// The 4-byte instance prefix and the 44-byte configuration-record header.
constexpr std::uint16_t kConfigFixedPart = 48;
constexpr std::uint16_t kClass4800FixedPart = 88;
constexpr std::uint16_t kClass5500FixedPart = 94;
}  // namespace classspec_ex

// The fixed part of a variable-length class file, or 0 when the class's
// file is one of fixed-length records.
std::uint16_t variable_fixed_part(std::int16_t cls);

// Fills the create definition of the class (def: classspec::kMaxSpecSize
// bytes) with the record length and file flags of the table above; the
// bytes used, or 0 when the indexes need more than 24 segments.
std::size_t fill_class_create_spec_ex(const std::uint8_t* rec, std::uint8_t* def);

// Creates the class's data file; 0 or the record-manager layer's failure
// value (reported with ProcessError 111, also for a class the schema does
// not have). Classes 9010 to 9060 are not created (0). A class record nobody holds any more is forgotten quietly.
int CreateClassFileEx(std::int16_t subtype, std::int16_t cls);

// The slot of the class's file for the subtype (-1 = default), as
// ClassFile gives it; in memberimport's profile a record-manager file that
// does not exist is first created with CreateClassFileEx (reported with
// ProcessError 100, and 101 when the create fails). Only "file not found"
// creates a file. -1 for a class the schema does not have.
int ClassFileEx(const std::uint8_t* rec, std::int16_t subtype);

// Stores the object's record: the stored record its key finds is updated,
// else a new one is inserted, with min(the instance's usable size, record
// length + 4) bytes; a file that refuses that length (status 22) gets the
// full record, the missing bytes as zeros. A new record's record-number
// attribute is set to 0 before the insert and takes the number the record
// manager assigned after it. The object number, or -1 (reported with
// ProcessError 105 when the file cannot be had or refuses the record).
ObjectNumber DMWriteEx(ObjectNumber object);

}  // namespace dblib
