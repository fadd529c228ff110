// Fields of a table's current record: descriptors, typed values, scatter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbase/table/packed_date.h"
#include "dbase/table/table.h"

namespace dbase {

// Value types of DbFieldValue (and of the expression engine's values).
enum : std::int16_t {
  kDbNone = 0,
  kDbNumeric = 1,
  kDbDate = 4,
  kDbLogical = 8,
  kDbCharacter = 16,
  kDbMemo = 32,
};

// One field's descriptor, decoded from the header image.
struct DbField {
  char name[12] = {};        // NUL-terminated (the file holds 11 bytes)
  char type = 0;             // C, D, L, M, N or another byte
  std::uint16_t offset = 0;  // of the data after the deletion flag
  std::uint8_t length = 0;
  std::uint8_t decimals = 0;
};

// A typed value. Only the member of its type is meaningful.
struct DbFieldValue {
  std::int16_t type = kDbNone;
  std::uint16_t length = 0;     // character: the field's length
  const char* text = nullptr;   // character: NUL-terminated copy, trailing blanks kept
  DbDayNumber day = 0;          // date: 0 for a blank or unreadable date
  std::uint8_t flag = 0;        // logical: 1 or 0
  std::int32_t memo_block = 0;  // memo: first block number
  double number = 0.0;          // numeric
};

int db_fields(const DbTable* table);
// Raises kXNullTable without a table and kXBadField for an index outside
// 0 to field count - 1.
DbField db_field(const DbTable* table, int index);
// The first field whose name equals `name` ignoring ASCII case.
int db_fieldnum(const DbTable* table, const char* name);
// The field's value in the current record. type is 'C', 'D', 'L', 'M', 'N'
// or 0 for the field's own. The result is one static record, overwritten
// (and its text released) by the next call.
const DbFieldValue* db_fieldval(DbTable* table, int index, char type);

// Bytes of the table's scatter layout: per field C length + 1, D 4, L 2,
// M 4, N 8, other types 0.
std::size_t db_scatter_size(const DbTable* table);
// Writes the current record's packed items into buf (little-endian; texts
// NUL-terminated). A buffer smaller than the layout raises kXAssert before
// anything is written.
void db_scatter(DbTable* table, std::uint8_t* buf, std::size_t size);

}  // namespace dbase
