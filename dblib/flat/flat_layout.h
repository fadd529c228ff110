// Byte layout of a flat class file (".dat"). All integers little-endian.
//
//   FlatFileHeader  56 bytes
//     0  2  slots        record slots in the record area
//     2  2  free         free slots
//     4  2  active       records in use
//     6  2  free head    first free slot, -1 when none
//     8  4  record area  offset of the record area = 56 + 2 x index count x (slots + active)
//    12  2  record length of the class (without the 4-byte instance prefix)
//    14  2  index count  (at most 20)
//    16 40  key length in bytes of each index, 20 entries of 2 bytes
//   index block i (i = 0 .. index count - 1), at 56 + 2 x i x (slots + active):
//     (active) 16-bit record numbers in ascending key order of index i, then
//     (slots) 16-bit entries, one per record number: its position in that
//     order, -1 for a free slot
//   record area: (slots) records of record length + 4 bytes (the instance
//     prefix, class and reserved word, then the record); a free slot holds
//     the number of the next free slot in its first 2 bytes (-1 ends the list)
//
// The library reads this layout (dblib/flat/flat_file.h); the update program's
// rebuild writes it; dblib/flat/flat_check.h checks it for both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dos/le_bytes.h"

namespace dblib::flat {

constexpr std::size_t kSlotsOff = 0;
constexpr std::size_t kFreeOff = 2;
constexpr std::size_t kActiveOff = 4;
constexpr std::size_t kFreeHeadOff = 6;
constexpr std::size_t kRecordAreaOff = 8;
constexpr std::size_t kRecordLengthOff = 12;
constexpr std::size_t kIndexCountOff = 14;
constexpr std::size_t kKeyLengthsOff = 16;
constexpr std::size_t kMaxIndexes = 20;
constexpr std::size_t kHeaderSize = kKeyLengthsOff + 2 * kMaxIndexes;
static_assert(kHeaderSize == 56);

// Bytes of the instance prefix stored before each record.
constexpr std::size_t kPrefixSize = 4;
// Entries of an index block are 16-bit.
constexpr std::size_t kEntrySize = 2;
// The longest key of an index (the key buffers hold 80 bytes).
constexpr std::size_t kMaxKeyLength = 80;
// The largest stored record the library reads (the host's record buffer).
constexpr std::size_t kMaxStoredRecord = 2048;

}  // namespace dblib::flat

namespace dblib {

struct FlatFileHeader {
  std::int16_t slots = 0;
  std::int16_t free = 0;
  std::int16_t active = 0;
  std::int16_t free_head = -1;
  std::int32_t record_area = static_cast<std::int32_t>(flat::kHeaderSize);
  std::uint16_t record_length = 0;
  std::int16_t index_count = 0;
  std::array<std::int16_t, flat::kMaxIndexes> key_lengths{};
};

inline FlatFileHeader decode_flat_header(const std::uint8_t* p) {
  FlatFileHeader h;
  h.slots = le::get_i16(p + flat::kSlotsOff);
  h.free = le::get_i16(p + flat::kFreeOff);
  h.active = le::get_i16(p + flat::kActiveOff);
  h.free_head = le::get_i16(p + flat::kFreeHeadOff);
  h.record_area = le::get_i32(p + flat::kRecordAreaOff);
  h.record_length = le::get_u16(p + flat::kRecordLengthOff);
  h.index_count = le::get_i16(p + flat::kIndexCountOff);
  for (std::size_t i = 0; i < flat::kMaxIndexes; ++i)
    h.key_lengths[i] = le::get_i16(p + flat::kKeyLengthsOff + 2 * i);
  return h;
}

inline void encode_flat_header(std::uint8_t* p, const FlatFileHeader& h) {
  le::put_i16(p + flat::kSlotsOff, h.slots);
  le::put_i16(p + flat::kFreeOff, h.free);
  le::put_i16(p + flat::kActiveOff, h.active);
  le::put_i16(p + flat::kFreeHeadOff, h.free_head);
  le::put_i32(p + flat::kRecordAreaOff, h.record_area);
  le::put_u16(p + flat::kRecordLengthOff, h.record_length);
  le::put_i16(p + flat::kIndexCountOff, h.index_count);
  for (std::size_t i = 0; i < flat::kMaxIndexes; ++i)
    le::put_i16(p + flat::kKeyLengthsOff + 2 * i, h.key_lengths[i]);
}

// Where things lie, from the header's counts (64-bit, so that a damaged
// header cannot overflow the arithmetic).
inline std::int64_t flat_index_block_offset(const FlatFileHeader& h, int index) {
  return static_cast<std::int64_t>(flat::kHeaderSize) + static_cast<std::int64_t>(flat::kEntrySize) * index *
                                                            (static_cast<std::int64_t>(h.slots) + h.active);
}
inline std::int64_t flat_expected_record_area(const FlatFileHeader& h) {
  return flat_index_block_offset(h, h.index_count);
}
inline std::int64_t flat_stored_record_size(const FlatFileHeader& h) {
  return static_cast<std::int64_t>(h.record_length) + static_cast<std::int64_t>(flat::kPrefixSize);
}
inline std::int64_t flat_record_offset(const FlatFileHeader& h, std::int64_t record) {
  return static_cast<std::int64_t>(h.record_area) + record * flat_stored_record_size(h);
}
inline std::int64_t flat_file_size(const FlatFileHeader& h) { return flat_record_offset(h, h.slots); }

}  // namespace dblib
