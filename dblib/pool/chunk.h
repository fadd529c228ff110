// Chunk pools and sub-chunks.
//
// A chunk is one contiguous block of memory (formatted by init_chunk,
// dblib/pool/chunk_memory.h) carved into sub-chunks of whole 14-byte units.
// Callers name a sub-chunk by a 32-bit id unique within its chunk, ask for
// its data address when they need it (fetch_chunk, or lock_chunk to pin
// it) and free it by id. A data address stays valid only while its
// sub-chunk is locked: any allocation in the chunk may move unlocked
// sub-chunks (compaction) or write them to the swap file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dblib/pool/chunk_layout.h"

namespace dblib {

// A chunk is addressed by the start of its memory (its 138-byte header).
struct Chunk;

inline std::uint8_t* chunk_bytes(Chunk* c) { return reinterpret_cast<std::uint8_t*>(c); }
inline const std::uint8_t* chunk_bytes(const Chunk* c) { return reinterpret_cast<const std::uint8_t*>(c); }
inline Chunk* as_chunk(void* block) { return static_cast<Chunk*>(block); }

// Ids the library keeps for itself.
enum SystemId : std::int32_t {
  kFreeId = -1,
  kSwapStubId = -2,  // a swap stub while it is being made
  kTemp2Id = -3,
  kLockReadId = -6,   // lock_chunk's buffer for a read-back
  kFetchReadId = -7,  // fetch_chunk's buffer for a read-back
  kResizeId = -8,     // the new block during a resize
  kAppWork1Id = -20,  // -20 to -24: the library's application work areas
};
// Ids -2 to -8: no hook is ever called for them.
inline bool is_system_id(std::int32_t id) { return id <= -2 && id >= -8; }

// --- Chunk header fields ---------------------------------------------------
std::string chunk_name(const Chunk* c);
std::int32_t chunk_serial(const Chunk* c);
std::uint16_t chunk_total_units(const Chunk* c);
std::uint16_t chunk_max_used(const Chunk* c);
std::uint16_t chunk_flags(const Chunk* c);
void set_chunk_flags(Chunk* c, std::uint16_t flags);
std::uint16_t chunk_swap_outs(const Chunk* c);
std::uint16_t chunk_swap_ins(const Chunk* c);
// Offset of the first sub-chunk header from the chunk's start (138).
std::uint32_t chunk_first_offset(const Chunk* c);
// Bytes from the chunk's start to the end of its sub-chunk area.
std::uint32_t chunk_area_end(const Chunk* c);
bool chunk_is_nested_parent(const Chunk* c);

// --- Sub-chunk headers -----------------------------------------------------
// A sub-chunk header is addressed by its first byte; its data starts 14
// bytes later.
std::int32_t sc_id(const std::uint8_t* h);
void set_sc_id(std::uint8_t* h, std::int32_t id);
std::uint8_t sc_flags(const std::uint8_t* h);
// Flags and the zero byte behind them are written together as one word.
void set_sc_flags(std::uint8_t* h, std::uint8_t flags);
std::uint16_t sc_size(const std::uint8_t* h);
void set_sc_size(std::uint8_t* h, std::uint16_t units);
std::uint32_t sc_stamp(const std::uint8_t* h);
void set_sc_stamp(std::uint8_t* h, std::uint32_t stamp);
std::int16_t sc_lock_count(const std::uint8_t* h);
void set_sc_lock_count(std::uint8_t* h, std::int16_t n);
inline std::uint8_t* sc_data(std::uint8_t* h) { return h + layout::kSubHeaderSize; }
inline bool sc_is_free(const std::uint8_t* h) { return sc_id(h) == kFreeId; }

// The walk: the chunk's first header; the next header, or nullptr after the
// sub-chunk with the last flag, after one of size 0, or once the sizes
// summed from the first reach total_units.
std::uint8_t* first_sub_chunk(Chunk* c);
std::uint8_t* next_sub_chunk(Chunk* c, std::uint8_t* h);
// The header of the first sub-chunk with the id (free blocks included for
// id -1), or nullptr.
std::uint8_t* find_sub_chunk(Chunk* c, std::int32_t id);
// Offset of an address from the chunk's start.
inline std::uint32_t offset_in_chunk(const Chunk* c, const void* p) {
  return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - chunk_bytes(c));
}

// --- Library-wide pool state -------------------------------------------------
struct PoolState {
  std::uint32_t use_counter = 0;
  std::int32_t chunk_serial_counter = 1;
  bool zul_set = false;
  std::string zul;
};
PoolState& pool_state();

// Units for n data bytes: 1 for 0 (a header-only sub-chunk), else n / 14
// rounded up, plus 2. Requests whose units do not fit 16 bits give 0 (no
// sub-chunk can hold them).
std::uint16_t chunk_units(std::uint32_t n);

// --- Allocation, lookup, locking, freeing -------------------------------------
// Data address of a new sub-chunk of at least n data bytes with the id, or
// nullptr (after dump_chunks and ProcessError 166 unless quiet_alloc is set).
// An older sub-chunk with this id is freed first.
std::uint8_t* alloc_chunk_units(Chunk* c, std::int32_t id, std::uint32_t n);
std::uint8_t* alloc_chunk(Chunk* c, std::int32_t id, std::uint16_t n);
// alloc_chunk_units with quiet_alloc set for the call: for an allocation a
// later step can still make good, so that only a failure that stays one is
// reported.
std::uint8_t* quiet_alloc_chunk_units(Chunk* c, std::int32_t id, std::uint32_t n);
std::uint8_t* fetch_chunk(Chunk* c, std::int32_t id);
std::uint8_t* lock_chunk(Chunk* c, std::int32_t id);
// While it lives, locks the pools take for their own work (a resize moving
// a sub-chunk) are not reported to the locked-chunk list: they are not a
// caller's locks.
struct PoolOwnLocks {
  PoolOwnLocks();
  ~PoolOwnLocks();
  PoolOwnLocks(const PoolOwnLocks&) = delete;
  PoolOwnLocks& operator=(const PoolOwnLocks&) = delete;
};
std::uint8_t* unlock_chunk(Chunk* c, std::int32_t id);
std::int16_t chunk_lock_count(Chunk* c, std::int32_t id);
std::uint16_t chunk_data_size(Chunk* c, std::int32_t id);
void free_chunk(Chunk* c, std::int32_t id);
// Data bytes of the largest free block (size x 14 - 28; -14 for a free block
// of one unit), 0 when there is none. Repairs damaged signatures and logs
// what it finds.
std::int32_t check_chunks(Chunk* c);

// --- Lock cache ---------------------------------------------------------------
std::uint8_t* lock_cache_find(Chunk* c, std::int32_t id);
void lock_cache_enter(Chunk* c, std::int32_t id, std::uint8_t* data);
void lock_cache_forget(Chunk* c, std::int32_t id);
void dump_lock_cache(Chunk* c);

// 1 when the chunk name matches an entry of the ZUL setting (a list of name
// prefixes separated by ";", compared without regard to case), else 0.
int trace_listed(std::string_view name);

// Swaps one unlocked sub-chunk out: writes its data to the swap file and
// leaves a header-only stub. False (and the sub-chunk unchanged) when the
// swap file cannot take the data.
bool swap_out_one(Chunk* c, std::uint8_t* victim);

// True when the sub-chunk of a nested-flag chunk holds a formatted chunk:
// used, resident, not a system id, large enough for a chunk, and with a
// header that fits its data area.
bool sub_chunk_holds_chunk(Chunk* c, std::uint8_t* h);
// Smallest sub-chunk (in units) whose data area is formatted as a chunk.
constexpr std::uint16_t kMinNestedUnits = 15;

}  // namespace dblib
