/*
 * Builds the bytes of a flat file in memory from slots given by the caller, so a test can decide
 * which are live and which are free. The header is filled first, because the file size and the
 * offsets of index blocks and records are all computed from it. Sorting uses the library's own key
 * order, the same one compare_stored_records hands out, so builder and checker agree.
 * class_indexes supplies index entries from the started schema.
 */
#include "testsupport/flat_writer.h"

#include <algorithm>
#include <cstring>

#include "dblib/flat/flat_check.h"
#include "dblib/flat/flat_layout.h"
#include "dblib/schema/key_compare.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"

namespace flattest {

using namespace dblib;

int compare_stored_records(const std::vector<IndexEntry>& indexes, std::uint16_t record_length, int index,
                           const std::uint8_t* a, const std::uint8_t* b) {
  return flat_index_order(indexes, record_length)(index, a, b);
}

std::string build_flat_file(std::uint16_t record_length, const std::vector<IndexEntry>& indexes,
                            const std::vector<Slot>& slots) {
  const std::size_t stored = record_length + flat::kPrefixSize;
  FlatFileHeader h;
  h.slots = static_cast<std::int16_t>(slots.size());
  std::vector<int> live;
  std::vector<int> free_slots;
  for (std::size_t i = 0; i < slots.size(); ++i)
    (slots[i] ? live : free_slots).push_back(static_cast<int>(i));
  h.active = static_cast<std::int16_t>(live.size());
  h.free = static_cast<std::int16_t>(free_slots.size());
  h.free_head = free_slots.empty() ? -1 : static_cast<std::int16_t>(free_slots.front());
  h.record_length = record_length;
  h.index_count = static_cast<std::int16_t>(indexes.size());
  for (std::size_t i = 0; i < indexes.size(); ++i)
    h.key_lengths[i] = static_cast<std::int16_t>(KeyLength(indexes[i]));
  // Derived from the counts and lengths set above, so it must come after them.
  h.record_area = static_cast<std::int32_t>(flat_expected_record_area(h));

  std::string out(static_cast<std::size_t>(flat_file_size(h)), '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  encode_flat_header(bytes, h);
  const FlatRecordOrder by_key = flat_index_order(indexes, record_length);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    std::vector<int> order = live;
    // Sorts slot numbers, not records; the stable sort keeps equal keys in ascending slot order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return by_key(static_cast<int>(i), reinterpret_cast<const std::uint8_t*>(slots[a]->data()),
                    reinterpret_cast<const std::uint8_t*>(slots[b]->data())) < 0;
    });
    std::uint8_t* block = bytes + flat_index_block_offset(h, static_cast<int>(i));
    for (std::size_t k = 0; k < order.size(); ++k)
      le::put_i16(block + 2 * k, static_cast<std::int16_t>(order[k]));
    // The inverse of the sorted list: slot number to position, -1 for a free slot. With slots 0
    // and 2 live and 2 sorting first, the list is 2, 0 and the map of four slots 1, -1, 0, -1.
    std::uint8_t* map = block + 2 * order.size();
    for (std::size_t r = 0; r < slots.size(); ++r) le::put_i16(map + 2 * r, -1);
    for (std::size_t k = 0; k < order.size(); ++k)
      le::put_i16(map + 2 * order[k], static_cast<std::int16_t>(k));
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::uint8_t* at = bytes + flat_record_offset(h, static_cast<std::int64_t>(i));
    if (slots[i]) {
      // A short record keeps zeros at its end; a longer one is cut, so it can't run into the next
      // slot.
      std::memcpy(at, slots[i]->data(), std::min(stored, slots[i]->size()));
    } else {
      // The first free slot above this one: with 1 and 3 free, slot 1 holds 3 and slot 3 holds -1.
      auto next = std::upper_bound(free_slots.begin(), free_slots.end(), static_cast<int>(i));
      le::put_i16(at, next == free_slots.end() ? -1 : static_cast<std::int16_t>(*next));
    }
  }
  return out;
}

std::vector<IndexEntry> class_indexes(std::int16_t cls) {
  std::vector<IndexEntry> out;
  const std::uint8_t* rec = DMGetClass(cls);
  // An unknown class gives an empty list.
  if (rec) {
    for (int i = 0; i < class_index_count(rec); ++i)
      out.push_back(
          decode_index(rec + schema::kClsIndexesOff + static_cast<std::size_t>(i) * schema::kIndexEntrySize));
  }
  DMReleaseClass(cls);
  return out;
}

}  // namespace flattest
