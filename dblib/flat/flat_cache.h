// The flat cache: the pool "Flat_Cache" (VKFC x 1024 bytes, VKFC default 4,
// at most 63) made inside "Cache" as sub-chunk -25, holding for the current
// index of each open flat slot k
//   - index pages: id (k << 16) | p, 256 bytes = entries 128p .. 128p + 127
//     of the index block;
//   - key pages: id (k << 16) | (-(p + 100) & 0xFFFF), VKKP x (key length
//     + 1) bytes (VKKP default 12): VKKP presence bytes, then VKKP keys for
//     the key positions VKKP x p .. VKKP x p + VKKP - 1.
// When room is short the least recently used unlocked pages go first; when
// nothing can be freed the page is simply not cached.
#pragma once

#include <cstdint>

#include "dblib/pool/chunk.h"

namespace dblib {

inline constexpr std::int32_t kFlatCacheId = -25;
inline constexpr int kIndexPageEntries = 128;
inline constexpr int kIndexPageBytes = 256;

// 2 when the cache exists, else 1 when made now, 0 without memory.
int OpenFlatCache();
// Frees the cache; 1 when it existed.
int CloseFlatCache();
// The cache pool, or nullptr.
Chunk* flat_cache();
// Frees every cached page of flat slot k.
void free_flat_slot_pages(int k);
// VKKP (keys per key page), read once.
int flat_keys_per_page();
// Forgets the VKKP reading (tests).
void reset_flat_cache_settings();

std::int32_t flat_index_page_id(int k, int p);
std::int32_t flat_key_page_id(int k, int p);

// The page's data, made (`bytes` long, uninitialised) when missing; nullptr
// when it cannot be had. *made tells whether it is new. The address holds
// until the next allocation in the cache.
std::uint8_t* flat_cache_page(std::int32_t id, std::uint32_t bytes, bool* made);

}  // namespace dblib
