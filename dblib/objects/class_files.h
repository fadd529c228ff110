// Class data files: their names, the seven-entry class-file table, opening
// (and creating) a class's file, locating an object's stored record, and
// writing and deleting it.
//
// A stored record is the object's instance prefix and record (record
// length + 4 bytes); a record-manager class file has that fixed length.
// Classes kept in flat files (dblib/flat/flat_file.h) share the table with the
// slots -2 (flat slot 0) and -3 (flat slot 1).
//
//   File definition a class file is created from (the layout of
//   platform/recmgr/recmgr_filedef.h, at most 24 key segments):
//     record length + 4, page size 2048, number of keys = the class's index
//     count, file flags 0x00C4 (pre-allocation, free-space threshold 30%),
//     16 pages to pre-allocate; key segments index after index: position
//     (offset + 5), length, flags, extended type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dblib/flat/flat_file.h"
#include "dblib/objects/object_table.h"
#include "platform/recmgr/recmgr_filedef.h"

namespace dblib {

namespace classspec {
// The values a class file's definition takes (the layout is recmgr's).
inline constexpr int kMaxSegments = 24;
inline constexpr std::size_t kMaxSpecSize = recmgr::file_def_size(kMaxSegments, false);
// The work area of "Cache" the definition is built in.
inline constexpr std::int32_t kWorkId = -26;
inline constexpr std::uint16_t kWorkSize = 666;
static_assert(recmgr::file_def_size(kMaxSegments, true) <= kWorkSize);

inline constexpr std::uint16_t kPageSize = 2048;
inline constexpr std::uint16_t kFileFlags = 0x00C4;
inline constexpr std::uint16_t kPrealloc = 16;
// The flags of a file of variable-length records (memberimport's classes).
inline constexpr std::uint16_t kVariableFileFlags = kFileFlags | recmgr::filedef::kFlagVariable;
}  // namespace classspec

struct ClassFileEntry {
  std::int16_t cls = 0;
  std::int16_t type = 0;
  std::int16_t subtype = 0;  // never -1 in the table
  std::int16_t slot = -1;
};
inline constexpr int kClassFileTableSize = 7;

// The table in order of entry (for tests and dumps).
const std::vector<ClassFileEntry>& class_file_table();
void clear_class_file_table();

// Class record fields used here (class record at its number word).
std::int16_t class_default_subtype(const std::uint8_t* rec);
// True for a class record read from the schema file (one made for a class
// the file lacks is zero-filled, without the schema's class word).
bool class_in_schema(const std::uint8_t* rec);

// The directory of the TypeRecord (type, subtype) followed directly by the
// class record's file name; ".btr" appended when the whole name holds no
// "." (kept as stored files are named: a dot in a directory counts too).
// Classes 9000 to 9050, and classes whose TypeRecord cannot be had, take
// no directory. Subtype -1 is the class's default subtype.
std::string BuildClassFileName(const std::uint8_t* rec, std::int16_t subtype);
// For a record-manager class whose file is open: the name it was opened
// under; else BuildClassFileName.
std::string ClassFileName(const std::uint8_t* rec, std::int16_t subtype);

// Slot of the class's file for the subtype (-1 = default), opening it when
// needed; -1 when it cannot be opened. Flat classes give -2 or -3.
int ClassFile(const std::uint8_t* rec, std::int16_t subtype);
// Opens the file, creating it only when the record manager reports that it
// does not exist; the slot or -1.
int OpenClassFile(const std::uint8_t* rec, std::int16_t subtype);
// Removes every table entry of the slot (a file was closed).
void DropClassFileEntries(int slot);
// Closes the files of the table except the last entry and the schema's own
// (class 9999) entries.
void CloseClassFiles();

// Fills the file definition of the class (def: kMaxSpecSize bytes);
// the bytes used, or 0 when the indexes need more than 24 segments. A
// nonzero fixed_part makes it a file of variable-length records whose fixed
// part is that long.
std::size_t fill_class_create_spec(const std::uint8_t* rec, std::uint8_t* def, std::uint16_t fixed_part = 0);

// What the two creates of a class file differ in: CreateClassFile here and
// memberimport's CreateClassFileEx (dblib/member/class_files_ex.h).
struct ClassFileCreate {
  const char* routine;                            // named with ProcessError 111
  std::uint16_t (*fixed_part)(std::int16_t cls);  // nullptr or 0: fixed-length records
  bool schema_classes_only;                       // a class the schema does not have gets no file (reported)
  bool quiet_forget;  // a class record nobody holds leaves without the log line and dumps
};
// Creates the class's file; 0 or the record-manager layer's failure value.
// Classes 9010 to 9060 are not created (0).
int create_class_file(std::int16_t subtype, std::int16_t cls, const ClassFileCreate& how);
int CreateClassFile(std::int16_t subtype, std::int16_t cls);
// The create OpenClassFile runs for a missing record-manager file in
// memberimport's profile, whose classes may have variable-length records
// (the library's extensions install theirs); nullptr gives CreateClassFile.
using ClassFileCreator = int (*)(std::int16_t subtype, std::int16_t cls);
void set_memberimport_class_file_creator(ClassFileCreator creator);
int CreateClassFileOf(std::int16_t cls);

// Positions the file on the object's record and returns its position, -1
// when none. Modes: 0 locate only when no position is stored, 1 locate, 2
// equal else nearest below, 3 equal else nearest above. A stored position
// the record manager no longer holds is passed over and the record located
// by its key instead. Located by its key, the object takes the record's
// position only when the key names that record alone (a unique index): the
// first of equal keys on an index with duplicates, like a nearest record,
// is another object's, so modes 0 and 1 then give -1 and modes 2 and 3 the
// position the walk goes on from, without storing it in the object.
std::int32_t FindObjectRecord(ObjectNumber object, std::int16_t index_id, int mode, std::int16_t cls,
                              const std::uint8_t* rec, int slot);

// The record-number attribute of a class: its id, its offset in the record
// and the bytes the library moves for it (4 when its length is 4, else 2).
struct RecordNumberField {
  std::int16_t id = 0;
  int offset = 0;
  int size = 0;
};

// What the two writes of an object differ in: DMWrite here and
// memberimport's DMWriteEx (dblib/member/class_files_ex.h).
struct ObjectWrite {
  const char* routine;       // named with ProcessError 105
  bool schema_classes_only;  // a class the schema does not have is not written
  // min(the instance's usable size, record length + 4) bytes are written, and
  // a file that refuses that length gets the full record; else the full record.
  bool instance_bytes;
  // After an insert: the number the record manager assigned (at `value`).
  void (*numbered)(ObjectNumber object, const RecordNumberField& field, const std::uint8_t* value);
};
// Stores the object's record: the stored record its key finds is updated,
// else a new one is inserted with its record-number attribute set to 0
// first. The number or -1.
ObjectNumber write_object(ObjectNumber object, const ObjectWrite& how);
ObjectNumber DMWrite(ObjectNumber object);
// Deletes the object's stored record; the number or -1. The object stays.
ObjectNumber DMDelete(std::int16_t subtype, ObjectNumber object);
ObjectNumber DMDeleteObject(ObjectNumber object);

}  // namespace dblib
