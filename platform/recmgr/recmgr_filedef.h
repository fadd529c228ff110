// The file definition a record-manager file is created from: the 16-byte
// file header, one 16-byte definition per key segment, and the
// optional alternate collating sequence behind them. The parsed form is what
// the service keeps for an open file. This is the one description of these
// bytes: the service parses them, the library's file layer and class files
// build them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/le_bytes.h"

namespace recmgr {

// The byte layouts of this service are little-endian.
using le::get_u16;
using le::get_u32;
using le::put_u16;
using le::put_u32;

// File definition: 16 bytes.
namespace filedef {
inline constexpr int kRecordLength = 0;  // 2: the fixed part of a record
inline constexpr int kPageSize = 2;      // 2: kept, not used
inline constexpr int kKeyCount = 4;      // 2
inline constexpr int kRecordCount = 6;   // 4: not used on create
inline constexpr int kFileFlags = 10;    // 2
inline constexpr int kReserved = 12;     // 2
inline constexpr int kPreallocate = 14;  // 2: kept, not used
inline constexpr int kSize = 16;
inline constexpr std::uint16_t kFlagVariable = 0x01;
}  // namespace filedef

// Key segment definition: 16 bytes.
namespace segdef {
inline constexpr int kPosition = 0;    // 2: 1-based byte position in the record
inline constexpr int kLength = 2;      // 2
inline constexpr int kFlags = 4;       // 2
inline constexpr int kUnused = 6;      // 4
inline constexpr int kType = 10;       // 1: extended data type
inline constexpr int kNullValue = 11;  // 1
inline constexpr int kReserved = 12;   // 4
inline constexpr int kSize = 16;

inline constexpr std::uint16_t kFlagDuplicates = 0x001;
inline constexpr std::uint16_t kFlagModifiable = 0x002;
inline constexpr std::uint16_t kFlagBinary = 0x004;
inline constexpr std::uint16_t kFlagNull = 0x008;
inline constexpr std::uint16_t kFlagSegmented = 0x010;  // another segment of this key follows
inline constexpr std::uint16_t kFlagCollating = 0x020;
inline constexpr std::uint16_t kFlagDescending = 0x040;
inline constexpr std::uint16_t kFlagSupplemental = 0x080;
inline constexpr std::uint16_t kFlagExtended = 0x100;
inline constexpr std::uint16_t kFlagManual = 0x200;
}  // namespace segdef

// Alternate collating sequence: 265 bytes.
namespace collating {
inline constexpr int kMarker = 0;  // 1: 0xAC
inline constexpr int kName = 1;    // 8: e.g. "UPPER" padded with NULs
inline constexpr int kTable = 9;   // 256: the byte each byte sorts as
inline constexpr int kSize = 265;
inline constexpr std::uint8_t kMarkerByte = 0xAC;
}  // namespace collating

// Bytes of a definition with `segments` key segments (and the collating
// sequence when `collate`).
inline constexpr std::size_t file_def_size(int segments, bool collate) {
  return filedef::kSize + segdef::kSize * static_cast<std::size_t>(segments) +
         (collate ? collating::kSize : 0);
}

static_assert(filedef::kPreallocate + 2 == filedef::kSize);
static_assert(segdef::kReserved + 4 == segdef::kSize);
static_assert(collating::kTable + 256 == collating::kSize);

// Key types this service keeps.
enum KeyType : std::uint8_t {
  kTypeString = 0,
  kTypeInteger = 1,         // signed, little-endian, 1, 2, 4 or 8 bytes
  kTypeFloat = 2,           // IEEE single (4) or double (8)
  kTypeUnsigned = 14,       // unsigned little-endian, 1, 2, 4 or 8 bytes
  kTypeAutoIncrement = 15,  // signed 2 or 4 bytes; 0 on Insert takes the next number
};

struct KeySegment {
  std::uint16_t position = 1;  // 1-based
  std::uint16_t length = 0;
  std::uint16_t flags = 0;
  std::uint8_t type = kTypeString;  // effective type (extended or from the old flags)
  bool collate = false;             // string segment ordered through the collating table
  bool descending = false;
};

struct KeyDef {
  std::vector<KeySegment> segments;
  bool duplicates = false;  // from the key's first segment
  bool modifiable = false;  // from the key's first segment
  int length = 0;           // bytes of the whole key
};

struct FileDef {
  std::uint16_t record_length = 0;  // the fixed part
  std::uint16_t page_size = 0;
  std::uint16_t file_flags = 0;
  bool variable = false;
  std::vector<KeyDef> keys;
  bool has_collating = false;
  std::array<std::uint8_t, 8> collating_name{};
  std::array<std::uint8_t, 256> collating_table{};
};

// Parses and checks a file definition of `length` bytes. Returns 0 or
// the status a Create answers with (22 too short, 26 key count, 27 key
// position, 28 record length, 29 key length, 48 collating sequence missing,
// 49 key type or flag not kept).
std::int16_t parse_file_def(const std::uint8_t* data, std::size_t length, FileDef* out);

// The bytes of the definition that parse_file_def accepted: file and
// segment definitions, then the collating sequence when there is one.
std::size_t file_def_length(const std::uint8_t* data, std::size_t length);

// The key segment definitions the key count asks for, walked through their
// "segmented" flags: their number, or -1 when the `length` bytes end first.
int file_def_segments(const std::uint8_t* data, std::size_t length);

// Appends the alternate collating sequence `name` (at most 8 characters,
// padded with NULs) with its table to a definition.
void append_collating(std::vector<std::uint8_t>* def, const char* name,
                      const std::array<std::uint8_t, 256>& table);

}  // namespace recmgr
