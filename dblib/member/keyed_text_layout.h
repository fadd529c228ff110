// Byte layout of the keyed text file `qv3.str` (little-endian).
//
//   offset 0   4 bytes   index length in bytes, unsigned (16 x entries)
//   offset 4   16 x n    StrIndexEntry[n], ascending by (k1, k2, k3), each
//                        compared as a signed 16-bit number
//   ...                  the texts, each where its entry says
//
// StrIndexEntry, 16 bytes:
//   0 k1 (i16)  2 k2 (i16)  4 k3 (i16)  6 line count (i16)
//   8 file offset of the text from the start of the file (i32)
//  12 text length in bytes (u16)  14 reserved (u16)
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/le_bytes.h"

namespace dblib::strfile {

constexpr std::size_t kIndexLengthOff = 0;
constexpr std::size_t kIndexLengthSize = 4;
constexpr std::size_t kIndexOff = 4;

constexpr std::size_t kK1Off = 0;
constexpr std::size_t kK2Off = 2;
constexpr std::size_t kK3Off = 4;
constexpr std::size_t kLineCountOff = 6;
constexpr std::size_t kTextOffsetOff = 8;
constexpr std::size_t kTextLengthOff = 12;
constexpr std::size_t kReservedOff = 14;
constexpr std::size_t kEntrySize = 16;
static_assert(kIndexOff == kIndexLengthOff + kIndexLengthSize);
static_assert(kReservedOff + 2 == kEntrySize);

}  // namespace dblib::strfile

namespace dblib {

struct StrIndexEntry {
  std::int16_t k1 = 0;
  std::int16_t k2 = 0;
  std::int16_t k3 = 0;
  std::int16_t line_count = 0;
  std::int32_t offset = 0;
  std::uint16_t length = 0;
  std::uint16_t reserved = 0;
};

inline StrIndexEntry decode_str_entry(const std::uint8_t* b) {
  using namespace strfile;
  StrIndexEntry e;
  e.k1 = le::get_i16(b + kK1Off);
  e.k2 = le::get_i16(b + kK2Off);
  e.k3 = le::get_i16(b + kK3Off);
  e.line_count = le::get_i16(b + kLineCountOff);
  e.offset = le::get_i32(b + kTextOffsetOff);
  e.length = le::get_u16(b + kTextLengthOff);
  e.reserved = le::get_u16(b + kReservedOff);
  return e;
}

inline void encode_str_entry(const StrIndexEntry& e, std::uint8_t* b) {
  using namespace strfile;
  le::put_i16(b + kK1Off, e.k1);
  le::put_i16(b + kK2Off, e.k2);
  le::put_i16(b + kK3Off, e.k3);
  le::put_i16(b + kLineCountOff, e.line_count);
  le::put_i32(b + kTextOffsetOff, e.offset);
  le::put_u16(b + kTextLengthOff, e.length);
  le::put_u16(b + kReservedOff, e.reserved);
}

}  // namespace dblib
