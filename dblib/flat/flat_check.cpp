/*
 * Validates a ".dat" image from the header inward: counts and offsets first, then the free list,
 * then each index block against that list, and last the key order when a comparison is given.
 * check_flat_structure sizes its vectors and computes its offsets from the header's counts, so
 * check_flat_header must have accepted them first; check_flat_file makes both calls in that order
 * over bytes in memory. The structure walk reads through a callback and so does not depend on
 * where the bytes are kept. The first fault ends a check.
 */
#include "dblib/flat/flat_check.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "dblib/schema/key_compare.h"

namespace dblib {

namespace {

// Formats may use only %ld, at most three times, because the arguments are always passed as long;
// surplus ones are ignored. Text beyond 159 characters is cut.
std::string fault(const char* format, long a = 0, long b = 0, long c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

const std::uint8_t* at(std::string_view bytes, std::int64_t offset) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset;
}

}  // namespace

std::string check_flat_header(const FlatFileHeader& h, std::int64_t file_length) {
  if (h.slots < 0 || h.free < 0 || h.active < 0)
    return fault("negative count (slots %ld free %ld active %ld)", h.slots, h.free, h.active);
  if (h.free > h.slots || h.active > h.slots || h.active + h.free != h.slots)
    return fault("counts do not add up (slots %ld free %ld active %ld)", h.slots, h.free, h.active);
  if (h.free_head < -1 || h.free_head >= h.slots)
    return fault("free-list head %ld outside the slots", h.free_head);
  // An empty list and a head of -1 must go together: 3 free slots with head -1 fail, and so do 0
  // free slots with head 4.
  if ((h.free == 0) != (h.free_head == -1))
    return fault("free-list head %ld with %ld free slots", h.free_head, h.free);
  if (h.index_count < 0 || h.index_count > static_cast<int>(flat::kMaxIndexes))
    return fault("index count %ld", h.index_count);
  for (int i = 0; i < h.index_count; ++i) {
    int k = h.key_lengths[static_cast<std::size_t>(i)];
    if (k < 0 || k > static_cast<int>(flat::kMaxKeyLength)) return fault("key length %ld of index %ld", k, i);
  }
  if (flat_stored_record_size(h) > static_cast<std::int64_t>(flat::kMaxStoredRecord))
    return fault("record length %ld", h.record_length);
  if (h.record_area != flat_expected_record_area(h))
    return fault("record area at %ld, expected %ld", h.record_area,
                 static_cast<long>(flat_expected_record_area(h)));
  // Only a short file is refused; extra bytes at the end pass.
  if (file_length < flat_file_size(h))
    return fault("file of %ld bytes, the header needs %ld", static_cast<long>(file_length),
                 static_cast<long>(flat_file_size(h)));
  return {};
}

FlatRecordOrder flat_index_order(std::vector<IndexEntry> indexes, std::uint16_t record_length) {
  return
      [indexes = std::move(indexes), record_length](int index, const std::uint8_t* a, const std::uint8_t* b) {
        // An index without an entry compares as equal, so the order check reports nothing for it.
        if (index < 0 || static_cast<std::size_t>(index) >= indexes.size()) return 0;
        // Zeroed so that any byte ExtractKey leaves unwritten is the same in both keys.
        std::uint8_t ka[flat::kMaxKeyLength] = {};
        std::uint8_t kb[flat::kMaxKeyLength] = {};
        const IndexEntry& e = indexes[static_cast<std::size_t>(index)];
        ExtractKey(a + flat::kPrefixSize, record_length, e, ka);
        ExtractKey(b + flat::kPrefixSize, record_length, e, kb);
        return _DMCompareIndexes(e, ka, kb);
      };
}

std::string check_flat_structure(const FlatFileHeader& h, const FlatFileReader& read,
                                 const FlatRecordOrder& order) {
  // The free list.
  std::vector<char> is_free(static_cast<std::size_t>(h.slots), 0);
  int n = h.free_head;
  // count is the number of slots already marked. With free = 2 and the chain 4, 7, -1, slot 7 is
  // marked at count 1 and its link must then be -1. The is_free marks stop a chain that loops.
  for (int count = 0; n != -1; ++count) {
    if (n < 0 || n >= h.slots) return fault("free list runs to slot %ld", n);
    if (is_free[static_cast<std::size_t>(n)]) return fault("free list returns to slot %ld", n);
    if (count >= h.free) return fault("free list longer than %ld", h.free);
    is_free[static_cast<std::size_t>(n)] = 1;
    // A free slot's first two bytes hold the number of the next free slot.
    std::uint8_t link[2];
    if (!read(flat_record_offset(h, n), link, sizeof link)) return fault("free slot %ld cannot be read", n);
    n = le::get_i16(link);
    if (count + 1 == h.free && n != -1) return fault("free list longer than %ld", h.free);
  }
  int listed = 0;
  for (char f : is_free) listed += f;
  // Catches a list that ends early; longer ones have already returned.
  if (listed != h.free) return fault("free list of %ld slots, header says %ld", listed, h.free);

  // The index blocks: each record number a live slot whose position entry
  // points back at it.
  const std::size_t entries = static_cast<std::size_t>(h.active) + static_cast<std::size_t>(h.slots);
  // Two bytes per entry, record numbers first and then one position per slot: 3 active of 5 slots
  // take 16 bytes.
  std::vector<std::uint8_t> block(2 * entries);
  const std::size_t stored = static_cast<std::size_t>(flat_stored_record_size(h));
  std::vector<std::uint8_t> a(stored), b(stored);
  for (int i = 0; i < h.index_count; ++i) {
    if (!block.empty() && !read(flat_index_block_offset(h, i), block.data(), block.size()))
      return fault("index %ld cannot be read", i);
    std::vector<int> position(static_cast<std::size_t>(h.slots), -1);
    for (int k = 0; k < h.active; ++k) {
      int r = le::get_i16(block.data() + 2 * k);
      if (r < 0 || r >= h.slots) return fault("index %ld position %ld names slot %ld", i, k, r);
      if (is_free[static_cast<std::size_t>(r)]) return fault("index %ld names free slot %ld", i, r);
      // With duplicates and free slots refused, and active + free = slots, the active entries name
      // every live slot exactly once.
      if (position[static_cast<std::size_t>(r)] != -1) return fault("index %ld names slot %ld twice", i, r);
      position[static_cast<std::size_t>(r)] = k;
    }
    const std::uint8_t* map = block.data() + 2 * h.active;
    // With 4 slots and the record numbers 2, 0, the map must read 1, -1, 0, -1.
    for (int r = 0; r < h.slots; ++r) {
      int p = le::get_i16(map + 2 * r);
      if (p != position[static_cast<std::size_t>(r)]) return fault("index %ld maps slot %ld to %ld", i, r, p);
    }
    if (order) {
      // Comparing neighbours is enough for a consistent order; equal keys pass.
      for (int k = 0; k + 1 < h.active; ++k) {
        if (!read(flat_record_offset(h, le::get_i16(block.data() + 2 * k)), a.data(), stored) ||
            !read(flat_record_offset(h, le::get_i16(block.data() + 2 * (k + 1))), b.data(), stored))
          return fault("index %ld: a record cannot be read", i);
        if (order(i, a.data(), b.data()) > 0) return fault("index %ld out of order at position %ld", i, k);
      }
    }
  }
  return {};
}

std::string check_flat_file(std::string_view bytes, const FlatRecordOrder& order) {
  if (bytes.size() < flat::kHeaderSize)
    return fault("file of %ld bytes has no header", static_cast<long>(bytes.size()));
  FlatFileHeader h = decode_flat_header(at(bytes, 0));
  std::string problem = check_flat_header(h, static_cast<std::int64_t>(bytes.size()));
  if (!problem.empty()) return problem;
  const FlatFileReader from_bytes = [bytes](std::int64_t offset, std::uint8_t* out, std::size_t n) {
    // The sign is tested before the cast, which would turn a negative offset into a huge one.
    if (offset < 0 || static_cast<std::size_t>(offset) + n > bytes.size()) return false;
    std::memcpy(out, bytes.data() + offset, n);
    return true;
  };
  return check_flat_structure(h, from_bytes, order);
}

}  // namespace dblib
