// The delta file that deltas applies to the research databases: a byte
// stream without header or trailer, read from its first byte to its end.
// Each item is a one-byte code followed by its payload (offsets from the
// item's first byte; numbers little-endian, i16 signed 16-bit):
//
//   'd' SET_CLASS_INDEX  +1 i16 class, +3 i16 index id (-1: the class's
//                        first index), +5 i16 mode (only logged)
//   'e' NEW_RECORD       +1 the record image, exactly the class's record
//                        length (without the 4-byte instance prefix)
//   'f' DELETE_RECORD    no payload
//   'g' UPDATE_RECORD    no payload; field patch commands follow
//   'j' DEL_KEY_OBJECT   +1 a 64-byte key of the class's first index
//   'k' UPD_KEY_OBJECT   +1 a 64-byte key; field patch commands follow
//
// The patch commands of an item (deltas/core/field_patch.h) run up to the next
// byte that is an item code, or to the end of the file: no command byte
// (110 to 240) equals an item code.
//
// DeltaStream reads the file through a buffer and can step back one byte,
// which the patch reader does when it meets the next item's code. It knows
// the offset of its next byte, and whether a read inside an item (a
// payload, an operand, value bytes) got fewer bytes than it asked for: the
// item is then cut short (a download that stopped early) and must not be
// applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace deltas {

enum DeltaItem : std::uint8_t {
  kSetClassIndex = 'd',
  kNewRecord = 'e',
  kDeleteRecord = 'f',
  kUpdateRecord = 'g',
  kDelKeyObject = 'j',
  kUpdKeyObject = 'k',
};

// Bytes of the key of 'j' and 'k' items.
constexpr std::size_t kDeltaKeySize = 64;
// Bytes of the payload of a 'd' item.
constexpr std::size_t kSetClassIndexPayload = 6;

inline bool IsDeltaItem(int byte) {
  return byte == kSetClassIndex || byte == kNewRecord || byte == kDeleteRecord || byte == kUpdateRecord ||
         byte == kDelKeyObject || byte == kUpdKeyObject;
}

struct DeltaStream {
  static constexpr std::size_t kBufferSize = 4096;
  dos::Handle file = -1;
  std::uint8_t buffer[kBufferSize] = {};
  std::size_t pos = 0;     // next byte of the buffer
  std::size_t fill = 0;    // bytes in the buffer
  std::int64_t base = 0;   // file offset of buffer[0]
  bool at_end = false;     // the end of the file was reached by a read
  bool failed = false;     // a read failed
  bool cut_short = false;  // a read inside an item got fewer bytes than asked for
};

// Opens the file for reading ("rb"); 0 or the DOS error.
int OpenDeltaStream(std::string_view path, DeltaStream* s);
void CloseDeltaStream(DeltaStream* s);
bool DeltaStreamOpen(const DeltaStream* s);

// One byte (0-255), or -1 when nothing could be read (end of file or a
// failed read; DeltaStreamDone then tells so).
int ReadDeltaByte(DeltaStream* s);
// Reads inside an item. Up to n bytes into out; the count read (short at
// the end of the file, which marks the stream cut_short).
std::size_t ReadDeltaBytes(DeltaStream* s, void* out, std::size_t n);
// A little-endian i16; false (out unchanged, the stream cut_short) when the
// file ended first.
bool ReadDeltaI16(DeltaStream* s, std::int16_t* out);
// One operand byte; false (the stream cut_short) when the file ended first.
bool ReadDeltaU8(DeltaStream* s, std::uint8_t* out);
// Steps back over the byte read last (only one byte, right after a read).
void UnreadDeltaByte(DeltaStream* s);
// True once a read met the end of the file or failed.
bool DeltaStreamDone(const DeltaStream* s);
// File offset of the next byte to be read.
std::int64_t DeltaOffset(const DeltaStream* s);

}  // namespace deltas
