// Places where later layers of the library plug into the pools.
//
// - The object table answers the "Cache" dump's question for an object's
//   class and subtype.
// - The flat-file layer names its key cache chunk "Flat_Cache"; while one
//   exists, the first miss of an allocation writes the chunk's swappable
//   sub-chunks out before it compacts.
// - memberimport's build keeps a locked-chunk list for the schema-record
//   chunk "SchemaCache:102" and gets, creates and releases chunk memory
//   through its general allocator. While the memberimport profile is active
//   and a member is set, the pools call it in place of their own rule.
#pragma once

#include <cstdint>
#include <functional>

namespace dblib {

struct Chunk;

// The name of the schema-record chunk the locked-chunk list belongs to.
inline constexpr const char* kSchemaRecordChunk = "SchemaCache:102";

enum class SchemaMiss {
  Freed,   // room was made: the allocation tries again without counting it
  Failed,  // nothing left to free: the allocation fails
};

struct PoolSeams {
  // Object table: class and subtype of an object number; false when the
  // table has no entry (the dump then shows -1 for both).
  std::function<bool(std::int32_t object, std::int32_t* cls, std::int32_t* subtype)> object_class_of;

  // Flat-file layer: its key cache chunk, or none.
  Chunk* flat_cache = nullptr;

  // memberimport: a miss of an allocation in "SchemaCache:102".
  std::function<SchemaMiss(Chunk* c)> schema_cache_miss;
  // memberimport: lock_chunk or fetch_chunk found the id in "SchemaCache:102".
  std::function<void(Chunk* c, std::int32_t id)> note_locked_chunk;
  // memberimport: lock, fetch or unlock of an absent id, and resize.
  std::function<void(Chunk* c, std::int32_t id)> forget_locked_chunk;
  // memberimport: one eviction from the list (victim choice); the result
  // tells whether an entry was removed.
  std::function<bool(Chunk* c)> evict_locked_chunk;

  // memberimport's general allocator (in place of the memory sources of
  // dblib/pool/chunk_memory.h).
  std::function<std::uint8_t*(std::uint32_t size)> get_chunk_memory;
  std::function<Chunk*(const char* name, std::uint32_t size)> create_chunk;
  std::function<void(void* block)> release_chunk_memory;
};

PoolSeams& pool_seams();

}  // namespace dblib
