/*
 * Brings the library into and out of service around one shared SchemaState. Pool sizes are worked
 * out first, then the schema pool is made with its two nested chunks, then the cache pool, and the
 * schema file is opened last; a failure on the way closes the pools made so far. When the library
 * is already started, DMStartup keeps the pools and opens just the schema file anew. DMShutdown
 * closes the pools before the schema file.
 */
#include "dblib/schema/startup.h"

#include <algorithm>
#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/pool/chunk_hooks.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_file.h"

namespace dblib {

namespace {

constexpr std::uint32_t kMinPoolBytes = 138 + 4 * 14;  // a chunk header and one unit
constexpr std::uint32_t kSchemaOverhead = 926;         // headers of the two nested pools and spare
// The largest chunk whose unit count fits 16 bits.
constexpr std::uint32_t kMaxChunkBytes = 138 + (0xFFFF + 3) * 14;

// Hands back the negative slot that callers test for, once the status is reported with the file
// name.
int open_failed(std::int16_t status) {
  ProcessError(kErrSchemaFileCreate, "DMStartup", 0,
               std::string(kSchemaFileName) + " " + std::to_string(status));
  return -1;
}

int open_schema_file(bool may_build) {
  std::int16_t status = 0;
  int slot = bt_open(kSchemaFileName, &status);
  if (slot >= 0) return slot;
  // Only a missing file is built: rebuilding a locked or damaged one would
  // wipe the type, screen and locate records no raw file holds.
  if (may_build && status == kBtStatusFileNotFound) return CreateSchemaFile();
  return open_failed(status);
}

// record_pool and object_pages lie inside schema_pool, so closing that pool ends them too and they
// are only cleared.
void close_pools() {
  SchemaState& st = schema_state();
  if (st.cache_pool) close_chunk(st.cache_pool);
  if (st.schema_pool) close_chunk(st.schema_pool);
  st.cache_pool = st.schema_pool = st.record_pool = st.object_pages = nullptr;
}

}  // namespace

StartupSizes startup_sizes() {
  const ProfileTable& pt = profile_table();
  StartupSizes z;
  std::uint32_t kinds = 0;
  for (int kind : kSchemaKinds) kinds += CacheSize(kind);
  std::uint32_t pages = CacheSize(100);
  const std::uint32_t extra = pt.schema_record_extra;
  // The parent's 16-bit sum: records + pages + overhead.
  const std::uint32_t room = 0xFFFF - kSchemaOverhead - extra;
  // kinds is cut just far enough to leave 194 bytes, and pages gets what remains. With extra 0,
  // room is 64609: kinds 70000 and pages 2048 become 64415 and 194, and z.schema comes to exactly
  // 65535.
  if (kinds + pages > room) {
    kinds = std::min(kinds, room - kMinPoolBytes);
    pages = std::min(pages, room - kinds);
  }
  z.records = kinds + extra;
  z.object_pages = pages;
  z.schema = z.records + pages + kSchemaOverhead;
  std::uint32_t n = env_number("VKCG", 2) * env_number("VKCM", 7168) + 512;
  // 2 * 7168 + 512 gives 14848 bytes. The cap is 917670 where the profile lets the cache pass 64K,
  // otherwise 65535.
  z.cache = std::min(n, pt.cache_beyond_64k ? kMaxChunkBytes : 0xFFFFu);
  return z;
}

int DMStartup() {
  bt_init();
  SchemaState& st = schema_state();
  if (st.started) {
    // The reset closed every file, the schema file too.
    st.schema_slot = open_schema_file(false);
    return st.schema_slot >= 0 ? 1 : 0;
  }
  const StartupSizes z = startup_sizes();
  st.schema_pool = create_chunk("SchemaCache", z.schema);
  if (!st.schema_pool) return 0;
  nested_chunk_hooks(st.schema_pool);
  // The 16-bit casts lose nothing, since startup_sizes keeps z.schema, which includes both sizes,
  // within 65535.
  std::uint8_t* records = alloc_chunk(st.schema_pool, 102, static_cast<std::uint16_t>(z.records));
  if (records) records = lock_chunk(st.schema_pool, 102);
  std::uint8_t* pages =
      records ? alloc_chunk(st.schema_pool, 100, static_cast<std::uint16_t>(z.object_pages)) : nullptr;
  if (pages) pages = lock_chunk(st.schema_pool, 100);
  if (!records || !pages) {
    close_pools();
    return 0;
  }
  st.record_pool = as_chunk(records);
  st.object_pages = as_chunk(pages);
  st.cache_pool = create_chunk("Cache", z.cache);
  if (!st.cache_pool) {
    close_pools();
    return 0;
  }
  st.schema_slot = open_schema_file(true);
  if (st.schema_slot < 0) {
    close_pools();
    return 0;
  }
  // Set last, so that after a failed start the next call makes the pools again.
  st.started = true;
  return 1;
}

int DMShutdown() {
  SchemaState& st = schema_state();
  // The seam is optional; when set, it runs while both pools still exist.
  if (schema_seams().close_flat_files) schema_seams().close_flat_files();
  if (st.cache_pool) {
    dump_chunks(st.cache_pool);
    close_chunk(st.cache_pool);
    st.cache_pool = nullptr;
  }
  if (st.schema_pool) {
    dump_chunks(st.schema_pool);
    close_chunk(st.schema_pool);
    st.schema_pool = st.record_pool = st.object_pages = nullptr;
  }
  if (st.schema_slot >= 0) bt_close(kSchemaFileName);
  st.schema_slot = -1;
  st.started = false;
  return bt_close_all();
}

}  // namespace dblib
