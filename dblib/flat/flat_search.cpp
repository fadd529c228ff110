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

struct KeyHit {
  bool ok = true;      // false when an entry or record could not be read
  bool exact = false;  // a key equal to the search key was met
  int mid = -1;
  int hi = -1;
};

// Binary search for `key`: c >= 0 moves hi below mid, c <= 0 moves lo above
// it, so an exact match ends the loop with lo - hi = 2.
KeyHit key_search(int slot, int index, const IndexEntry& entry, const std::uint8_t* key, std::uint8_t* work) {
  KeyHit hit;
  int lo = 0;
  hit.hi = flat_slots()[slot].header.active - 1;
  while (hit.hi >= lo) {
    hit.mid = (lo + hit.hi) / 2;
    std::uint8_t at_mid[flat::kMaxKeyLength];
    std::int32_t record = -1;
    int length = 0;
    bool read = false;
    if (FlatKey(slot, hit.mid, index, &record, work, entry, at_mid, &length, &read) != 0) {
      hit.ok = false;
      return hit;
    }
    int c = _DMCompareIndexes(entry, at_mid, key);
    if (c >= 0) hit.hi = hit.mid - 1;
    if (c <= 0) lo = hit.mid + 1;
  }
  hit.exact = lo - hit.hi == 2;
  return hit;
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
      KeyHit hit = key_search(slot, index, entry, key, work.data());
      if (!hit.ok) break;
      hi = hit.hi;
      if (hit.exact) {
        if (type == kSearchGreater)
          take(hit.mid + 1);
        else if (type == kSearchLess)
          take(hit.mid - 1);
        else
          take(hit.mid);
      } else if (type == kSearchGreater || type == kSearchGreaterOrEqual) {
        take(hit.hi + 1);
      } else if (type == kSearchLess || type == kSearchLessOrEqual) {
        take(hit.hi);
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
        KeyHit hit = key_search(slot, index, entry, own, work.data());
        if (!hit.ok) break;
        hi = hit.hi;
        if (hit.exact) {
          here = hit.mid;
        } else {
          // Not in the file: the neighbours of where it would stand.
          take(type == kSearchNext ? hit.hi + 1 : hit.hi);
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
