// The locked-chunk list of memberimport's build: a short list of recently
// locked schema records of the chunk "SchemaCache:102" that the list keeps
// locked once more, so that they are neither moved by compaction nor
// swapped out, and lets go of, largest first, when the chunk needs room.
//
// The pools call these through their seams (dblib/pool/pool_seams.h) once
// install_general_allocator (dblib/pool/general_alloc.h) has put them there.
#pragma once

#include <cstdint>

#include "dblib/pool/chunk.h"
#include "dblib/pool/pool_seams.h"

namespace dblib {

struct LockedChunkEntry {
  std::uint32_t size = 0;   // units of the sub-chunk when it was entered
  std::int32_t id = 0;      // the record's schema id
  std::uint32_t stamp = 0;  // its use stamp when it was entered
};

struct LockedChunkList {
  static constexpr int kMaxEntries = 20;
  LockedChunkEntry entries[kMaxEntries] = {};
  int count = 0;
  // The chunk the entries belong to, recognised by its serial as well (a
  // later "SchemaCache:102" may lie where an earlier one lay).
  Chunk* chunk = nullptr;
  std::int32_t serial = 0;
  // Re-entry guards: note's own lock_chunk comes back into note, and
  // forget's unlock_chunk of an absent id comes back into forget.
  bool noting = false;
  bool forgetting = false;
  bool evicting = false;
};
LockedChunkList& locked_chunk_list();
// Empties the list without touching any chunk (for a host that starts over,
// and for tests).
void reset_locked_chunk_list();
// Forgets the list, without unlocking anything, when its chunk lies inside
// the block [begin, end) that is going away.
void drop_locked_chunk_list_within(const void* begin, const void* end);

// After a lock or fetch of a present id in "SchemaCache:102": enters the
// record (with a lock of the list's own) unless the list is full or holds it.
// The chunk's own work areas and loans (ids -100 to -1) are never entered.
void note_locked_chunk(Chunk* c, std::int32_t id);
// Removes a record from the list and gives back the list's lock.
void forget_locked_chunk(Chunk* c, std::int32_t id);
// Removes the largest entry but the first (the older of equal sizes); 1
// when an entry was removed, 0 when the list holds no entry but the first.
int evict_locked_chunk(Chunk* c);

// A miss of an allocation in "SchemaCache:102": one eviction, then the
// unlocked sub-chunk with the lowest use stamp is freed. Failed (after
// "Not Handled -CHL" on the console, unless quiet_alloc is set) when
// neither made room.
SchemaMiss schema_cache_miss(Chunk* c);

}  // namespace dblib
