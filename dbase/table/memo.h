// Memo files: the ".DBT" beside a table whose version byte has bit 7 set.
// The library opens it, caches its block 0 (the next free block number) and
// closes it; memo texts are not read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos_file.h"

namespace dbase {

struct DbTable;
struct XCache;
struct XCacheClient;

struct DbtMemoFile {
  dos::Handle handle = -1;
  std::string path;
  XCacheClient* client = nullptr;
  std::int32_t next_free = 0;
};

// Opens the table's memo file into table->memo.
void db_openmemo(DbTable* table);
void db_closememo(DbtMemoFile* memo);
// The process-wide cache of memo blocks (16 blocks of 512 bytes), or nullptr
// before the first memo file opened.
XCache* db_memo_cache();

}  // namespace dbase
