// The keyed text file `qv3.str`: texts addressed by a key of three numbers,
// found with a binary search of the file's sorted index and read alone, and
// kept in the small pool "StrCache" once read (memberimport's build).
//
// Every text getter hands back storage in the pool or static storage that
// the next call of this module may overwrite.
#pragma once

#include <cstdint>
#include <string_view>

#include "dblib/member/keyed_text_layout.h"
#include "dblib/pool/chunk.h"

namespace dblib {

// Bytes of the "StrCache" pool, taken from the near heap.
constexpr std::uint32_t kStrCacheBytes = 6144;

enum StrCacheOp : int { kStrCacheOpen = -1, kStrCacheClose = -2 };
// -1 with the file name: opens pool and file; 0, -10 when the pool cannot
// be made, 1 when the file cannot be opened or is too short for its index
// length. -2: closes both; 0. Any other value: 0, nothing done.
int StrCacheControl(int op, std::string_view file_name = {});

// The cache id of a key: high word (k3 << 4) | ((k2 >> 4) & 0Fh), low word
// ((k2 & 0Fh) << 12) | (k1 & 0FFFh).
std::int32_t str_cache_id(std::int16_t k1, std::int16_t k2, std::int16_t k3);

// Looks a key up, from the pool or else the file. *prefix in: 0 for no
// prefix, else a prefix of (line count + 2) x 4 bytes is kept in front of
// the text (the room StrCacheList puts its line table in); out: that size.
// 1 found (the text, unprocessed unless the pool held it processed, lies at
// str_cache_last().text + prefix), 0 not found.
int StrCacheLookup(std::int16_t k1, std::int16_t k2, std::int16_t k3, std::uint32_t* prefix);
// The entry read last against the key looked for: 1 equal, 2 the entry is
// smaller, 3 the entry is larger.
int StrCacheCompare();

// The text as one line: NUL bytes dropped, each CR a blank.
const char* StrCacheText(std::int16_t k1, std::int16_t k2, std::int16_t k3);
// The text's lines (split at CRs, '~' as a blank), ended by a null pointer.
const char* const* StrCacheList(std::int16_t k1, std::int16_t k2, std::int16_t k3);
struct StrListCounted {
  int count = 0;
  const char* const* lines = nullptr;
};
const StrListCounted* StrCacheListCounted(std::int16_t k1, std::int16_t k2, std::int16_t k3);
// NUL bytes dropped, each CR a line feed.
const char* StrCacheTextLf(std::int16_t k1, std::int16_t k2, std::int16_t k3);
// NUL bytes and line feeds dropped; a CR is dropped and the byte after it
// kept, whatever it is.
const char* StrCacheTextNoCr(std::int16_t k1, std::int16_t k2, std::int16_t k3);
// NUL bytes dropped; two CRs in a row a line feed; a CR before any other
// byte dropped.
const char* StrCacheTextParagraphs(std::int16_t k1, std::int16_t k2, std::int16_t k3);

// The state of the last lookup.
struct StrLookupState {
  std::uint8_t* text = nullptr;  // data of the text's sub-chunk (prefix first)
  std::uint32_t prefix = 0;
  StrIndexEntry entry;       // the entry read last (or the cached copy)
  std::int16_t key[3] = {};  // the key looked for
  bool from_cache = false;
  int probes = 0;  // index entries read by the search
};
const StrLookupState& str_cache_last();
Chunk* str_cache_chunk();

}  // namespace dblib
