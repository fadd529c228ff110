// Session files of the older version (names ending ".qv") and their loader.
//
// A session file has no file header: records follow each other to its end,
// each a 6-byte SessionRecordHeader and `size` data bytes (little-endian):
//
//   offset 0  2 bytes  group, 16-bit
//   offset 2  2 bytes  id, 16-bit
//   offset 4  2 bytes  size: number of data bytes that follow, 16-bit
//   offset 6  size     data
//
// Records may stand in any order and a pair may occur more than once (the
// last one loaded wins). The embedded portfolio files lie in the same file
// at the offsets that record (15,1) gives.
//
// The caller opens the file for reading (dos::open) and the loader reads it
// strictly forward. A session file is outside input: a record is only ever
// read into a field it fits, and the end of the file inside a header, a
// record's data or a skipped record ends the load quietly, keeping what was
// loaded up to there. Diagnostics go to the host's DebugMessage (no line
// end), as the library's own do.
#pragma once

#include <cstdint>

#include "memberimport/session/session_layout.h"
#include "platform/dos/dos_file.h"

namespace memberimport {

// The record header's layout.
constexpr int kRecordHeaderSize = 6;
constexpr int kRecordGroupOffset = 0;
constexpr int kRecordIdOffset = 2;
constexpr int kRecordSizeOffset = 4;
static_assert(kRecordSizeOffset + 2 == kRecordHeaderSize);

struct SessionRecordHeader {
  std::int16_t group = 0;
  std::int16_t id = 0;
  std::uint16_t size = 0;
};

// Reads the next header: 1, or 0 when its six bytes cannot all be read.
std::int16_t TransferRecordHeader(dos::Handle file, SessionRecordHeader* header);
// Reads n bytes into the field (which holds at least n bytes): 1 when all
// n were read, 0 otherwise (the field then unchanged).
std::int16_t TransferRecordData(dos::Handle file, std::uint8_t* field, int n);
// Skips n bytes: 1, or 0 when the end of the file came first (the file is
// then left at its end).
std::int16_t SkipRecordBytes(dos::Handle file, int n);

// Loads the next record into the image: 1 while there may be more records,
// 0 when the load has ended. A size that differs from the field's is
// logged and the record skipped ("Size mismatch group %d Id %d appl %d file
// %d"), except (13,3), skipped quietly, and (7,94) and (12,62), whose
// shorter records fill the start of their fields; a pair without a field is
// logged ("Skipping bytes %d %d %d": size, group, id) and skipped.
std::int16_t TransferSessionRecord(dos::Handle file, OldSessionImage& image);

// Loads records until the load ends (the session conversion's step).
void LoadOldSession(dos::Handle file, OldSessionImage& image);

}  // namespace memberimport
