// dBASE III tables: open, header, records, navigation, close.
//
// A table stands on a record (state kDbOnRecord), past its end
// (kDbPastEnd, current record = record count + 1) or before its start
// (kDbBeforeStart, current record 1). Records are read through a one-block
// cache when their data is first asked for. Every failure raises.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/table/owned.h"
#include "platform/dos/dos_file.h"

namespace dbase {

struct DbOrder;      // an open index order (the order module)
struct DbtMemoFile;  // the table's memo file (dbase/table/memo.h)
struct XCache;
struct XCacheClient;

inline constexpr int kDbOrderSlots = 10;

enum : std::uint8_t {
  kDbOpening = 0,
  kDbOnRecord = 1,
  kDbPastEnd = 2,
  kDbBeforeStart = 3,
};

// Positioning modes of db_go.
enum : std::int16_t {
  kDbGoAbsolute = 0,  // record n
  kDbGoRelative = 1,  // current + n
  kDbGoFromEnd = 2,   // record count + n
};

struct DbTable {
  dos::Handle handle = -1;
  std::string path;               // as given; the full lower-case path once open
  bool modified = false;          // a record was asked for writing
  bool found = false;             // result of the last seek in an order
  bool order_positioned = false;  // the selected order's position is the current record's
  bool keys_saved = false;        // the current record's old keys are saved
  XCacheClient* record_client = nullptr;
  XCache* record_cache = nullptr;
  std::uint16_t field_count = 0;
  std::uint32_t record_count = 0;
  std::uint16_t record_length = 0;   // deletion flag included
  std::vector<std::uint8_t> header;  // the whole header, header-length bytes
  std::int16_t selected_order = 1;
  DbOrder* orders[kDbOrderSlots] = {};
  DbtMemoFile* memo = nullptr;
  std::uint8_t state = kDbOpening;
  std::int64_t current = 0;  // current record number
};

// Opens a table for reading and writing. A cache size at least the record
// length enlarges the record cache's one block. Any failure raises and
// leaves nothing open.
DbTable* db_open(std::string_view path, std::uint32_t cache_size);
// Closes orders, writes back a changed record and (when modified) the header
// with today's date, closes the file and the memo file, frees the table.
void db_close(DbTable* table);
// An open table owned by a scope, closed with db_close.
using DbTableOwner = XOwned<DbTable*, db_close>;

std::uint32_t db_reccount(const DbTable* table);
std::uint16_t db_reclen(const DbTable* table);
// Moves the position (modes above) and returns the current record number.
std::int64_t db_go(DbTable* table, std::int64_t n, std::int16_t mode);
// The current record's field data (after the deletion flag), record-length
// - 1 bytes, valid until the next record access.
const std::uint8_t* db_recdata(DbTable* table);
// 1 when the current record's deletion flag is '*'.
int db_deleted(DbTable* table);
// The current record's field data for changing; saves the old keys first.
std::uint8_t* db_recwrite(DbTable* table);
void db_delete(DbTable* table);
void db_recall(DbTable* table);
// Saves the old keys of the current record in every open order.
void db_savekeys(DbTable* table);

// Key maintenance of open orders. The order module installs its routines;
// a table with no order open needs none of them (no routine of the table
// module opens an order).
struct DbOrderHooks {
  // db_flushkeys: carries the current record's key changes into the orders
  // and clears keys_saved and order_positioned.
  void (*flushkeys)(DbTable* table) = nullptr;
  // db_closeorder: closes the order of one occupied slot and empties it.
  void (*closeorder)(DbTable* table, int slot) = nullptr;
  // Saves one order's key of the current record; raises kXKeysSaved as an
  // assertion ("dbmodr", line 75) when the order still holds one.
  void (*savekey)(DbTable* table, DbOrder* order) = nullptr;
};
void db_set_order_hooks(const DbOrderHooks& hooks);

}  // namespace dbase
