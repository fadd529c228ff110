// Byte layouts of a chunk: the 138-byte chunk header at the start of a
// pool's memory and the 14-byte sub-chunk header that opens every sub-chunk.
//
// Addresses inside a chunk are kept as 32-bit byte offsets from the chunk's
// start and hooks as small indices (dblib/pool/chunk_hooks.h), so that a chunk
// nested in another keeps the 138/14-byte arithmetic on any machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/le_bytes.h"

namespace dblib::layout {

// Everything inside a chunk is counted in units of 14 bytes.
constexpr std::uint32_t kUnit = 14;

// Chunk header, 138 bytes.
constexpr std::size_t kNameOff = 0;  // 20 characters, NUL-terminated
constexpr std::size_t kNameSize = 20;
constexpr std::size_t kSerialOff = 20;      // 32-bit signed
constexpr std::size_t kFirstOff = 24;       // 32-bit offset of the first sub-chunk header
constexpr std::size_t kMaxUsedOff = 28;     // 16-bit unsigned
constexpr std::size_t kTotalUnitsOff = 30;  // 16-bit unsigned
constexpr std::size_t kFlagsOff = 32;       // 16-bit; bit 0 nested
constexpr std::size_t kSwapOutsOff = 34;    // 16-bit unsigned
constexpr std::size_t kSwapInsOff = 36;     // 16-bit unsigned
constexpr std::size_t kHooksOff = 38;       // 5 x 32-bit hook index (0 = none)
constexpr std::size_t kHookCount = 5;
constexpr std::size_t kLockCacheOff = 58;  // 10 x (32-bit id, 32-bit data offset; 0 = none)
constexpr std::size_t kLockCacheEntries = 10;
constexpr std::size_t kLockEntrySize = 8;
constexpr std::size_t kChunkHeaderSize = 138;
static_assert(kHooksOff + kHookCount * 4 == kLockCacheOff);
static_assert(kLockCacheOff + kLockCacheEntries * kLockEntrySize == kChunkHeaderSize);

constexpr std::uint16_t kChunkNested = 1;

// Sub-chunk header, 14 bytes (one unit).
constexpr std::size_t kScIdOff = 0;          // 32-bit signed; -1 free
constexpr std::size_t kScFlagsOff = 4;       // 8 bits, then a byte that is always 0
constexpr std::size_t kScSizeOff = 6;        // 16-bit unsigned, units incl. header and trailer
constexpr std::size_t kScStampOff = 8;       // 32-bit use stamp (stub: former size)
constexpr std::size_t kScLockCountOff = 12;  // 16-bit signed
constexpr std::size_t kSubHeaderSize = 14;
static_assert(kScLockCountOff + 2 == kSubHeaderSize && kSubHeaderSize == kUnit);

constexpr std::uint8_t kScLocked = 1;
constexpr std::uint8_t kScSwapped = 2;
constexpr std::uint8_t kScLast = 4;
constexpr std::uint8_t kScResident = 8;

// The trailer unit of every used sub-chunk of more than one unit.
constexpr char kSignature[kUnit] = {'(', '{', '[', ' ', '1', '2', '3', '4', '5', ' ', ']', '}', ')', '\0'};

// Smallest block init_chunk formats: the header, the first sub-chunk's unit
// and the three units kept spare behind the sub-chunks.
constexpr std::uint32_t kMinChunkBlock = 180;

}  // namespace dblib::layout
