// The search over a flat file's sorted index (FlatSearch of
// dblib/flat/flat_file.h).
#include <algorithm>
#include <array>
#include <cstring>

#include "dblib/base/msg_log.h"
#include "dblib/base/search_types.h"
#include "dblib/flat/flat_file.h"
#include "dblib/schema/key_compare.h"

namespace dblib {

namespace {

// Where a key stands among the sorted keys of an index: `first` is the
// position of the first key not below it (active when none), `equal` says
// whether that key equals it. Equal keys sit side by side, so the ties of
// the key are the positions from `first` on while `equal` holds.
struct KeyBound {
  bool ok = true;  // false when an entry or record could not be read
  int first = 0;
  bool equal = false;
};

// Binary search for the first position whose key is not below `key`; with
// `past_equal`, the first whose key is above it.
KeyBound key_bound(int slot, int index, const IndexEntry& entry, const std::uint8_t* key, std::uint8_t* work,
                   bool past_equal) {
  KeyBound b;
  int lo = 0;
  int hi = flat_slots()[slot].header.active;
  bool equal_at_hi = false;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    std::uint8_t at_mid[flat::kMaxKeyLength];
    std::int32_t record = -1;
    int length = 0;
    bool read = false;
    if (FlatKey(slot, mid, index, &record, work, entry, at_mid, &length, &read) != 0) {
      b.ok = false;
      return b;
    }
    const int c = _DMCompareIndexes(entry, at_mid, key);
    if (c < 0 || (past_equal && c == 0)) {
      lo = mid + 1;
    } else {
      hi = mid;
      equal_at_hi = c == 0;
    }
  }
  b.first = lo;
  b.equal = equal_at_hi && lo < flat_slots()[slot].header.active;
  return b;
}

// One search of a slot's index: candidates are read into `work`, so that a
// miss leaves the caller's buffer as it was; `hi` is the position a miss
// leaves the slot at.
struct FlatFind {
  int slot;
  int index;
  const IndexEntry& entry;
  int active;
  std::array<std::uint8_t, flat::kMaxStoredRecord> work{};
  int hi = 0;
  std::int32_t found_record = -1;
  int found_position = -1;

  // Reads the record at position p of the index, when there is one.
  void take(int p) {
    if (p < 0 || p >= active) return;
    std::int32_t r = -1;
    if (FlatReadAt(slot, p, index, &r, work.data()) != 0) return;
    found_record = r;
    found_position = p;
  }
  KeyBound bound(const std::uint8_t* key, bool past_equal) {
    return key_bound(slot, index, entry, key, work.data(), past_equal);
  }
};

// A search by key. As the record manager answers on equal keys: equal and
// at-least take the first of the ties, greater the first key above them,
// less the last key below them and at-most the last of the ties.
void find_by_key(FlatFind& f, int type, const std::uint8_t* key) {
  const KeyBound low = f.bound(key, false);
  if (!low.ok) return;
  f.hi = low.first - 1;  // below where the key would go
  switch (type) {
    case kSearchEqual:
    case kSearchKeyBuffer:
      if (low.equal) f.take(low.first);
      return;
    case kSearchGreaterOrEqual: f.take(low.first); return;
    case kSearchLess: f.take(low.first - 1); return;
    default: {
      int past = low.first;
      if (low.equal) {
        const KeyBound high = f.bound(key, true);
        if (!high.ok) return;
        past = high.first;
      }
      f.take(type == kSearchGreater ? past : past - 1);
      return;
    }
  }
}

// The next or previous record from an object.
void find_from(FlatFind& f, int type, ObjectNumber from, std::uint16_t record_length) {
  if (from < 0) return;
  const FlatFileSlot& s = flat_slots()[f.slot];
  const std::int32_t stored = flat_seams().object_position ? flat_seams().object_position(from) : -1;
  int here = -1;
  bool located = false;
  if (stored >= 0 && s.current == stored && s.key_number == f.index && s.position >= 0) {
    here = s.position;
    located = true;
  } else if (stored >= 0) {
    std::int16_t p = -1;
    if (FlatPositionOf(f.slot, stored, f.index, &p) == 0) {
      here = p;
      located = true;
    }
  }
  if (!located) {
    // Without a stored position: the from object's own key.
    std::uint8_t own[flat::kMaxKeyLength] = {};
    if (!flat_seams().object_key || !flat_seams().object_key(from, f.entry, record_length, own)) return;
    // An equal key stands for the first of its ties, as a search for it
    // would find.
    const KeyBound low = f.bound(own, false);
    if (!low.ok) return;
    f.hi = low.first - 1;
    if (!low.equal) {
      // Not in the file: the neighbours of where it would stand.
      f.take(type == kSearchNext ? low.first : low.first - 1);
      return;
    }
    here = low.first;
  }
  f.take(type == kSearchNext ? here + 1 : here - 1);
}

// The record in a slot of the file.
void find_direct(FlatFind& f, std::int32_t position) {
  std::int16_t p = -1;
  if (position < 0 || position >= flat_slots()[f.slot].header.slots ||
      FlatPositionOf(f.slot, position, f.index, &p) != 0)
    return;
  if (ReadFlatRecord(f.slot, position, f.work.data()) != 0) return;
  f.found_record = position;
  f.found_position = p;
}

}  // namespace

int FlatSearch(int slot, int type, ObjectNumber from, const IndexEntry& entry, int index,
               std::uint8_t* buffer, std::size_t buffer_size, const std::uint8_t* key,
               std::int32_t position) {
  if (slot < 0 || slot >= kFlatSlots || flat_slots()[slot].cls == -1) return kFlatNotFound;
  FlatFileSlot& s = flat_slots()[slot];
  FlatFileSlotOf(s.cls, s.subtype);  // a search is a use of the slot
  const FlatFileHeader& h = s.header;
  if (index < 0 || index >= h.index_count ||
      h.key_lengths[static_cast<std::size_t>(index)] != KeyLength(entry)) {
    log_line("FlatSearch(%d,%d): index %d does not match the file", s.cls, type, index);
    return kFlatNotFound;
  }
  FlatFind f{slot, index, entry, h.active};
  f.hi = h.active - 1;
  switch (type) {
    case kSearchEqual:
    case kSearchGreater:
    case kSearchGreaterOrEqual:
    case kSearchLess:
    case kSearchLessOrEqual:
    case kSearchKeyBuffer: find_by_key(f, type, key); break;
    case kSearchNext:
    case kSearchPrevious: find_from(f, type, from, h.record_length); break;
    case kSearchFirst: f.take(0); break;
    case kSearchLast: f.take(h.active - 1); break;
    case kSearchDirect: find_direct(f, position); break;
    default: break;
  }

  s.key_number = static_cast<std::uint8_t>(index);
  if (f.found_record < 0) {
    s.current = -1;
    s.position = static_cast<std::int16_t>(f.hi);
    return kFlatNotFound;
  }
  s.current = f.found_record;
  s.position = static_cast<std::int16_t>(f.found_position);
  std::memcpy(buffer, f.work.data(),
              std::min<std::size_t>(buffer_size, static_cast<std::size_t>(flat_stored_record_size(h))));
  return kFlatFound;
}

}  // namespace dblib
