// Byte layout of index order files (the dBASE III single-index B-tree,
// ".NDX"). All numbers are little-endian. The file is made of 512-byte
// pages; page n lies at byte n * 512, and page 0 is the header page.
//
// Header page:
//   0  4  root page number
//   4  4  next free page number (the page that a split takes next)
//   8  4  reserved
//   12 2  key length in bytes
//   14 2  maximum number of keys per page
//   16 2  key type: 0 character keys, otherwise numeric keys (numbers, dates)
//   18 2  entry size in bytes (8 + key length, rounded up to a multiple of 4)
//   20 4  reserved
//   24 -  key expression text, NUL-terminated
// Index page:
//   0  4  number of keys in the page (a count below 256 leaves bytes 1-3 zero)
//   4  -  entries, entry-size bytes each, in key order
// Entry:
//   0  4  child page number (0 in a leaf page)
//   4  4  record number in the table (0 in an inner-page separator)
//   8  -  key, key-length bytes
// A page is a leaf when its first entry's child is 0. An inner page with k
// keys has k + 1 slots: after the k-th entry follows one more child page
// number (the last child), in the place of the next entry's child field.
// Keys: character keys are the text's bytes padded with blanks; numeric and
// date keys an IEEE double (a date as its Julian Day Number).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dbase/table/dbf_layout.h"

namespace dbase {

namespace ndx {

inline constexpr std::size_t kPageSize = 512;

inline constexpr std::size_t kRoot = 0;
inline constexpr std::size_t kNextFree = 4;
inline constexpr std::size_t kKeyLength = 12;
inline constexpr std::size_t kKeysPerPage = 14;
inline constexpr std::size_t kKeyType = 16;
inline constexpr std::size_t kEntrySize = 18;
inline constexpr std::size_t kHeaderFields = 24;  // bytes kept with the order
inline constexpr std::size_t kExpression = 24;

inline constexpr std::size_t kPageCount = 0;
inline constexpr std::size_t kPageEntries = 4;

inline constexpr std::size_t kEntryChild = 0;
inline constexpr std::size_t kEntryRecord = 4;
inline constexpr std::size_t kEntryKey = 8;
inline constexpr std::size_t kEntryFixed = 8;  // child and record number

inline constexpr std::uint16_t kKeyTypeCharacter = 0;
inline constexpr std::uint16_t kKeyTypeNumeric = 1;
inline constexpr std::size_t kNumericKeyLength = 8;
// Longest character key dBASE III builds.
inline constexpr std::size_t kMaxKeyLength = 100;

static_assert(kKeyType + 2 <= kHeaderFields && kEntrySize + 2 <= kHeaderFields);
static_assert(kEntryKey == kEntryFixed);

// Little-endian words, as the table layout reads and writes them.
using dbf::get_u16;
using dbf::get_u32;
using dbf::put_u16;
using dbf::put_u32;

inline double get_double(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  return std::bit_cast<double>(bits);
}
inline void put_double(std::uint8_t* p, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Entry size for a key length: the fixed part and the key, rounded up to a
// multiple of 4, as dBASE III lays it out.
inline constexpr std::size_t entry_size_for(std::size_t key_length) {
  return (kEntryFixed + key_length + 3) / 4 * 4;
}
// Keys that fit one page with that entry size, leaving room for the count
// and an inner page's last child.
inline constexpr std::size_t keys_per_page_for(std::size_t entry_size) {
  return (kPageSize - kPageEntries - 4) / entry_size;
}

}  // namespace ndx

}  // namespace dbase
