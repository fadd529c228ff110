// Byte layout of dBASE III tables (".DBF") and memo files (".DBT").
// All numbers are little-endian.
//
// Table header (32 bytes), then one 32-byte descriptor per field, then 0Dh:
//   0  1  version: low 7 bits 3 for dBASE III; bit 7 set: a memo file belongs
//   1  3  date of the last update: year - 1900 (mod 256), month, day
//   4  4  record count
//   8  2  header length in bytes (signed)
//   10 2  record length in bytes, the deletion flag included
//   12 20 reserved
// Field descriptor:
//   0  11 name, NUL-padded
//   11 1  type letter C, D, L, M, N
//   12 2  in memory: offset of the field's data after the deletion flag
//   14 2  reserved
//   16 1  length
//   17 1  decimal count
//   18 14 reserved
// Record: deletion flag ('*' deleted, ' ' not), then the fields in order.
// Memo file: 512-byte blocks; block 0 starts with the next free block (4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/le_bytes.h"

namespace dbase {

namespace dbf {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kVersion = 0;
inline constexpr std::size_t kUpdateYear = 1;
inline constexpr std::size_t kUpdateMonth = 2;
inline constexpr std::size_t kUpdateDay = 3;
inline constexpr std::size_t kRecordCount = 4;
inline constexpr std::size_t kHeaderLength = 8;
inline constexpr std::size_t kRecordLength = 10;

inline constexpr std::uint8_t kVersionMask = 0x7F;
inline constexpr std::uint8_t kVersionDbase3 = 3;
inline constexpr std::uint8_t kVersionMemoBit = 0x80;

// Bytes read first at open: the header and the first descriptor.
inline constexpr std::size_t kFirstRead = 64;

inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::size_t kFieldName = 0;
inline constexpr std::size_t kFieldNameSize = 11;
inline constexpr std::size_t kFieldType = 11;
inline constexpr std::size_t kFieldOffset = 12;
inline constexpr std::size_t kFieldLength = 16;
inline constexpr std::size_t kFieldDecimals = 17;
static_assert(kFieldName + kFieldNameSize == kFieldType);
static_assert(kFieldDecimals < kDescriptorSize);

inline constexpr std::uint8_t kDescriptorEnd = 0x0D;
inline constexpr std::uint8_t kDeletedFlag = '*';
inline constexpr std::uint8_t kBlankFlag = ' ';

inline constexpr std::size_t kMemoBlockSize = 512;
inline constexpr std::size_t kMemoNextFree = 0;

// The layouts are little-endian.
using le::get_u16;
using le::get_u32;
using le::put_u16;
using le::put_u32;

}  // namespace dbf

}  // namespace dbase
