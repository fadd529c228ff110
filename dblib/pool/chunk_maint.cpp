#include "dblib/pool/chunk_maint.h"

#include <cstdint>
#include <cstring>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/pool/chunk_hooks.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/pool/swap_file.h"

namespace dblib {

using namespace layout;

namespace {

bool seams_for_schema(const Chunk* c) {
  return profile_table().locked_chunk_list && chunk_name(c) == kSchemaRecordChunk;
}

std::uint32_t data_bytes(std::uint16_t units) { return units >= 2 ? units * kUnit - 2 * kUnit : 0; }

}  // namespace

std::int32_t id_of_data(const std::uint8_t* data) { return sc_id(data - kSubHeaderSize); }

void huge_copy(void* target, const void* source, std::int64_t n) {
  if (n <= 0 || !target || !source) return;
  std::memmove(target, source, static_cast<std::size_t>(n));
}

std::int32_t crunch_chunks(Chunk* c) {
  if (!c) return 0;
  bool restart = true;
  while (restart) {
    restart = false;
    for (std::uint8_t* f = first_sub_chunk(c); f; f = next_sub_chunk(c, f)) {
      if (!sc_is_free(f)) continue;
      std::uint8_t* r = next_sub_chunk(c, f);
      if (!r) continue;
      if (sc_is_free(r)) {
        log_line(profile_table().texts.crunch_two_free, chunk_name(c).c_str());
        dump_chunks(c);
        continue;
      }
      if (sc_flags(r) & kScLocked) continue;
      // R moves down over F; F's free units follow it.
      std::uint8_t saved[kSubHeaderSize];
      std::memcpy(saved, r, kSubHeaderSize);
      std::uint16_t fsize = sc_size(f);
      std::uint16_t rsize = sc_size(saved);
      std::uint8_t rflags = sc_flags(saved);
      std::uint8_t* s = next_sub_chunk(c, r);
      bool s_free = s && sc_is_free(s);
      bool s_last = s && (sc_flags(s) & kScLast);
      std::uint16_t ssize = s ? sc_size(s) : 0;
      std::memmove(f + kSubHeaderSize, r + kSubHeaderSize, rsize * kUnit - kSubHeaderSize);
      std::memcpy(f, saved, kSubHeaderSize);
      set_sc_flags(f, static_cast<std::uint8_t>(rflags & ~kScLast));
      std::uint8_t* g = f + rsize * kUnit;
      set_sc_id(g, kFreeId);
      set_sc_size(g, fsize);
      set_sc_flags(g, 0);
      set_sc_stamp(g, 0);
      set_sc_lock_count(g, 0);
      if (!s) {
        set_sc_flags(g, kScLast);
      } else if (s_free) {
        set_sc_size(g, static_cast<std::uint16_t>(fsize + ssize));
        if (s_last) set_sc_flags(g, kScLast);
      }
      if (!(rflags & kScSwapped)) call_chunk_hook(c, HookSlot::OnMoved, sc_id(f), sc_data(f));
      restart = true;
      break;
    }
  }
  std::uint16_t largest = 0;
  for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h))
    if (sc_is_free(h) && sc_size(h) > largest) largest = sc_size(h);
  return largest > 2 ? static_cast<std::int32_t>(data_bytes(largest)) : 0;
}

namespace {

// The best-scoring victim whose data is at most `limit` bytes.
std::uint8_t* best_victim(Chunk* c, std::int64_t limit) {
  for (int pass = 0; pass < 2; ++pass) {
    std::uint8_t* best = nullptr;
    std::uint32_t best_score = 0;
    for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
      std::uint8_t fl = sc_flags(h);
      if (sc_is_free(h) || (fl & (kScLocked | kScSwapped))) continue;
      if (pass == 0 && (fl & kScResident)) continue;
      // A header-only sub-chunk has no data to write out.
      if (sc_size(h) <= 1) continue;
      if (static_cast<std::int64_t>(data_bytes(sc_size(h))) > limit) continue;
      // Kept as the stored behaviour expects: the product is taken as 16
      // bits and the difference as unsigned 32 bits, so a sub-chunk whose
      // stamp is below 8 x its size scores as the newest.
      std::uint16_t weight = static_cast<std::uint16_t>(8u * sc_size(h));
      std::uint32_t score = sc_stamp(h) - weight;
      if (!best || score < best_score) {
        best = h;
        best_score = score;
      }
    }
    if (best) return best;
  }
  return nullptr;
}

}  // namespace

std::uint8_t* pick_swap_victim(Chunk* c) {
  if (!c) return nullptr;
  if (seams_for_schema(c) && pool_seams().evict_locked_chunk) pool_seams().evict_locked_chunk(c);
  return best_victim(c, INT64_MAX);
}

std::uint8_t* next_swap_victim(Chunk* c, bool* swap_full) {
  if (swap_full) *swap_full = false;
  std::uint8_t* v = pick_swap_victim(c);
  if (!v || !swap_file_is_open()) return v;
  if (swap_can_take(data_bytes(sc_size(v)))) return v;
  // A victim the swap file has no place for would end the search for room
  // although a smaller one could go.
  std::uint8_t* fits = best_victim(c, swap_room());
  if (!fits && swap_full) *swap_full = true;
  return fits;
}

void swap_out_sub_chunks(Chunk* c) {
  if (!c) return;
  while (std::uint8_t* v = next_swap_victim(c, nullptr)) {
    if (!swap_out_one(c, v)) break;  // the swap file takes no more this round
    check_chunks(c);
  }
}

int nested_chunk_empty(Chunk* nested) {
  std::uint8_t* h = first_sub_chunk(nested);
  return sc_size(h) == chunk_total_units(nested) ? 1 : 0;
}

void free_empty_nested_chunks(Chunk* c) {
  if (!c || !chunk_is_nested_parent(c)) return;
  for (;;) {
    std::int32_t found = kFreeId;
    bool any = false;
    for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
      std::int32_t id = sc_id(h);
      if (sc_flags(h) & kScLocked) continue;
      if ((id <= -1 && id >= -4) || (id <= -20 && id >= -25)) continue;
      if (!sub_chunk_holds_chunk(c, h)) continue;  // unformatted: no chunk to look at
      if (!nested_chunk_empty(as_chunk(sc_data(h)))) continue;
      found = id;
      any = true;
      break;
    }
    if (!any) return;
    free_chunk(c, found);
  }
}

namespace {

std::int32_t oldest(Chunk* c, bool skip_locked) {
  if (!c) return kFreeId;
  std::int32_t id = kFreeId;
  std::uint32_t best = 0;
  bool have = false;
  for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
    if (sc_is_free(h)) continue;
    if (skip_locked && (sc_flags(h) & kScLocked)) continue;
    std::uint32_t st = sc_stamp(h);
    if (st >= 2147483647u) continue;
    if (!have || st < best) {
      best = st;
      id = sc_id(h);
      have = true;
    }
  }
  return id;
}

}  // namespace

std::int32_t oldest_sub_chunk(Chunk* c) { return oldest(c, false); }
std::int32_t oldest_unlocked_sub_chunk(Chunk* c) { return oldest(c, true); }

void free_oldest_sub_chunk(Chunk* c) {
  std::int32_t id = oldest_sub_chunk(c);
  if (id != kFreeId) free_chunk(c, id);
}

void free_oldest_unlocked_sub_chunk(Chunk* c) {
  std::int32_t id = oldest_unlocked_sub_chunk(c);
  if (id != kFreeId) free_chunk(c, id);
}

namespace {

// Sets the lock state a resized sub-chunk carries on: `count` locks (the
// caller's), none when 0.
void give_locks(Chunk* c, std::int32_t id, std::uint8_t* data, std::int16_t count) {
  std::uint8_t* h = data - kSubHeaderSize;
  if (count > 0) {
    set_sc_flags(h, static_cast<std::uint8_t>(sc_flags(h) | kScLocked));
    set_sc_lock_count(h, count);
    lock_cache_enter(c, id, data);
  } else {
    set_sc_flags(h, static_cast<std::uint8_t>(sc_flags(h) & ~kScLocked));
    set_sc_lock_count(h, 0);
  }
}

std::uint8_t* resize_locked(Chunk* c, std::int32_t id, std::uint32_t n) {
  crunch_chunks(c);
  std::uint8_t* old = lock_chunk(c, id);
  if (!old) return nullptr;
  std::uint8_t* oh = old - kSubHeaderSize;
  std::uint16_t old_units = sc_size(oh);
  std::uint32_t old_bytes = data_bytes(old_units);
  // Only the old data is copied (not its trailer and the next header).
  std::uint32_t copied = old_bytes < n ? old_bytes : n;
  std::int16_t caller_locks = static_cast<std::int16_t>(sc_lock_count(oh) - 1);

  // Allocations that a later step can still make good are quiet: only a
  // resize that fails as a whole is reported.
  if (std::uint8_t* fresh = quiet_alloc_chunk_units(c, kResizeId, n)) {
    huge_copy(fresh, old, copied);
    free_chunk(c, id);
    std::uint8_t* nh = fetch_chunk(c, kResizeId) - kSubHeaderSize;
    set_sc_id(nh, id);
    give_locks(c, id, fresh, caller_locks);
    call_chunk_hook(c, HookSlot::OnMoved, id, fresh);
    return fresh;
  }

  // Through a temporary copy the sub-chunk is freed and made anew, and a
  // grow that then fails could bring it back elsewhere: a caller holding it
  // locked must not see it move, so a locked sub-chunk takes this road only
  // to shrink (which always finds its own freed units).
  bool can_fail = n > old_bytes;
  void* temp = nullptr;
  if (!(caller_locks > 0 && can_fail) && copied > 0) temp = get_temporary_block(copied);
  if ((caller_locks > 0 && can_fail) || (copied > 0 && !temp)) {
    ProcessError(kErrResize, "resize_sub_chunk", 1, chunk_name(c) + " " + id_number_label(id));
    unlock_chunk(c, id);  // the lock taken above
    return nullptr;
  }
  huge_copy(temp, old, copied);
  free_chunk(c, id);
  std::uint8_t* fresh = quiet_alloc_chunk_units(c, id, n);
  if (fresh) {
    huge_copy(fresh, temp, copied);
    if (temp) release_temporary_block(temp);
    give_locks(c, id, fresh, caller_locks);
    call_chunk_hook(c, HookSlot::OnMoved, id, fresh);
    return fresh;
  }
  // No room for the new size: the old size fits again where it was freed.
  std::uint8_t* back = quiet_alloc_chunk_units(c, id, old_bytes);
  if (back) {
    huge_copy(back, temp, copied);
    give_locks(c, id, back, caller_locks);
    if (back != old) call_chunk_hook(c, HookSlot::OnMoved, id, back);
  } else {
    log_line("resize_sub_chunk(%s): %s LOST", chunk_name(c).c_str(), id_number_label(id).c_str());
  }
  if (temp) release_temporary_block(temp);
  ProcessError(kErrResize, "resize_sub_chunk", 1, chunk_name(c) + " " + id_number_label(id));
  return nullptr;
}

}  // namespace

std::uint8_t* resize_sub_chunk(Chunk* c, std::int32_t id, std::uint32_t n) {
  if (!c || id == kFreeId) return nullptr;
  PoolSeams& seams = pool_seams();
  bool schema = seams_for_schema(c);
  if (schema && seams.forget_locked_chunk) seams.forget_locked_chunk(c, id);
  std::uint8_t* p;
  {
    PoolOwnLocks own;
    p = resize_locked(c, id, n);
  }
  if (schema) {
    if (p && seams.note_locked_chunk) seams.note_locked_chunk(c, id);
    if (!p && seams.forget_locked_chunk) seams.forget_locked_chunk(c, id);
  }
  return p;
}

void free_all_sub_chunks(Chunk* c) {
  if (!c) return;
  for (;;) {
    std::uint8_t* plain = nullptr;
    std::uint8_t* any = nullptr;
    for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
      if (sc_is_free(h)) continue;
      if (sc_flags(h) == 0 && (!plain || sc_size(h) < sc_size(plain))) plain = h;
      if (!any || sc_size(h) < sc_size(any)) any = h;
    }
    std::uint8_t* pick = plain ? plain : any;
    if (!pick) return;
    free_chunk(c, sc_id(pick));
  }
}

void close_chunk(Chunk* c) {
  if (!c) return;
  PoolSeams& seams = pool_seams();
  if (seams_for_schema(c) && seams.evict_locked_chunk) {
    while (seams.evict_locked_chunk(c)) {}
  }
  free_all_sub_chunks(c);
  log_line(profile_table().texts.close_chunk, chunk_name(c).c_str(), chunk_total_units(c), chunk_max_used(c),
           chunk_swap_outs(c), chunk_swap_ins(c));
  LibrarySettings& s = library_settings();
  if (seams.flat_cache == c) seams.flat_cache = nullptr;
  // A closed master chunk is gone: nothing may be carved from it any more.
  if (s.master_chunk == c) s.master_chunk = nullptr;
  // The block goes back where it came from: a sub-chunk of the master chunk
  // when it lies in it, else its heap.
  release_chunk_memory(c);
}

}  // namespace dblib
