/*
 * Hands out object numbers and keeps a small packed entry for each in pages that are chunks of the
 * pool schema_state().object_pages. Most single-entry reads and writes go through with_entry,
 * which turns the number into a page id and an offset, locks the page, runs a callback on the
 * entry and unlocks. One static TableState holds the object count and the page kept locked;
 * pages() renews it when the pool changes, so it runs before that state is relied on. A number
 * starts as new in DMReserveObject, gains a position through SetObjectPosition and becomes
 * reusable in release_object_entry.
 */
#include "dblib/objects/object_table.h"

#include <cstring>

#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/pool/chunk.h"
#include "dblib/schema/schema_cache.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

namespace {

struct TableState {
  ObjectNumber count = 0;
  // The pool the count belongs to: a new object-table pool starts a new run.
  Chunk* pool = nullptr;
  // Tells apart two pools that occupy the same address one after the other, where the pointer
  // alone would match and the old count would live on.
  std::int32_t pool_serial = 0;
  // memberimport: the page kept locked, -1 none.
  std::int32_t cached_page = -1;
};

TableState& state() {
  static TableState s;
  return s;
}

// The object-table pool, with the table's state renewed when the pool is a
// new one (a new start-up of the library).
Chunk* pages() {
  Chunk* c = schema_state().object_pages;
  TableState& s = state();
  if (c != s.pool || (c && chunk_serial(c) != s.pool_serial)) {
    // This also forgets cached_page: that lock was taken in the former pool and must not be
    // released in the new one.
    s = TableState{};
    s.pool = c;
    s.pool_serial = c ? chunk_serial(c) : 0;
  }
  return c;
}

// With 40 entries per page, number 85 lies in page 2 at entry 5, byte offset 50. Callers reject
// negative numbers first, since division truncates toward zero and -1 would land in page 0.
std::int32_t page_of(ObjectNumber n) { return n / object_page_entries(); }
std::uint8_t* entry_in(std::uint8_t* page, ObjectNumber n) {
  return page + static_cast<std::size_t>(n % object_page_entries()) * objtab::kEntrySize;
}

std::uint8_t* make_page(Chunk* c, std::int32_t id) {
  const std::size_t size = static_cast<std::size_t>(object_page_entries()) * objtab::kEntrySize;
  std::uint8_t* p = alloc_chunk_units(c, id, static_cast<std::uint32_t>(size));
  if (!p) return nullptr;
  std::memset(p, 0, size);
  // Zeroed flags would read as "in use", so the free flag has to be written into each entry.
  for (int i = 0; i < object_page_entries(); ++i) {
    std::uint8_t* e = p + static_cast<std::size_t>(i) * objtab::kEntrySize;
    le::put_i16(e + objtab::kSubtypeOff, -1);
    le::put_u16(e + objtab::kFlagsOff, objtab::kFlagFree);
  }
  return p;
}

// Locks page `id`, creating it when `create` is set. memberimport keeps the
// page used last locked: it is returned directly, and locking another page
// unlocks it.
std::uint8_t* lock_page(std::int32_t id, bool create) {
  Chunk* c = pages();
  if (!c) return nullptr;
  TableState& s = state();
  const bool cached = profile_table().cached_object_page;
  if (cached && s.cached_page == id) {
    if (std::uint8_t* p = fetch_chunk(c, id)) return p;
    // The page is gone from the pool, so its id is dropped before the code below could unlock it.
    s.cached_page = -1;
  }
  std::uint8_t* p = lock_chunk(c, id);
  if (!p && create) {
    if (!make_page(c, id)) return nullptr;
    p = lock_chunk(c, id);
  }
  if (!p) return nullptr;
  if (cached) {
    // The former page is released only once the new one is locked, so a failed lock leaves the
    // cache as it was. From here on, pointers into the former page are no longer covered by the
    // cache's lock.
    if (s.cached_page != -1) unlock_chunk(c, s.cached_page);
    s.cached_page = id;
  }
  return p;
}

void unlock_page(std::int32_t id) {
  Chunk* c = pages();
  if (!c) return;
  if (profile_table().cached_object_page && state().cached_page == id) return;
  unlock_chunk(c, id);
}

void free_page(std::int32_t id) {
  Chunk* c = pages();
  if (!c) return;
  // Forgotten before the chunk goes, or a later lock_page would try to unlock a freed page.
  if (state().cached_page == id) state().cached_page = -1;
  free_chunk(c, id);
}

// Returns a copy, which stays usable after the page is unlocked.
ObjectTableEntry decode_entry(const std::uint8_t* e) {
  ObjectTableEntry out;
  out.cls = le::get_i16(e + objtab::kClassOff);
  out.position = le::get_i32(e + objtab::kPositionOff);
  out.flags = le::get_u16(e + objtab::kFlagsOff);
  out.subtype = le::get_i16(e + objtab::kSubtypeOff);
  return out;
}

// Runs `work` on the number's entry with its page locked; false when there
// is no page (created first when `create` is set).
template <typename Work>
bool with_entry(ObjectNumber n, bool create, Work work) {
  if (n < 0) return false;
  std::int32_t id = page_of(n);
  std::uint8_t* page = lock_page(id, create);
  if (!page) return false;
  // The callback must not lock another page: with the one-page cache that would release this one
  // while it is in use.
  work(entry_in(page, n));
  unlock_page(id);
  return true;
}

}  // namespace

int object_page_entries() { return profile_table().object_page_entries; }

void reset_object_table() {
  state() = TableState{};
  pages();
}

ObjectNumber object_count() {
  // Called for its side effect: after a change of pool the count reads 0, not the former pool's
  // value.
  pages();
  return state().count;
}

std::uint8_t* GetObjectPage(ObjectNumber number) {
  if (number < 0) return nullptr;
  // This is the start of the page, not the number's entry, and the caller owes a matching
  // UnlockObjectPage.
  return lock_page(page_of(number), true);
}

void UnlockObjectPage(ObjectNumber number) {
  if (number >= 0) unlock_page(page_of(number));
}

void FreeObjectPage(ObjectNumber number) {
  // The neighbours go too: with 40 entries per page, number 45 drops entries 40 to 79.
  if (number >= 0) free_page(page_of(number));
}

bool ReadObjectEntry(ObjectNumber number, ObjectTableEntry* out) {
  // Reading never creates a page; on false, *out is left untouched.
  return with_entry(number, false, [&](std::uint8_t* e) { *out = decode_entry(e); });
}

std::int16_t DMObjectClass(ObjectNumber number) {
  ObjectTableEntry e;
  return ReadObjectEntry(number, &e) ? e.cls : -1;
}

void SetObjectPosition(ObjectNumber number, std::int32_t position) {
  with_entry(number, true, [&](std::uint8_t* e) {
    le::put_i32(e + objtab::kPositionOff, position);
    std::uint16_t f = le::get_u16(e + objtab::kFlagsOff);
    // A new entry goes from 0x04 to 0x08. A free flag survives, so GetObjectPosition still answers
    // -1 for a free entry.
    le::put_u16(e + objtab::kFlagsOff,
                static_cast<std::uint16_t>((f | objtab::kFlagPositioned) & ~objtab::kFlagNew));
  });
}

std::int32_t GetObjectPosition(ObjectNumber number) {
  ObjectTableEntry e;
  if (!ReadObjectEntry(number, &e)) return -1;
  if (e.flags & (objtab::kFlagFree | objtab::kFlagNew)) return -1;
  if (!(e.flags & objtab::kFlagPositioned)) return -1;
  return e.position;
}

void SetObjectSubtype(ObjectNumber number, std::int16_t subtype) {
  with_entry(number, true, [&](std::uint8_t* e) { le::put_i16(e + objtab::kSubtypeOff, subtype); });
}

std::int16_t GetObjectSubtype(ObjectNumber number) {
  ObjectTableEntry e;
  return ReadObjectEntry(number, &e) ? e.subtype : -1;
}

// Without flag 0x08 the position stays hidden from GetObjectPosition, which is why found_into in
// search.cpp calls SetObjectPosition afterwards.
void SetObjectFound(ObjectNumber number, std::int16_t cls, std::int16_t subtype, std::int32_t position) {
  with_entry(number, true, [&](std::uint8_t* e) {
    le::put_i16(e + objtab::kClassOff, cls);
    le::put_i16(e + objtab::kSubtypeOff, subtype);
    le::put_i32(e + objtab::kPositionOff, position);
  });
}

void DumpObjectPage(int page) {
  if (page < 0) return;
  std::uint8_t* p = lock_page(page, false);
  log_line("*** Page %d ***", page);
  if (!p) return;
  for (int i = 0; i < object_page_entries(); ++i) {
    ObjectTableEntry e = decode_entry(p + static_cast<std::size_t>(i) * objtab::kEntrySize);
    if (e.flags & objtab::kFlagFree) continue;
    log_line("%5d %10ld %4d %5d", e.cls, static_cast<long>(e.position), e.flags, e.subtype);
  }
  unlock_page(page);
}

ObjectNumber DMReserveObject(std::int16_t cls, std::int16_t subtype) {
  if (!pages()) return kNoObject;
  TableState& s = state();
  // The first free entry below the count, page by page.
  ObjectNumber chosen = -1;
  const int per_page = object_page_entries();
  for (ObjectNumber first = 0; first < s.count && chosen < 0; first += per_page) {
    std::int32_t id = page_of(first);
    // A page dropped by release_object_entry is made again here with all entries free, so its
    // numbers are reused.
    std::uint8_t* page = lock_page(id, true);
    if (!page) return kNoObject;
    // The last page is scanned only up to the count: with 45 objects and 40 per page, the second
    // pass covers 40 to 44.
    for (ObjectNumber n = first; n < first + per_page && n < s.count; ++n) {
      if (le::get_u16(entry_in(page, n) + objtab::kFlagsOff) & objtab::kFlagFree) {
        chosen = n;
        break;
      }
    }
    unlock_page(id);
  }
  bool grows = chosen < 0;
  if (grows) chosen = s.count;
  bool taken = with_entry(chosen, true, [&](std::uint8_t* e) {
    le::put_i16(e + objtab::kClassOff, cls);
    // Overwriting the flags drops 0x08, which hides the position left by the number's previous
    // holder; the position field itself is not cleared.
    le::put_u16(e + objtab::kFlagsOff, objtab::kFlagNew);
    le::put_i16(e + objtab::kSubtypeOff, subtype);
  });
  if (!taken) return kNoObject;
  // Raised only after the entry is written, so a failure leaves the count unchanged.
  if (grows) s.count = chosen + 1;
  return chosen;
}

void release_object_entry(ObjectNumber number) {
  if (number < 0 || !pages()) return;
  std::int32_t id = page_of(number);
  std::uint8_t* page = lock_page(id, false);
  if (!page) return;
  le::put_u16(entry_in(page, number) + objtab::kFlagsOff, objtab::kFlagFree);
  bool all_free = true;
  for (int i = 0; i < object_page_entries() && all_free; ++i)
    all_free = (le::get_u16(page + static_cast<std::size_t>(i) * objtab::kEntrySize + objtab::kFlagsOff) &
                objtab::kFlagFree) != 0;
  // The page where the next new number would go is kept: at count 45 page 1 stays even when all
  // free, while page 0 may go. Freeing takes the place of the unlock.
  if (all_free && id != page_of(state().count))
    free_page(id);
  else
    unlock_page(id);
}

}  // namespace dblib
