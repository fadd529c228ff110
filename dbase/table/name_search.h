// Searches over names and bytes, and in-place case conversion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dbase {

// Binary search over names sorted by byte value; an exact, case-sensitive
// match. Returns 1 when found, else 0; *slot receives the index of the
// match, or of the entry before which the name would be inserted.
int search_sorted_names(const char* const* names, int count, const char* name, int* slot);

// Index of the first entry (in table order) that matches the beginning of
// text; lower-case letters of the text compare as upper case, entries are
// stored in upper case. -1 when none matches.
int keyword_index(const char* const* table, const char* text, int count);

// The first occurrence of the pattern in the buffer, or nullptr.
const std::uint8_t* find_bytes(const std::uint8_t* buf, std::size_t len, const std::uint8_t* pat,
                               std::size_t pat_len);

// a-z to upper case / A-Z to lower case, in place; other bytes unchanged.
std::uint8_t* upcase_bytes(std::uint8_t* buf, std::size_t n);
std::uint8_t* lowcase_bytes(std::uint8_t* buf, std::size_t n);

}  // namespace dbase
