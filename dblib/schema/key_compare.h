// Keys of an index: the comparison of two keys segment by segment, the
// extraction of a record's key, and the length of a ready-made key.
//
// A key is the bytes of the index's segments one after the other (at most
// 80 bytes, the size of the key buffers). Every segment covers element
// length x element count bytes, whatever its type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dblib/schema/schema_entries.h"

namespace dblib {

// -1, 0 or 1 as key a sorts before, with or after key b. Characters: a
// one-element segment compares its byte unsigned; a longer one compares up
// to its element count of characters, stopping at a NUL, with 'A'-'Z' as
// 'a'-'z'. Integers compare signed element by element; floats compare by
// the sign of a - b in their own precision. An unknown type is logged and
// covers nothing. Both keys must hold the segments' bytes (the comparison
// never reads past 80 bytes).
int _DMCompareIndexes(const IndexEntry& entry, const std::uint8_t* a, const std::uint8_t* b);

// The same with the index entry taken from the class record (DMGetIndex)
// and released; 0 when the entry cannot be had.
int DMCompareKeys(std::int16_t cls, std::int16_t index_id, const std::uint8_t* a, const std::uint8_t* b);

// Copies the bytes of every segment of type 0 to 4 from the record (at the
// segment's offset) to dest, one after the other, and returns the total.
// Bytes outside the record's `record_size` bytes are taken as zeros, and
// dest receives at most 80 bytes.
int ExtractKey(const std::uint8_t* record, std::size_t record_size, const IndexEntry& entry,
               std::uint8_t* dest);

// Bytes of a key of the index: per segment element count x 1 (characters),
// 2 (16-bit), 4 (32-bit, single float) or 8 (double); other types nothing.
// Also the key length a flat file's header records for the index.
int KeyLength(const IndexEntry& entry);

// Bytes one segment covers (element length x element count).
inline int segment_bytes(const KeySegmentParts& s) { return s.element_length * s.element_count; }

}  // namespace dblib
