/*
 * Keeps up to two flat class files open and reads their index entries, records and keys. Opening
 * checks the header and the index structure before a slot is filled, and the readers bound every
 * record number and position by that checked header. A key lookup goes from key position through
 * the index entry to a record number, then to the cached key or, failing that, the stored record.
 * The slots, class list, refused files and use counter live in one static state, while the pages
 * live in the flat cache and must be dropped whenever their slot or index changes.
 */
#include "dblib/flat/flat_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dblib/base/msg_log.h"
#include "dblib/flat/flat_cache.h"
#include "dblib/flat/flat_check.h"
#include "dblib/schema/key_compare.h"
#include "platform/dos/ascii.h"

namespace dblib {

namespace {

// Identity of a refused file. All five fields are compared, so a missing file (exists false, the
// rest zero) stops matching as soon as the file appears.
struct RefusedFlatFile {
  std::string name;
  bool exists = false;
  std::int64_t length = 0;
  std::uint16_t date = 0, time = 0;
  bool operator==(const RefusedFlatFile&) const = default;
};

struct FlatState {
  FlatFileSlot slots[kFlatSlots];
  // The index whose pages a slot has cached, -1 none.
  int cached_index[kFlatSlots] = {-1, -1};
  std::vector<std::pair<std::int16_t, std::int16_t>> classes;
  std::uint32_t use_counter = 0;
  // Files refused at open in this run, as they were then: each is refused
  // (and logged) once; the same name is checked again only when the file
  // has come into being or changed.
  std::vector<RefusedFlatFile> refused;
};

FlatState& state() {
  static FlatState s;
  return s;
}

// The slot when it is in range and holds an open file, else nullptr; the readers below use it as
// their first check.
FlatFileSlot* open_slot(int slot) {
  if (slot < 0 || slot >= kFlatSlots) return nullptr;
  FlatFileSlot* s = &state().slots[slot];
  return s->cls == -1 || s->file < 0 ? nullptr : s;
}

// The counter is raised before it is stored, so a used slot has a stamp of at least 1 and the
// lower stamp is the less recent use.
void stamp(FlatFileSlot* s) { s->stamp = ++state().use_counter; }

// Reads n bytes at offset; true when all of them came.
bool read_at(dos::Handle h, std::int64_t offset, void* buffer, std::size_t n) {
  if (offset < 0) return false;
  std::int64_t pos = 0;
  if (dos::seek(h, offset, dos::Whence::Begin, &pos) != dos::kOk) return false;
  std::size_t got = 0;
  return dos::read(h, buffer, n, &got) == dos::kOk && got == n;
}

// Page ids carry the slot and page number but no index, so the note of which index is cached must
// be cleared together with the pages.
void free_pages(int slot) {
  free_flat_slot_pages(slot);
  state().cached_index[slot] = -1;
}

bool ends_with_btr(std::string_view name) { return dos::ascii_ends_with_nocase(name, ".btr"); }

}  // namespace

FlatFileSlot* flat_slots() { return state().slots; }

// Held apart from the state, so reset_flat_files leaves the installed callbacks in place.
FlatSeams& flat_seams() {
  static FlatSeams seams;
  return seams;
}

// Handles are closed before the state is overwritten, as the slots are what holds them. Unlike
// close_flat_slot, this does not call slot_closed.
void reset_flat_files() {
  for (int k = 0; k < kFlatSlots; ++k)
    if (state().slots[k].file >= 0) dos::close(state().slots[k].file);
  CloseFlatCache();
  state() = FlatState{};
  reset_flat_cache_settings();
}

// The lookup comes before the limit test, so a listed pair still answers 1 when the list is full.
int AddFlatClass(std::int16_t cls, std::int16_t subtype) {
  if (IsFlatClass(cls, subtype)) return 1;
  auto& list = state().classes;
  if (list.size() >= static_cast<std::size_t>(kMaxFlatClasses)) return 0;
  list.emplace_back(cls, subtype);
  return 2;
}

int RemoveFlatClass(std::int16_t cls, std::int16_t subtype) {
  auto& list = state().classes;
  auto it = std::find(list.begin(), list.end(), std::make_pair(cls, subtype));
  if (it == list.end()) return 1;
  // Later pairs move down by one, so a position taken from IsFlatClass before this no longer
  // holds. An open file of the pair stays open.
  list.erase(it);
  for (int k = 0; k < kFlatSlots; ++k)
    if (open_slot(k) && state().slots[k].cls == cls && state().slots[k].subtype == subtype) free_pages(k);
  return 0;
}

int IsFlatClass(std::int16_t cls, std::int16_t subtype) {
  const auto& list = state().classes;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].first == cls && list[i].second == subtype) return static_cast<int>(i) + 1;
  return 0;
}

std::string flat_file_name(std::string_view name) {
  std::string out(name);
  if (ends_with_btr(name)) out.replace(out.size() - 4, 4, ".dat");
  return out;
}

int FlatFileSlotOf(std::int16_t cls, std::int16_t subtype) {
  for (int k = 0; k < kFlatSlots; ++k) {
    FlatFileSlot* s = open_slot(k);
    if (s && s->cls == cls && s->subtype == subtype) {
      stamp(s);
      return k + 1;
    }
  }
  return 0;
}

// Works on a free slot too, but then makes no callback.
void close_flat_slot(int slot) {
  if (slot < 0 || slot >= kFlatSlots) return;
  FlatFileSlot& s = state().slots[slot];
  bool was_open = s.cls != -1;
  free_pages(slot);
  if (s.file >= 0) dos::close(s.file);
  s = FlatFileSlot{};
  // Called after the slot is reset, so the callback already finds it free. Slot 0 is reported as
  // -2 and slot 1 as -3.
  if (was_open && flat_seams().slot_closed) flat_seams().slot_closed(flat_table_slot(slot));
}

int OpenFlatFile(std::int16_t cls, std::int16_t subtype, std::string_view class_file_name) {
  // A pair that is already open is answered from its slot, and the file name is not looked at.
  if (int k = FlatFileSlotOf(cls, subtype)) return k;
  const std::string name = flat_file_name(class_file_name);
  // A free slot, else the one used less recently (slot 0 on a tie).
  int slot = -1;
  for (int k = 0; k < kFlatSlots && slot < 0; ++k)
    if (state().slots[k].cls == -1) slot = k;
  if (slot < 0) {
    slot = state().slots[1].stamp < state().slots[0].stamp ? 1 : 0;
    // The old file goes before the new one is tried, so a refusal further down leaves this slot
    // free.
    close_flat_slot(slot);
  }
  // A flat file is only ever read here; one that does not exist is an
  // error (an empty file would have no header to read).
  dos::Handle h = -1;
  RefusedFlatFile seen;
  seen.name = name;
  // Captures h and seen by reference: it closes whatever handle is open by then and records as
  // much of the file's identity as is known by then.
  auto refuse = [&](const char* problem) {
    auto& refused = state().refused;
    if (std::find(refused.begin(), refused.end(), seen) == refused.end()) {
      log_line("OpenFlatFile(%s): %s", name.c_str(), problem);
      refused.push_back(seen);
    }
    if (h >= 0) dos::close(h);
    return 0;
  };
  // Falls back to read access, which is enough for the reads made here.
  if (dos::open(name, dos::Access::ReadWrite, &h) != dos::kOk &&
      dos::open(name, dos::Access::Read, &h) != dos::kOk) {
    // Keeps refuse from closing a handle that was never opened.
    h = -1;
    return refuse("cannot open");
  }
  seen.exists = true;
  std::uint8_t raw[flat::kHeaderSize];
  std::int64_t length = 0;
  if (dos::length(h, &length) != dos::kOk || dos::get_file_time(h, &seen.date, &seen.time) != dos::kOk)
    return refuse("no header");
  seen.length = length;
  auto& refused = state().refused;
  // The same file refused before: refused again without a word.
  if (std::find(refused.begin(), refused.end(), seen) != refused.end()) return refuse("");
  if (!read_at(h, 0, raw, sizeof raw)) return refuse("no header");
  // The header goes first because the structure check finds the index blocks and records from its
  // counts.
  std::string problem = check_flat_header(decode_flat_header(raw), length);
  // Every index entry must name a live slot whose position entry points
  // back at it: a free slot's bytes would otherwise be taken for a record.
  if (problem.empty())
    problem = check_flat_structure(
        decode_flat_header(raw),
        [h](std::int64_t offset, std::uint8_t* out, std::size_t n) { return read_at(h, offset, out, n); });
  if (!problem.empty()) return refuse(problem.c_str());
  FlatFileSlot& s = state().slots[slot];
  s = FlatFileSlot{};
  s.cls = cls;
  s.subtype = subtype;
  // From here the slot owns the handle, and close_flat_slot closes it.
  s.file = h;
  s.file_length = length;
  s.header = decode_flat_header(raw);
  s.current = -1;
  s.position = -1;
  s.key_number = kFlatNoKey;
  state().cached_index[slot] = -1;
  stamp(&s);
  return slot + 1;
}

int CloseFlatFile(std::int16_t cls, std::int16_t subtype) {
  for (int k = 0; k < kFlatSlots; ++k) {
    FlatFileSlot& s = state().slots[k];
    if (s.cls != -1 && s.cls == cls && s.subtype == subtype) {
      close_flat_slot(k);
      return k + 1;
    }
  }
  return 0;
}

int CloseFlatFiles() {
  state().refused.clear();
  int any = 0;
  for (int k = 0; k < kFlatSlots; ++k) {
    // Must be read before the close, which sets cls back to -1.
    if (state().slots[k].cls != -1) any = 1;
    close_flat_slot(k);
  }
  return any;
}

// With a record area at 80 and a record length of 12, record 2 is read from 80 + 2 x 16 = 112. The
// buffer must hold the record length plus the 4 prefix bytes.
int ReadFlatRecord(int slot, std::int32_t record, std::uint8_t* buffer) {
  FlatFileSlot* s = open_slot(slot);
  if (!s || record < 0 || record >= s->header.slots) return -1;
  const FlatFileHeader& h = s->header;
  if (!read_at(s->file, flat_record_offset(h, record), buffer,
               static_cast<std::size_t>(flat_stored_record_size(h))))
    return -1;
  return 0;
}

int FlatIndexEntry(int slot, std::int32_t i, int index, std::int16_t* out) {
  FlatFileSlot* s = open_slot(slot);
  if (!s) return -1;
  const FlatFileHeader& h = s->header;
  const std::int32_t entries = static_cast<std::int32_t>(h.active) + h.slots;
  if (index < 0 || index >= h.index_count || i < 0 || i >= entries) return -1;
  // A slot caches pages of one index at a time; asking for another index drops them all, so
  // switching back and forth costs rereads.
  if (state().cached_index[slot] != index) {
    free_pages(slot);
    state().cached_index[slot] = index;
  }
  const std::int64_t block = flat_index_block_offset(h, index);
  const int p = i / kIndexPageEntries;
  bool made = false;
  std::uint8_t* page = flat_cache_page(flat_index_page_id(slot, p), kIndexPageBytes, &made);
  std::uint8_t one[2];
  const std::uint8_t* at = nullptr;
  if (page) {
    if (made) {
      // The page's entries that lie in the file (the last page of the last
      // block may reach past its end).
      const std::int64_t from = block + static_cast<std::int64_t>(kIndexPageBytes) * p;
      std::int64_t n = std::min<std::int64_t>(kIndexPageBytes, s->file_length - from);
      // Bytes past the end of the file stay 0xFF, which reads as entry -1.
      std::memset(page, 0xFF, kIndexPageBytes);
      if (n <= 0 || !read_at(s->file, from, page, static_cast<std::size_t>(n))) {
        // Without this the unfilled page would be found on the next call with made false and taken
        // for file data.
        free_chunk(flat_cache(), flat_index_page_id(slot, p));
        return -1;
      }
    }
    at = page + 2 * (i % kIndexPageEntries);
  } else {
    // With no page to be had, the two bytes are read straight from the file.
    if (!read_at(s->file, block + 2 * static_cast<std::int64_t>(i), one, 2)) return -1;
    at = one;
  }
  std::int16_t v = le::get_i16(at);
  // With 5 slots and 3 active, entries 0 to 2 must hold 0 to 4, and entries 3 to 7 must hold -1 to
  // 2.
  bool ok = i < h.active ? (v >= 0 && v < h.slots) : (v >= -1 && v < h.active);
  if (!ok) {
    log_line("FlatIndexEntry(%d,%d,%d): entry %d out of range", slot, static_cast<int>(i), index, v);
    return -1;
  }
  *out = v;
  return 0;
}

int FlatPositionOf(int slot, std::int32_t record, int index, std::int16_t* out) {
  FlatFileSlot* s = open_slot(slot);
  if (!s || record < 0 || record >= s->header.slots) return -1;
  std::int16_t v = -1;
  // The position map follows the active record numbers: with 3 active, record 2 has its position
  // in entry 5. A value of -1 marks a free slot and counts as a failure here.
  if (FlatIndexEntry(slot, record + s->header.active, index, &v) != 0 || v < 0) return -1;
  *out = v;
  return 0;
}

int FlatReadAt(int slot, std::int32_t position, int index, std::int32_t* record, std::uint8_t* buffer) {
  FlatFileSlot* s = open_slot(slot);
  if (!s || position < 0 || position >= s->header.active) return -1;
  std::int16_t r = -1;
  if (FlatIndexEntry(slot, position, index, &r) != 0) return -1;
  if (ReadFlatRecord(slot, r, buffer) != 0) return -1;
  *record = r;
  return 0;
}

// A key page starts with one flag byte per key, followed by the keys. With 10 keys per page of 4
// bytes each, position 23 is place 3 of page 2, and its key starts at byte 10 + 3 x 4 = 22.
int FlatKey(int slot, std::int32_t position, int index, std::int32_t* record, std::uint8_t* buffer,
            const IndexEntry& entry, std::uint8_t* key, int* key_length, bool* read) {
  *read = false;
  FlatFileSlot* s = open_slot(slot);
  if (!s || position < 0 || position >= s->header.active) return -1;
  std::int16_t r = -1;
  // Must precede the key page lookup: it drops the pages of another index, and it also checks
  // index before key_lengths is read with it.
  if (FlatIndexEntry(slot, position, index, &r) != 0) return -1;
  *record = r;
  const int length = s->header.key_lengths[static_cast<std::size_t>(index)];
  *key_length = length;
  std::memset(key, 0, flat::kMaxKeyLength);
  const int per_page = flat_keys_per_page();
  const int p = position / per_page;
  const int place = position % per_page;
  bool made = false;
  std::uint8_t* page =
      flat_cache_page(flat_key_page_id(slot, p),
                      static_cast<std::uint32_t>(per_page) * static_cast<std::uint32_t>(length + 1), &made);
  // Only the flags need clearing, since a key is not read until its flag is set.
  if (page && made) std::memset(page, 0, static_cast<std::size_t>(per_page));
  std::uint8_t* cached = page ? page + per_page + place * length : nullptr;
  if (page && page[place]) {
    std::memcpy(key, cached, static_cast<std::size_t>(length));
    return 0;
  }
  // ReadFlatRecord makes no cache call, so the page pointer fetched above can still be written to
  // afterwards.
  if (ReadFlatRecord(slot, r, buffer) != 0) return -1;
  *read = true;
  std::uint8_t full[flat::kMaxKeyLength] = {};
  ExtractKey(buffer + flat::kPrefixSize, s->header.record_length, entry, full);
  std::memcpy(key, full, static_cast<std::size_t>(length));
  if (page) {
    std::memcpy(cached, full, static_cast<std::size_t>(length));
    // Set last, once the key bytes are in place.
    page[place] = 1;
  }
  return 0;
}

}  // namespace dblib
