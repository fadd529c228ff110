// Key segments from attribute paths, and the packing of raw attribute and
// index records into class-record entries.
#pragma once

#include <cstdint>

#include "dblib/schema/schema_entries.h"

namespace dblib {

// Fills the KeySegment word from the path: the total offset of the levels,
// the last level's type, element length and element count, and the mark of
// the record-number attribute. 1 when the word was written. 0 (reported with
// ProcessError 136, the word untouched) when a level's attribute cannot be
// had (full table, no class record, an id its class does not hold), a
// dimension is not positive, or the
// segment would not lie inside the class's record or fit its word. A
// subscript out of range is reported with 136 and used as it is.
//
// Subscripts address elements row by row: with dimensions D0 x D1, one
// subscript s0 selects row s0 (D1 elements), two select element (s0, s1).
int AttributeLocator(std::int16_t cls, const AttributePath& path, std::uint32_t* word);

// A raw attribute record (20 bytes) into its class's attribute table; 1 or 0.
int PackAttribute(const std::uint8_t* raw);
// A raw index record (464 bytes) into its class's index table: the first
// (segment count) segment words from the paths, the others as stored. The
// low byte of the result: 1 or 0 (0 also for a segment count outside 1-10 or
// a key of more than 80 bytes, reported, nothing written).
int PackIndex(const std::uint8_t* raw);

}  // namespace dblib
