/*
 * Carves a chunk, one contiguous block with its own header, into sub-chunks that callers reach by
 * id, and keeps each header's size, flags, stamp and lock count in the chunk's own bytes. Lookups
 * try the lock cache first and then walk the headers; allocation takes the best-fitting free
 * block, and when none fits it makes room by compaction and by swapping sub-chunks out. A
 * swapped-out sub-chunk leaves a stub under its id, which the next fetch or lock replaces with the
 * data read back. Since making room can move headers, code here copies ids and sizes first and
 * looks headers up again afterwards. The use counter, the seams and the own-lock depth are shared
 * by all chunks.
 */
#include "dblib/pool/chunk.h"

#include <cstring>
#include <optional>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/pool/chunk_hooks.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/pool/swap_file.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos_clock.h"

namespace dblib {

using namespace layout;

namespace {

PoolState g_pool;
PoolSeams g_seams;

const std::uint8_t* hdr(const Chunk* c) { return chunk_bytes(c); }
std::uint8_t* hdr(Chunk* c) { return chunk_bytes(c); }

bool is_schema_record_chunk(const Chunk* c) { return chunk_name(c) == kSchemaRecordChunk; }

// Both must hold: the profile has a locked-chunk list and the chunk carries the schema-record
// name. For other chunks the note, forget and cache-miss seams stay unused.
bool seams_for_schema(const Chunk* c) {
  return profile_table().locked_chunk_list && is_schema_record_chunk(c);
}

// Depth of live PoolOwnLocks objects. A count rather than a flag, so that an inner object ending
// does not switch reporting back on for an outer one.
int g_own_locks = 0;

void note_locked(Chunk* c, std::int32_t id) {
  if (g_own_locks == 0 && seams_for_schema(c) && g_seams.note_locked_chunk) g_seams.note_locked_chunk(c, id);
}
// Unlike note_locked this ignores g_own_locks, so an id that is no longer found is dropped from
// the list even during the pools' own work.
void forget_locked(Chunk* c, std::int32_t id) {
  if (seams_for_schema(c) && g_seams.forget_locked_chunk) g_seams.forget_locked_chunk(c, id);
}

// One counter serves all chunks, so a higher stamp means a later use until the 32-bit counter
// wraps. In a swap stub the same field holds the former size instead, so a stub must not be
// stamped.
void stamp_now(std::uint8_t* h) { set_sc_stamp(h, g_pool.use_counter++); }

// The first used (or stub) sub-chunk with the id.
std::uint8_t* find_used(Chunk* c, std::int32_t id) {
  // Free blocks carry kFreeId as their id, so a walk for it would hand back a free block as if it
  // were in use.
  if (id == kFreeId) return nullptr;
  return find_sub_chunk(c, id);
}

// Best fit: the smallest free block of at least `need` units, the first of
// equal sizes.
std::uint8_t* best_fit(Chunk* c, std::uint16_t need) {
  std::uint8_t* best = nullptr;
  for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
    // Swap stubs are not free blocks, so they are passed over although they hold no data.
    if (!sc_is_free(h) || sc_size(h) < need) continue;
    if (!best || sc_size(h) < sc_size(best)) best = h;
  }
  return best;
}

// Turns the free block F into a sub-chunk of `need` units with the id.
void take_free_block(Chunk* c, std::uint8_t* f, std::int32_t id, std::uint16_t need) {
  (void)c;
  // The old flags may include the last flag, which has to end up on whichever block now closes the
  // area; next_sub_chunk relies on it.
  std::uint8_t old_flags = sc_flags(f);
  std::uint16_t fsize = sc_size(f);
  set_sc_id(f, id);
  set_sc_flags(f, 0);
  set_sc_lock_count(f, 0);
  stamp_now(f);
  // The signature fills the last unit and is what check_chunks compares. A header-only sub-chunk
  // has no unit to spare for it.
  if (need > 1) std::memcpy(f + (need - 1) * kUnit, kSignature, kUnit);
  // A rest of two or more units becomes a free block of its own. With need 4 and a free block of
  // 10, f keeps 4 units and g starts 56 bytes on with 6, inheriting the old flags. With a block of
  // 5 there is no split: f keeps all 5 units and the signature is also written to the fifth.
  if (fsize - need >= 2) {
    std::uint8_t* g = f + need * kUnit;
    set_sc_id(g, kFreeId);
    set_sc_size(g, static_cast<std::uint16_t>(fsize - need));
    set_sc_flags(g, old_flags);
    set_sc_stamp(g, 0);
    set_sc_lock_count(g, 0);
    set_sc_size(f, need);
  } else if (fsize - need == 1) {
    // The spare unit stays with the new sub-chunk: its trailer moves to the
    // real last unit.
    std::memcpy(f + (fsize - 1) * kUnit, kSignature, kUnit);
    set_sc_flags(f, old_flags);
  } else {
    set_sc_flags(f, old_flags);
  }
}

void report_alloc_failure(Chunk* c, std::uint32_t n, std::uint32_t need) {
  dump_chunks(c);
  ProcessError(kErrAlloc, "alloc_chunk_units", 1,
               chunk_name(c) + " " + std::to_string(n) + " " + std::to_string(need));
}

// Marks a free block as such with the flags word given.
void make_free(std::uint8_t* h, std::uint8_t flags) {
  set_sc_id(h, kFreeId);
  set_sc_flags(h, flags);
  set_sc_lock_count(h, 0);
}

// Frees by id and merges with free neighbours at once. There are no back links, so the walk from
// the first header also remembers the block before. With call_on_free false the owner hears
// nothing, which is what the swap code needs while the data lives on elsewhere.
void free_sub_chunk(Chunk* c, std::int32_t id, bool call_on_free) {
  if (!c || id == kFreeId) return;
  std::uint8_t* prev = nullptr;
  std::uint8_t* h = first_sub_chunk(c);
  for (; h; h = next_sub_chunk(c, h)) {
    if (sc_id(h) == id) break;
    prev = h;
  }
  if (!h) return;
  bool swapped = (sc_flags(h) & kScSwapped) != 0;

  // The nested chunk's header lies in this sub-chunk's data, so it is read while the block is
  // still whole. A stub has no such data to look at.
  if (chunk_is_nested_parent(c) && !swapped && sub_chunk_holds_chunk(c, h)) {
    Chunk* nested = as_chunk(sc_data(h));
    log_line(profile_table().texts.free_nested, chunk_name(c).c_str(), chunk_name(nested).c_str(),
             chunk_total_units(nested), chunk_max_used(nested), chunk_swap_outs(nested),
             chunk_swap_ins(nested));
  }

  // A cache hit skips the walk, so an entry left behind would keep returning the address of freed
  // space.
  lock_cache_forget(c, id);
  if (call_on_free) call_chunk_hook(c, HookSlot::OnFree, id, sc_data(h));
  if (swapped) release_swap_entry(c, id);

  // The next header is found from this block's size and flags, so it is taken before either is
  // changed.
  std::uint8_t* n = next_sub_chunk(c, h);
  bool p_free = prev && sc_is_free(prev);
  bool n_free = n && sc_is_free(n);
  std::uint16_t size = sc_size(h);
  if (!prev && !n) {
    make_free(h, kScLast);
  } else if (prev && !n) {
    if (p_free) {
      // The block before absorbs this one and becomes the last, since nothing follows. Its old
      // flags lacked the last flag, because a block came after it.
      set_sc_size(prev, static_cast<std::uint16_t>(sc_size(prev) + size));
      set_sc_flags(prev, kScLast);
    } else {
      make_free(h, kScLast);
    }
  } else if (!prev) {
    if (n_free) {
      std::uint8_t nflags = sc_flags(n);
      set_sc_size(h, static_cast<std::uint16_t>(size + sc_size(n)));
      make_free(h, nflags);
    } else {
      make_free(h, 0);
    }
  } else if (!p_free && !n_free) {
    make_free(h, 0);
  } else if (p_free && !n_free) {
    // The flags of the block before stay as they are: another block still follows, so it does not
    // become the last.
    set_sc_size(prev, static_cast<std::uint16_t>(sc_size(prev) + size));
  } else if (!p_free && n_free) {
    std::uint8_t nflags = sc_flags(n);
    set_sc_size(h, static_cast<std::uint16_t>(size + sc_size(n)));
    make_free(h, nflags);
  } else {
    std::uint8_t nflags = sc_flags(n);
    // Three blocks become one: sizes 3, 4 and 5 give a single free block of 12 at prev. It takes
    // the flags of the third, because it now ends where that one ended.
    set_sc_size(prev, static_cast<std::uint16_t>(sc_size(prev) + size + sc_size(n)));
    set_sc_flags(prev, nflags);
  }
}

// A header-only stub for a swapped-out sub-chunk of id v and former size s
// units, in the smallest free block (there is one: the space it stands for
// was just freed).
std::uint8_t* make_stub(Chunk* c, std::int32_t v, std::uint32_t s) {
  std::uint8_t* f = best_fit(c, 1);
  if (!f) return nullptr;
  // Made under a system id, and given its real id only when stamp and flags are complete. The
  // stamp then holds the former size in units, which read_back and chunk_data_size rely on.
  take_free_block(c, f, kSwapStubId, 1);
  set_sc_stamp(f, s);
  set_sc_flags(f, static_cast<std::uint8_t>((sc_flags(f) & kScLast) | kScSwapped));
  set_sc_id(f, v);
  return f;
}

// Reads a swapped-out stub back into a new sub-chunk under the reading id,
// which then takes the stub's id. nullptr when it cannot be read back; the
// stub stays and its data stays in the swap file (or, when the room made
// for it took the file's last space, held in memory by the swap file).
std::uint8_t* read_back(Chunk* c, std::uint8_t* stub, std::int32_t reading_id, bool lock) {
  // Id and former size are copied now, because the allocations below can move the stub's header.
  std::int32_t v = sc_id(stub);
  std::uint32_t former = sc_stamp(stub);
  // Two units of the former size were header and signature: 4 units stand for 4 x 14 - 28 = 28
  // data bytes.
  std::uint32_t bytes = former >= 2 ? former * kUnit - 2 * kUnit : 0;
  if (lock) swap_out_sub_chunks(c);
  std::uint8_t* buf = quiet_alloc_chunk_units(c, reading_id, bytes);
  if (buf) {
    // Pins the buffer so that its address holds while the data is read into it. The stub is then
    // looked up again, as the allocation may have moved it.
    lock_chunk(c, reading_id);
    stub = find_used(c, v);
    if (stub && find_disk_chunk(c, stub, buf)) return buf;
    free_chunk(c, reading_id);
    return nullptr;
  }
  // Making room may need a swap-out that only the space of this sub-chunk's
  // own data can take: its data and its stub leave the file and the chunk
  // first, and come back when the room cannot be made after all.
  stub = find_used(c, v);
  // At least one byte is asked for, so that a null result means failure even for a sub-chunk
  // without data.
  void* held = stub ? get_temporary_block(bytes > 0 ? bytes : 1) : nullptr;
  if (!held) {
    if (stub) find_disk_chunk(c, stub, nullptr);  // the report of a read-back without room
    return nullptr;
  }
  auto* data = static_cast<std::uint8_t*>(held);
  if (!find_disk_chunk(c, stub, data)) {
    release_temporary_block(held);
    return nullptr;
  }
  // Only after the data is in the temporary block may the stub go, because freeing a stub also
  // releases its swap entry.
  free_sub_chunk(c, v, false);
  buf = quiet_alloc_chunk_units(c, reading_id, bytes);
  if (buf) {
    lock_chunk(c, reading_id);
    std::memcpy(buf, data, bytes);
    release_temporary_block(held);
    return buf;
  }
  // Allocation never lessens the free units, so the stub's place is there.
  keep_disk_chunk(c, v, data, bytes);
  release_temporary_block(held);
  stub = make_stub(c, v, former);
  if (stub) find_disk_chunk(c, stub, nullptr);
  return nullptr;
}

}  // namespace

PoolOwnLocks::PoolOwnLocks() { ++g_own_locks; }
PoolOwnLocks::~PoolOwnLocks() { --g_own_locks; }

PoolState& pool_state() { return g_pool; }
PoolSeams& pool_seams() { return g_seams; }

// --- Header fields -----------------------------------------------------------

std::string chunk_name(const Chunk* c) {
  // A name that fills the whole field has no terminating zero, so the length is bounded by the
  // field size.
  const char* p = reinterpret_cast<const char*>(hdr(c) + kNameOff);
  return std::string(p, strnlen(p, kNameSize));
}
std::int32_t chunk_serial(const Chunk* c) { return le::get_i32(hdr(c) + kSerialOff); }
std::uint16_t chunk_total_units(const Chunk* c) { return le::get_u16(hdr(c) + kTotalUnitsOff); }
std::uint16_t chunk_max_used(const Chunk* c) { return le::get_u16(hdr(c) + kMaxUsedOff); }
std::uint16_t chunk_flags(const Chunk* c) { return le::get_u16(hdr(c) + kFlagsOff); }
void set_chunk_flags(Chunk* c, std::uint16_t flags) { le::put_u16(hdr(c) + kFlagsOff, flags); }
std::uint16_t chunk_swap_outs(const Chunk* c) { return le::get_u16(hdr(c) + kSwapOutsOff); }
std::uint16_t chunk_swap_ins(const Chunk* c) { return le::get_u16(hdr(c) + kSwapInsOff); }
std::uint32_t chunk_first_offset(const Chunk* c) { return le::get_u32(hdr(c) + kFirstOff); }
std::uint32_t chunk_area_end(const Chunk* c) { return chunk_first_offset(c) + chunk_total_units(c) * kUnit; }
bool chunk_is_nested_parent(const Chunk* c) { return (chunk_flags(c) & kChunkNested) != 0; }

std::int32_t sc_id(const std::uint8_t* h) { return le::get_i32(h + kScIdOff); }
void set_sc_id(std::uint8_t* h, std::int32_t id) { le::put_i32(h + kScIdOff, id); }
std::uint8_t sc_flags(const std::uint8_t* h) { return h[kScFlagsOff]; }
void set_sc_flags(std::uint8_t* h, std::uint8_t flags) { le::put_u16(h + kScFlagsOff, flags); }
std::uint16_t sc_size(const std::uint8_t* h) { return le::get_u16(h + kScSizeOff); }
void set_sc_size(std::uint8_t* h, std::uint16_t units) { le::put_u16(h + kScSizeOff, units); }
std::uint32_t sc_stamp(const std::uint8_t* h) { return le::get_u32(h + kScStampOff); }
void set_sc_stamp(std::uint8_t* h, std::uint32_t stamp) { le::put_u32(h + kScStampOff, stamp); }
std::int16_t sc_lock_count(const std::uint8_t* h) { return le::get_i16(h + kScLockCountOff); }
void set_sc_lock_count(std::uint8_t* h, std::int16_t n) { le::put_i16(h + kScLockCountOff, n); }

// --- The walk ----------------------------------------------------------------

std::uint8_t* first_sub_chunk(Chunk* c) { return hdr(c) + chunk_first_offset(c); }

std::uint8_t* next_sub_chunk(Chunk* c, std::uint8_t* h) {
  std::uint16_t size = sc_size(h);
  // A size of 0 has to end the walk, since the next header would be this one again and the loop
  // would never finish.
  if ((sc_flags(h) & kScLast) || size == 0) return nullptr;
  // The unit total is a second bound besides the last flag: in an area of 100 units, a block of 10
  // that starts at unit 90 ends the walk.
  std::uint32_t units_before = (offset_in_chunk(c, h) - chunk_first_offset(c)) / kUnit;
  if (units_before + size >= chunk_total_units(c)) return nullptr;
  return h + size * kUnit;
}

std::uint8_t* find_sub_chunk(Chunk* c, std::int32_t id) {
  for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h))
    if (sc_id(h) == id) return h;
  return nullptr;
}

std::uint16_t chunk_units(std::uint32_t n) {
  if (n == 0) return 1;
  // One unit for the header, one for the signature, and the data rounded up: 14 bytes need 3
  // units, 15 bytes need 4. The sum is done in 64 bits so that an n near the 32-bit limit cannot
  // wrap to a small count.
  std::uint64_t u = (static_cast<std::uint64_t>(n) + kUnit - 1) / kUnit + 2;
  return u > 0xFFFF ? 0 : static_cast<std::uint16_t>(u);
}

// --- Allocation --------------------------------------------------------------

std::uint8_t* alloc_chunk_units(Chunk* c, std::int32_t id, std::uint32_t n) {
  if (!c) return nullptr;
  LibrarySettings& s = library_settings();
  // The older sub-chunk is gone even when the request then fails, so a caller that still needs its
  // data must copy it first.
  free_chunk(c, id);
  std::uint16_t need = chunk_units(n);
  if (need == 0) {
    // Too large for a 16-bit unit count: no chunk can hold it.
    if (!s.quiet_alloc) report_alloc_failure(c, n, 0);
    return nullptr;
  }
  // True only when a cache-miss seam is set and the chunk is the schema-record one. That chunk
  // then frees its own records instead of using the swap file.
  bool schema = seams_for_schema(c) && g_seams.schema_cache_miss;
  int r = 0;
  long uncounted = 0;
  std::uint8_t* f = nullptr;
  for (;;) {
    f = best_fit(c, need);
    if (f) break;
    // The bound keeps a seam that reports Freed without yielding a large enough block from looping
    // forever. Past it, the chunk goes on with the ordinary steps below.
    if (schema && uncounted < 100000) {
      // memberimport: the schema-record chunk makes room from its own
      // records; such attempts are not counted.
      ++uncounted;
      if (g_seams.schema_cache_miss(c) == SchemaMiss::Freed) continue;
      if (!s.quiet_alloc) report_alloc_failure(c, n, need);
      return nullptr;
    }
    ++r;
    // The first counted attempt compacts, which can join scattered free space without swapping a
    // single victim. Later attempts swap out one victim each and search again.
    if (r == 1) {
      if (profile_table().swap_out_on_first_retry || g_seams.flat_cache) swap_out_sub_chunks(c);
      crunch_chunks(c);
    } else {
      bool swap_full = false;
      std::uint8_t* victim = next_swap_victim(c, &swap_full);
      if ((victim && !swap_out_one(c, victim)) || swap_full) {
        // The swap file takes no more: every further attempt would find the
        // same, so the allocation ends here.
        if (!s.quiet_alloc) report_alloc_failure(c, n, need);
        return nullptr;
      }
      if (!victim) {
        if (s.quiet_alloc) return nullptr;
        report_alloc_failure(c, n, need);
      }
    }
    // Limits the counted attempts, so the loop ends even when each swap-out succeeds but no
    // fitting block ever forms.
    if (r >= 100) return nullptr;
  }
  take_free_block(c, f, id, need);
  call_chunk_hook(c, HookSlot::OnAllocate, id, sc_data(f));
  return sc_data(f);
}

std::uint8_t* alloc_chunk(Chunk* c, std::int32_t id, std::uint16_t n) { return alloc_chunk_units(c, id, n); }

std::uint8_t* quiet_alloc_chunk_units(Chunk* c, std::int32_t id, std::uint32_t n) {
  LibrarySettings& s = library_settings();
  // The previous setting is put back rather than cleared, so a caller that was already quiet stays
  // quiet.
  const std::int16_t saved = s.quiet_alloc;
  s.quiet_alloc = 1;
  std::uint8_t* p = alloc_chunk_units(c, id, n);
  s.quiet_alloc = saved;
  return p;
}

bool swap_out_one(Chunk* c, std::uint8_t* victim) {
  // Id and size are copied because the header is freed below, while the stub still needs both.
  std::int32_t v = sc_id(victim);
  std::uint16_t s = sc_size(victim);
  if (!open_swap_file()) return false;
  std::uint8_t* data = sc_data(victim);
  // The hook runs before the write, so the swap file receives the data as the hook leaves it.
  // OnSwapIn is its counterpart after a read-back.
  call_chunk_hook(c, HookSlot::OnSwapOut, v, data);
  std::uint32_t bytes = s >= 2 ? s * kUnit - 2 * kUnit : 0;
  if (!write_disk_chunk(c, v, data, bytes)) {
    // The data stays in memory: undo what on_swap_out did to it.
    call_chunk_hook(c, HookSlot::OnSwapIn, v, data);
    return false;
  }
  le::put_u16(hdr(c) + kSwapOutsOff, static_cast<std::uint16_t>(chunk_swap_outs(c) + 1));
  // The victim does not yet carry the swapped flag, so this free leaves the entry just written in
  // the swap file alone. The flag comes only with the stub.
  free_sub_chunk(c, v, false);
  // The freed block is at least two units, so a place for the stub exists.
  make_stub(c, v, s);
  crunch_chunks(c);
  return true;
}

// --- Lookup and locks --------------------------------------------------------

namespace {

std::uint8_t* finish_read_back(Chunk* c, std::uint8_t* buf, std::int32_t reading_id, std::int32_t v,
                               bool lock) {
  le::put_u16(hdr(c) + kSwapInsOff, static_cast<std::uint16_t>(chunk_swap_ins(c) + 1));
  // The buffer was locked under the reading id, and that id is about to disappear.
  // lock_cache_enter below records the address under the real id.
  lock_cache_forget(c, reading_id);
  // The stub goes; the sub-chunk itself lives on in the buffer, so its
  // owner is not told of a free.
  free_sub_chunk(c, v, false);
  std::uint8_t* h = buf - kSubHeaderSize;
  // The id changes only after the stub is gone. While both carried v, a walk would stop at
  // whichever came first. If read_back already removed the stub, the free above finds nothing and
  // returns.
  set_sc_id(h, v);
  call_chunk_hook(c, HookSlot::OnSwapIn, v, buf);
  if (lock) {
    set_sc_flags(h, static_cast<std::uint8_t>(sc_flags(h) | kScLocked));
    set_sc_lock_count(h, 1);
    lock_cache_enter(c, v, buf);
  } else {
    // read_back locked the buffer for its own use. A plain fetch must leave the sub-chunk
    // unlocked, so that pin is taken off here.
    set_sc_flags(h, static_cast<std::uint8_t>(sc_flags(h) & ~kScLocked));
    set_sc_lock_count(h, 0);
  }
  return buf;
}

std::uint8_t* swap_back_in(Chunk* c, std::uint8_t* stub, bool lock) {
  std::int32_t v = sc_id(stub);
  // Separate reading ids keep the buffer of a locking read-back apart from that of a fetch.
  std::int32_t reading_id = lock ? kLockReadId : kFetchReadId;
  std::uint8_t* buf = read_back(c, stub, reading_id, lock);
  if (!buf) return nullptr;
  return finish_read_back(c, buf, reading_id, v, lock);
}

}  // namespace

namespace {

// fetch_chunk and lock_chunk: the lock cache first, then a walk; a stub is
// read back. `lock` pins the sub-chunk once more.
std::uint8_t* look_up(Chunk* c, std::int32_t id, bool lock) {
  if (!c) return nullptr;
  std::uint8_t* p = lock_cache_find(c, id);
  if (p) {
    // Cached addresses point at data, with the header directly before it. The locked flag needs no
    // test here, since entries are made for locked sub-chunks and dropped at the last unlock.
    std::uint8_t* h = p - kSubHeaderSize;
    stamp_now(h);
    if (lock) set_sc_lock_count(h, static_cast<std::int16_t>(sc_lock_count(h) + 1));
  } else {
    std::uint8_t* h = find_used(c, id);
    if (!h) {
      forget_locked(c, id);
      return nullptr;
    }
    if (sc_flags(h) & kScSwapped) {
      p = swap_back_in(c, h, lock);
      if (!p) return nullptr;
    } else {
      if (lock) {
        // Without the locked flag the stored count means nothing, so it restarts at 0 and the
        // first lock gives 1. A sub-chunk that is locked but absent from the cache keeps its count
        // and gains one.
        if (!(sc_flags(h) & kScLocked)) set_sc_lock_count(h, 0);
        set_sc_flags(h, static_cast<std::uint8_t>(sc_flags(h) | kScLocked));
      }
      stamp_now(h);
      p = sc_data(h);
      if (lock) {
        set_sc_lock_count(h, static_cast<std::int16_t>(sc_lock_count(h) + 1));
        lock_cache_enter(c, id, p);
      }
    }
  }
  note_locked(c, id);
  return p;
}

}  // namespace

std::uint8_t* fetch_chunk(Chunk* c, std::int32_t id) { return look_up(c, id, false); }
std::uint8_t* lock_chunk(Chunk* c, std::int32_t id) { return look_up(c, id, true); }

// Locks nest: after two lock_chunk calls the first unlock leaves a count of 1 and the pin in
// place, and the second clears the flag and the cache entry. An unlocked sub-chunk is left as it
// is, and its address is still returned.
std::uint8_t* unlock_chunk(Chunk* c, std::int32_t id) {
  if (!c) return nullptr;
  std::uint8_t* h = find_used(c, id);
  if (!h) {
    forget_locked(c, id);
    return nullptr;
  }
  if (sc_flags(h) & kScLocked) {
    std::int16_t n = sc_lock_count(h);
    if (n > 0) --n;
    set_sc_lock_count(h, n);
    if (n == 0) {
      set_sc_flags(h, static_cast<std::uint8_t>(sc_flags(h) & ~kScLocked));
      lock_cache_forget(c, id);
    }
  }
  return sc_data(h);
}

std::int16_t chunk_lock_count(Chunk* c, std::int32_t id) {
  if (!c) return 0;
  std::uint8_t* h = find_used(c, id);
  // The flag decides, not the count field.
  if (!h || !(sc_flags(h) & kScLocked)) return 0;
  return sc_lock_count(h);
}

// Gives the room in whole units, not the size once asked for: a request of 15 bytes takes 4 units
// and reports 28. For a stub it reports the size the data will have once read back.
std::uint16_t chunk_data_size(Chunk* c, std::int32_t id) {
  if (!c) return 0;
  std::uint8_t* h = find_used(c, id);
  if (!h) return 0;
  std::uint32_t units;
  if (sc_flags(h) & kScSwapped) {
    units = sc_stamp(h);
  } else {
    units = sc_size(h);
    // Asking for the size raises the stamp by one, so this query writes to the header. The stamp
    // of a stub must stay untouched, as it holds the size.
    set_sc_stamp(h, sc_stamp(h) + 1);
  }
  // A header-only sub-chunk has no data (not a negative count).
  if (units < 2) return 0;
  return static_cast<std::uint16_t>(units * kUnit - 2 * kUnit);
}

void free_chunk(Chunk* c, std::int32_t id) { free_sub_chunk(c, id, true); }

// --- Consistency check -------------------------------------------------------

std::int32_t check_chunks(Chunk* c) {
  if (!c) {
    log_line("check_chunks(NULL)");
    ProcessError(kErrInternal, "check_chunks", 2);
    return 0;
  }
  const ProfileTexts& texts = profile_table().texts;
  std::uint32_t sum = 0, used = 0;
  // Starts below any real size, so that no free block at all can be told from a small one.
  std::int32_t largest = -1;
  std::uint32_t first_data = chunk_first_offset(c) + kSubHeaderSize;
  for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
    std::uint16_t size = sc_size(h);
    sum += size;
    if (sc_is_free(h)) {
      if (static_cast<std::int32_t>(size) > largest) largest = size;
      continue;
    }
    used += size;
    // Header-only sub-chunks have no signature, and stubs are skipped whatever their size.
    if (size > 1 && !(sc_flags(h) & kScSwapped)) {
      std::uint8_t* trailer = h + (size - 1) * kUnit;
      if (std::memcmp(trailer, kSignature, kUnit) != 0) {
        std::string label = label_for_chunk(c, sc_id(h));
        std::string addr = chunk_address_text(c, hdr(c) + first_data);
        log_line(texts.check_signature, chunk_name(c).c_str(), addr.c_str(), label.c_str());
        log_hex_dump(h, static_cast<std::int32_t>(size * kUnit));
        // The signature is restored after the damaged bytes were logged, so the dump shows the
        // damage and the next check does not report the same block again.
        std::memcpy(trailer, kSignature, kUnit);
        dump_chunks(c);
      }
    }
  }
  if (sum != chunk_total_units(c)) {
    log_line(texts.check_total, chunk_name(c).c_str(), static_cast<int>(sum),
             static_cast<int>(chunk_total_units(c)));
    dump_chunks(c);
  }
  // Only ever raised here. The used count includes the headers, signatures and stubs, not just
  // data.
  if (used > chunk_max_used(c)) le::put_u16(hdr(c) + kMaxUsedOff, static_cast<std::uint16_t>(used));
  if (largest < 0) return 0;
  return largest * static_cast<std::int32_t>(kUnit) - 2 * static_cast<std::int32_t>(kUnit);
}

// --- Lock cache --------------------------------------------------------------

namespace {
// An entry is a 32-bit id followed by the 32-bit offset of the data from the chunk's start. Offset
// 0 marks an empty entry, which works because the chunk's own header lies there.
std::uint8_t* lock_entry(Chunk* c, std::size_t i) { return hdr(c) + kLockCacheOff + i * kLockEntrySize; }
}  // namespace

std::uint8_t* lock_cache_find(Chunk* c, std::int32_t id) {
  if (!c) return nullptr;
  for (std::size_t i = 0; i < kLockCacheEntries; ++i) {
    std::uint8_t* e = lock_entry(c, i);
    std::uint32_t off = le::get_u32(e + 4);
    if (off != 0 && le::get_i32(e) == id) return hdr(c) + off;
  }
  return nullptr;
}

void lock_cache_enter(Chunk* c, std::int32_t id, std::uint8_t* data) {
  const ProfileTable& pt = profile_table();
  std::uint32_t off = offset_in_chunk(c, data);
  for (std::size_t i = 0; i < kLockCacheEntries; ++i) {
    std::uint8_t* e = lock_entry(c, i);
    // An id already present is updated in place, so an id never takes two entries.
    if (le::get_u32(e + 4) != 0 && le::get_i32(e) == id) {
      if (le::get_u32(e + 4) != off && pt.lock_cache_mismatch_note)
        DebugMessage("Lock of Previously Locked chunk Address MIS-MATCH");
      le::put_u32(e + 4, off);
      return;
    }
  }
  for (std::size_t i = 0; i < kLockCacheEntries; ++i) {
    std::uint8_t* e = lock_entry(c, i);
    if (le::get_u32(e + 4) == 0) {
      le::put_i32(e, id);
      le::put_u32(e + 4, off);
      return;
    }
  }
  // Without an entry the sub-chunk is still locked; each lookup merely has to walk to it.
  if (!pt.lock_cache_drops_oldest) return;  // a full cache takes nothing more
  // The oldest entry (the last) drops out; its sub-chunk stays locked and is
  // found by walking.
  std::memmove(lock_entry(c, 1), lock_entry(c, 0), (kLockCacheEntries - 1) * kLockEntrySize);
  le::put_i32(lock_entry(c, 0), id);
  le::put_u32(lock_entry(c, 0) + 4, off);
}

void lock_cache_forget(Chunk* c, std::int32_t id) {
  if (!c) return;
  for (std::size_t i = 0; i < kLockCacheEntries; ++i) {
    std::uint8_t* e = lock_entry(c, i);
    // The scan does not stop at the first match, so no entry with the id survives.
    if (le::get_i32(e) == id) {
      le::put_i32(e, -1);
      le::put_u32(e + 4, 0);
    }
  }
}

void dump_lock_cache(Chunk* c) {
  if (!c) return;
  for (std::size_t i = 0; i < kLockCacheEntries; ++i) {
    std::uint8_t* e = lock_entry(c, i);
    std::uint32_t off = le::get_u32(e + 4);
    if (off == 0) continue;
    log_line("ID: %9ld PTR: %s", static_cast<long>(le::get_i32(e)),
             chunk_address_text(c, hdr(c) + off).c_str());
  }
}

// --- ZUL trace filter ----------------------------------------------------------

int trace_listed(std::string_view name) {
  if (!profile_table().trace_filter) return 0;
  if (!g_pool.zul_set) {
    std::optional<std::string> v = dos::get_env("ZUL");
    // A missing setting is not remembered, so the environment is asked again at the next call.
    // Once found, the value is kept in g_pool.
    if (!v) return 0;
    g_pool.zul = *v;
    g_pool.zul_set = true;
  }
  std::string_view list = g_pool.zul;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = list.find(';', start);
    std::string_view entry =
        list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An entry longer than the name cannot be a prefix of it. The entry sch matches SCHEMA, but
    // schemas does not.
    if (entry.size() <= name.size()) {
      bool match = true;
      for (std::size_t i = 0; i < entry.size() && match; ++i) {
        match = dos::ascii_upper(entry[i]) == dos::ascii_upper(name[i]);
      }
      if (match) return 1;
    }
    // No separator after this entry means it was the last one.
    if (end == std::string_view::npos) return 0;
    start = end + 1;
  }
}

// --- Nested chunks -----------------------------------------------------------

bool sub_chunk_holds_chunk(Chunk* c, std::uint8_t* h) {
  (void)c;
  std::int32_t id = sc_id(h);
  if (id == kFreeId || is_system_id(id)) return false;
  if (sc_flags(h) & kScSwapped) return false;
  std::uint16_t size = sc_size(h);
  // The size test comes before the nested header is read: 15 units give 182 data bytes, enough to
  // contain the 138-byte chunk header.
  if (size < kMinNestedUnits) return false;
  const Chunk* nested = as_chunk(sc_data(h));
  std::uint32_t area = size * kUnit - 2 * kUnit;
  if (chunk_first_offset(nested) != kChunkHeaderSize) return false;
  // The three extra units belong to the space a nested chunk takes beyond its own total. A
  // sub-chunk of 20 units has 252 data bytes: a nested total of 5 needs 138 + 8 x 14 = 250 and
  // fits, a total of 6 needs 264 and does not.
  std::uint32_t needed = kChunkHeaderSize + (chunk_total_units(nested) + 3u) * kUnit;
  return needed <= area;
}

}  // namespace dblib
