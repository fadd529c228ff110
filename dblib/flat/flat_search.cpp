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
  // Candidates are read here, so that a miss leaves the caller's buffer as
  // it was.
  std::array<std::uint8_t, flat::kMaxStoredRecord> work{};
  const int active = h.active;
  int hi = active - 1;
  std::int32_t found_record = -1;
  int found_position = -1;
  auto take = [&](int p) {
    if (p < 0 || p >= active) return;
    std::int32_t r = -1;
    if (FlatReadAt(slot, p, index, &r, work.data()) != 0) return;
    found_record = r;
    found_position = p;
  };

  switch (type) {
    case kSearchEqual:
    case kSearchGreater:
    case kSearchGreaterOrEqual:
    case kSearchLess:
    case kSearchLessOrEqual:
    case kSearchKeyBuffer: {
      // As the record manager answers on equal keys: equal and at-least
      // take the first of the ties, greater the first key above them, less
      // the last key below them and at-most the last of the ties.
      const KeyBound low = key_bound(slot, index, entry, key, work.data(), false);
      if (!low.ok) break;
      hi = low.first - 1;  // below where the key would go
      switch (type) {
        case kSearchEqual:
        case kSearchKeyBuffer:
          if (low.equal) take(low.first);
          break;
        case kSearchGreaterOrEqual: take(low.first); break;
        case kSearchLess: take(low.first - 1); break;
        default: {
          int past = low.first;
          if (low.equal) {
            const KeyBound high = key_bound(slot, index, entry, key, work.data(), true);
            if (!high.ok) break;
            past = high.first;
          }
          take(type == kSearchGreater ? past : past - 1);
          break;
        }
      }
      break;
    }
    case kSearchNext:
    case kSearchPrevious: {
      if (from < 0) break;
      const std::int32_t stored = flat_seams().object_position ? flat_seams().object_position(from) : -1;
      int here = -1;
      bool located = false;
      if (stored >= 0 && s.current == stored && s.key_number == index && s.position >= 0) {
        here = s.position;
        located = true;
      } else if (stored >= 0) {
        std::int16_t p = -1;
        if (FlatPositionOf(slot, stored, index, &p) == 0) {
          here = p;
          located = true;
        }
      }
      if (!located) {
        // Without a stored position: the from object's own key.
        std::uint8_t own[flat::kMaxKeyLength] = {};
        if (!flat_seams().object_key || !flat_seams().object_key(from, entry, h.record_length, own)) break;
        // An equal key stands for the first of its ties, as a search for
        // it would find.
        const KeyBound low = key_bound(slot, index, entry, own, work.data(), false);
        if (!low.ok) break;
        hi = low.first - 1;
        if (low.equal) {
          here = low.first;
        } else {
          // Not in the file: the neighbours of where it would stand.
          take(type == kSearchNext ? low.first : low.first - 1);
          break;
        }
      }
      take(type == kSearchNext ? here + 1 : here - 1);
      break;
    }
    case kSearchFirst: take(0); break;
    case kSearchLast: take(active - 1); break;
    case kSearchDirect: {
      std::int16_t p = -1;
      if (position < 0 || position >= h.slots || FlatPositionOf(slot, position, index, &p) != 0) break;
      if (ReadFlatRecord(slot, position, work.data()) != 0) break;
      found_record = position;
      found_position = p;
      break;
    }
    default: break;
  }

  s.key_number = static_cast<std::uint8_t>(index);
  if (found_record < 0) {
    s.current = -1;
    s.position = static_cast<std::int16_t>(hi);
    return kFlatNotFound;
  }
  s.current = found_record;
  s.position = static_cast<std::int16_t>(found_position);
  std::memcpy(buffer, work.data(),
              std::min<std::size_t>(buffer_size, static_cast<std::size_t>(flat_stored_record_size(h))));
  return kFlatFound;
}

}  // namespace dblib
