#include "dbase/table/memo.h"

#include <cstring>

#include "dbase/table/block_cache.h"
#include "dbase/table/dbf_layout.h"
#include "dbase/table/exceptions.h"
#include "dbase/table/file_access.h"
#include "dbase/table/table.h"
#include "dbase/table/tagged_heap.h"

namespace dbase {

namespace {

// Shared by every memo file of the process and kept until the program ends.
XCache* g_memo_cache = nullptr;

constexpr std::uint32_t kMemoCacheTotal = 8192;
constexpr std::uint16_t kMemoCacheMinBlocks = 2;

void memo_read(void* owner, std::uint8_t* data, std::int32_t n) {
  DbtMemoFile* m = static_cast<DbtMemoFile*>(owner);
  if (n > 0 && n >= m->next_free) {
    std::memset(data, ' ', dbf::kMemoBlockSize);
    return;
  }
  x_seek(m->handle, static_cast<std::int64_t>(n) * dbf::kMemoBlockSize);
  std::size_t got = x_read_some(m->handle, data, dbf::kMemoBlockSize);
  if (got == 0) x_raise_code(kXShortRead);
  // A short last block reads as zeros past the file's end, never as what
  // the cache block held before.
  std::memset(data + got, 0, dbf::kMemoBlockSize - got);
}

void memo_write(void* owner, std::uint8_t* data, std::int32_t n) {
  DbtMemoFile* m = static_cast<DbtMemoFile*>(owner);
  x_seek(m->handle, static_cast<std::int64_t>(n) * dbf::kMemoBlockSize);
  x_write(m->handle, data, dbf::kMemoBlockSize);
}

}  // namespace

XCache* db_memo_cache() { return g_memo_cache; }

void db_openmemo(DbTable* t) {
  if (!g_memo_cache) g_memo_cache = x_cache_new(dbf::kMemoBlockSize, kMemoCacheTotal, kMemoCacheMinBlocks);
  DbtMemoFile* m = x_new<DbtMemoFile>(kTagTable);
  // Stored at once, so that a later failure is cleaned up by the table's close.
  t->memo = m;
  // Kept as stored files expect: the extension is appended in upper case
  // after the lower-case full path.
  m->path = t->path.substr(0, x_extpos(t->path)) + ".DBT";
  m->handle = x_open(m->path);
  m->client = x_cache_open(g_memo_cache, m, memo_read, memo_write);
  const std::uint8_t* block0 = x_cache_read(m->client, 0);
  m->next_free = static_cast<std::int32_t>(dbf::get_u32(block0 + dbf::kMemoNextFree));
}

void db_closememo(DbtMemoFile* m) {
  if (m->client) {
    XCacheClient* c = m->client;
    m->client = nullptr;
    x_cache_close(c);
  }
  if (m->handle >= 0) {
    dos::close(m->handle);
    m->handle = -1;
  }
  x_delete(m);
}

}  // namespace dbase
