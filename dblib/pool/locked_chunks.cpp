#include "dblib/pool/locked_chunks.h"

#include <cstring>

#include "dblib/base/host_hooks.h"
#include "dblib/pool/chunk_hooks.h"
#include "dblib/pool/chunk_maint.h"
#include "platform/dos/dos_file.h"

namespace dblib {

namespace {

LockedChunkList g_list;

constexpr dos::Handle kConsole = 1;

// Ids -100 to -1 are the pool's own (free blocks, system buffers, work
// areas, loans of the general allocator), never schema records: listing a
// loan would let a later eviction take away the lock that pins a pool made
// on it.
bool pool_own_id(std::int32_t id) { return id >= -100 && id <= -1; }

bool is_list_chunk(Chunk* c) { return c && c == g_list.chunk && chunk_serial(c) == g_list.serial; }

int index_of(std::int32_t id) {
  for (int i = 0; i < g_list.count; ++i)
    if (g_list.entries[i].id == id) return i;
  return -1;
}

void remove_at(int i) {
  for (int j = i + 1; j < g_list.count; ++j) g_list.entries[j - 1] = g_list.entries[j];
  --g_list.count;
}

// A listed record that is freed takes the list's lock with it: its entry
// goes too, so that a later sub-chunk of the same id is not unlocked by an
// eviction it never had a lock from.
void listed_record_freed(Chunk* c, std::int32_t id, std::uint8_t*) {
  if (!is_list_chunk(c)) return;
  int i = index_of(id);
  if (i >= 0) remove_at(i);
}

// The list belongs to the chunk named "SchemaCache:102"; a chunk of that
// name with another serial starts a new list (the old chunk is gone).
bool adopt(Chunk* c) {
  if (!c) return false;
  if (is_list_chunk(c)) return true;
  if (chunk_name(c) != kSchemaRecordChunk) return false;
  g_list = LockedChunkList{};
  g_list.chunk = c;
  g_list.serial = chunk_serial(c);
  if (!chunk_hook(c, HookSlot::OnFree)) set_chunk_hook(c, HookSlot::OnFree, listed_record_freed);
  return true;
}

}  // namespace

LockedChunkList& locked_chunk_list() { return g_list; }

void reset_locked_chunk_list() { g_list = LockedChunkList{}; }

void drop_locked_chunk_list_within(const void* begin, const void* end) {
  auto* p = reinterpret_cast<const std::uint8_t*>(g_list.chunk);
  if (p && p >= begin && p < end) reset_locked_chunk_list();
}

void note_locked_chunk(Chunk* c, std::int32_t id) {
  if (!adopt(c) || g_list.noting) return;
  g_list.noting = true;
  if (!pool_own_id(id) && g_list.count < LockedChunkList::kMaxEntries && index_of(id) < 0) {
    // The list's own lock.
    if (std::uint8_t* data = lock_chunk(c, id)) {
      const std::uint8_t* h = data - layout::kSubHeaderSize;
      g_list.entries[g_list.count++] = {sc_size(h), id, sc_stamp(h)};
    }
  }
  g_list.noting = false;
}

void forget_locked_chunk(Chunk* c, std::int32_t id) {
  if (!is_list_chunk(c) || g_list.forgetting) return;
  g_list.forgetting = true;
  int i = index_of(id);
  if (i >= 0) {
    remove_at(i);
    unlock_chunk(c, id);
  }
  g_list.forgetting = false;
}

int evict_locked_chunk(Chunk* c) {
  if (!is_list_chunk(c) || g_list.evicting || g_list.count < 2) return 0;
  g_list.evicting = true;
  // The first entry is never evicted. The choice is made among the others:
  // letting a largest first entry stop every eviction would pin a full list
  // for good (schema records of one kind share one size, and the first is
  // the oldest of them), so that the pool could never make room again.
  int best = 1;
  for (int i = 2; i < g_list.count; ++i) {
    const LockedChunkEntry& e = g_list.entries[i];
    const LockedChunkEntry& b = g_list.entries[best];
    if (e.size > b.size || (e.size == b.size && e.stamp < b.stamp)) best = i;
  }
  forget_locked_chunk(c, g_list.entries[best].id);
  g_list.evicting = false;
  return 1;
}

SchemaMiss schema_cache_miss(Chunk* c) {
  bool evicted = evict_locked_chunk(c) != 0;
  std::int32_t victim = oldest_unlocked_sub_chunk(c);
  if (victim != kFreeId) {
    free_chunk(c, victim);
    return SchemaMiss::Freed;
  }
  if (evicted) return SchemaMiss::Freed;
  if (!library_settings().quiet_alloc) {
    static const char kText[] = "Not Handled -CHL\r\n";
    dos::write(kConsole, kText, sizeof kText - 1, nullptr);
  }
  return SchemaMiss::Failed;
}

}  // namespace dblib
