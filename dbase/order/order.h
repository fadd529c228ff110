// Index orders: B-tree index files over a table, keyed by an xBase
// expression evaluated on each record (dbase/order/order_layout.h has the file).
//
// A table has kDbOrderSlots order slots; the selected one serves ordered
// moves and seeks. Orders are kept up to date as records change: the old
// key is saved when a record is first written (db_savekeys) and the change
// is carried into every open order at the next move (db_flushkeys).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbase/table/table.h"
#include "platform/dos/dos_file.h"

namespace dbase {

struct XCache;
struct XCacheClient;

inline constexpr int kOrderPathLevels = 24;

// One level of the path from the root to the current entry.
struct DbOrderLevel {
  std::int32_t page = 0;
  std::int16_t index = 0;  // slot index in the page
  std::int16_t count = 0;  // slots: the keys, plus 1 in an inner page
};

struct DbOrder {
  dos::Handle handle = -1;
  std::string path;
  bool modified = false;  // the root or the next free page changed
  // The header fields (the first 24 bytes of page 0).
  std::int32_t root = 0;
  std::int32_t next_free = 0;
  std::uint8_t reserved1[4] = {};
  std::uint16_t key_length = 0;
  std::uint16_t keys_per_page = 0;
  std::uint16_t key_type = 0;
  std::uint16_t entry_size = 0;
  std::uint8_t reserved2[4] = {};
  std::string expression;  // the key expression (page 0 from byte 24)
  XCache* cache = nullptr;
  XCacheClient* client = nullptr;
  // Pages the file holds: pages from here on are new and read as zeros.
  std::int32_t file_pages = 0;
  // The current record's key from before its change (tag 2), or nullptr.
  std::uint8_t* saved_key = nullptr;
  DbOrderLevel levels[kOrderPathLevels];
  std::int16_t depth = -1;       // deepest valid level, -1 when the path is not valid
  std::int64_t last_record = 0;  // the record the last ordered move reached
};

// Opens an existing order file on the table into `slot` (0 to 9) and
// selects it; an occupied slot is closed first. A file whose header or
// pages do not describe an order raises kXBadPage.
DbOrder* db_openorder(DbTable* table, std::string_view path, int slot);
// Creates (or replaces) an order file keyed by `expression`, enters every
// record of the table, opens it into `slot` and selects it. The table then
// stands on its first record in key order.
DbOrder* db_createorder(DbTable* table, std::string_view path, std::string_view expression, int slot);

// Positions the table on the first record whose key matches: a
// NUL-terminated text for a character order, an 8-byte double for a numeric
// one (a date as its Julian Day Number). Returns 1 when found; otherwise the
// table stands past its end and 0 is returned.
int db_seek(DbTable* table, const void* key);
// Like db_go, in the selected order's key order.
std::int64_t db_ordergo(DbTable* table, std::int64_t n, std::int16_t mode);
// With 1, character keys compare over the full key length; with 0 (the
// start) a shorter search text matches every key that begins with it.
void db_setexact(bool exact);
bool db_exact();
// The key expression of a slot's order, "" for an empty slot; a slot outside
// 0 to 9 raises kXBadSlot.
std::string db_orderexpr(const DbTable* table, int slot);
// Closes the order of a slot (ignored when outside 0 to 9 or empty).
void db_closeorder(DbTable* table, int slot);
// Closes every order and selects slot 1.
void db_closeorders(DbTable* table);
// Carries the current record's key changes into every open order.
void db_flushkeys(DbTable* table);
// Enters the current record's keys into every open order as new entries.
void db_addkeys(DbTable* table);
// Writes back the header when changed, closes the pages and the file and
// frees the order.
void db_freeorder(DbOrder* order);

}  // namespace dbase
