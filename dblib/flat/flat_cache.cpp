#include "dblib/flat/flat_cache.h"

#include <algorithm>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/schema/schema_cache.h"

namespace dblib {

namespace {

constexpr const char* kFlatCacheName = "Flat_Cache";
constexpr std::uint32_t kMaxFlatCacheKb = 63;

struct CacheState {
  Chunk* pool = nullptr;  // the "Cache" pool the flat cache belongs to
  std::uint8_t* block = nullptr;
  bool from_allocator = false;
  int keys_per_page = 0;  // 0 until VKKP is read
};

CacheState& state() {
  static CacheState s;
  return s;
}

void give_back(std::uint8_t* block) {
  if (!block) return;
  if (state().from_allocator) {
    if (pool_seams().release_chunk_memory) pool_seams().release_chunk_memory(block);
  } else if (Chunk* parent = schema_state().cache_pool) {
    free_chunk(parent, kFlatCacheId);
  }
}

// The flat cache as the pools know it, dropped when its parent went away
// (a shut-down or a new start-up).
Chunk* current() {
  Chunk*& c = pool_seams().flat_cache;
  if (c && state().pool != schema_state().cache_pool) c = nullptr;
  return c;
}

}  // namespace

Chunk* flat_cache() { return current(); }

int OpenFlatCache() {
  if (current()) return 2;
  Chunk* parent = schema_state().cache_pool;
  if (!parent) return 0;
  std::uint32_t kb = std::min(env_number("VKFC", 4), kMaxFlatCacheKb);
  std::uint32_t size = kb * 1024;
  PoolSeams& seams = pool_seams();
  std::uint8_t* block = nullptr;
  CacheState& st = state();
  st.from_allocator = profile_table().general_allocator && seams.get_chunk_memory;
  if (st.from_allocator) {
    // memberimport's build takes the cache from its general allocator.
    block = seams.get_chunk_memory(size);
  } else {
    LibrarySettings& s = library_settings();
    std::int16_t quiet = s.quiet_alloc;
    s.quiet_alloc = 1;
    block = alloc_chunk_units(parent, kFlatCacheId, size);
    s.quiet_alloc = quiet;
    // Locked for as long as it lives: the pages inside must not move.
    if (block) block = lock_chunk(parent, kFlatCacheId);
  }
  Chunk* c = block ? init_chunk(kFlatCacheName, block, size) : nullptr;
  if (!c) {
    give_back(block);
    return 0;
  }
  st.pool = parent;
  st.block = block;
  seams.flat_cache = c;
  return 1;
}

int CloseFlatCache() {
  Chunk* c = current();
  if (!c) return 0;
  pool_seams().flat_cache = nullptr;
  free_all_sub_chunks(c);
  give_back(state().block);
  state().pool = nullptr;
  state().block = nullptr;
  return 1;
}

void free_flat_slot_pages(int k) {
  Chunk* c = current();
  if (!c) return;
  for (bool again = true; again;) {
    again = false;
    for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
      std::int32_t id = sc_id(h);
      if (id >= 0 && (id >> 16) == k) {
        free_chunk(c, id);
        again = true;
        break;
      }
    }
  }
}

int flat_keys_per_page() {
  CacheState& s = state();
  if (s.keys_per_page == 0)
    s.keys_per_page = static_cast<int>(std::clamp<std::uint32_t>(env_number("VKKP", 12), 1, 255));
  return s.keys_per_page;
}

void reset_flat_cache_settings() { state().keys_per_page = 0; }

std::int32_t flat_index_page_id(int k, int p) { return (k << 16) | (p & 0xFFFF); }
std::int32_t flat_key_page_id(int k, int p) { return (k << 16) | (-(p + 100) & 0xFFFF); }

std::uint8_t* flat_cache_page(std::int32_t id, std::uint32_t bytes, bool* made) {
  *made = false;
  if (!current() && OpenFlatCache() == 0) return nullptr;
  Chunk* c = current();
  if (std::uint8_t* p = fetch_chunk(c, id)) return p;
  // Room first: the least recently used unlocked pages go until the page
  // fits, or until nothing is left to free.
  while (check_chunks(c) < static_cast<std::int32_t>(bytes)) {
    if (oldest_unlocked_sub_chunk(c) < 0) break;
    free_oldest_unlocked_sub_chunk(c);
    crunch_chunks(c);
  }
  // A page that cannot fit is not cached (no swapping for a cache).
  if (check_chunks(c) < static_cast<std::int32_t>(bytes)) return nullptr;
  LibrarySettings& s = library_settings();
  std::int16_t quiet = s.quiet_alloc;
  s.quiet_alloc = 1;
  std::uint8_t* p = alloc_chunk_units(c, id, bytes);
  s.quiet_alloc = quiet;
  *made = p != nullptr;
  return p;
}

}  // namespace dblib
