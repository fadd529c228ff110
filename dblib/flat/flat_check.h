// Checks of the ".dat" layout (dblib/flat/flat_layout.h), shared by the library
// (which checks a header before it uses it to seek or size anything), the
// update program's rebuild (which checks what it wrote) and the tests.
//
// Each check returns "" when the layout holds, else a short text naming the
// first fault found.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dblib/flat/flat_layout.h"
#include "dblib/schema/schema_entries.h"

namespace dblib {

// The header alone against the length of its file: counts in range
// (0 <= active, free <= slots, active + free = slots), the free-list head
// a slot or -1 (and -1 exactly when nothing is free), at most 20 indexes
// with key lengths of at most 80 bytes, a stored record of at most 2048
// bytes, the record-area offset the counts imply, and a file long enough
// for every slot.
std::string check_flat_header(const FlatFileHeader& h, std::int64_t file_length);

// Orders records of one index: negative, 0 or positive as the stored record
// a (prefix and record) sorts before, with or after b.
using FlatRecordOrder = std::function<int(int index, const std::uint8_t* a, const std::uint8_t* b)>;

// The order the library searches by: the keys of the two records (taken
// behind their prefix with ExtractKey) compared with _DMCompareIndexes
// under indexes[index].
FlatRecordOrder flat_index_order(std::vector<IndexEntry> indexes, std::uint16_t record_length);

// Reads n bytes of a ".dat" at an offset; false when they cannot all be had.
using FlatFileReader = std::function<bool(std::int64_t offset, std::uint8_t* out, std::size_t n)>;

// What lies behind a header that check_flat_header accepted, read through
// `read`: the free list and the index blocks as check_flat_file says, and
// the order when one is given. The library runs it on every file it opens
// (without an order), so that no index entry can name a free slot.
std::string check_flat_structure(const FlatFileHeader& h, const FlatFileReader& read,
                                 const FlatRecordOrder& order = {});

// The whole file: the header as above; every index block's record numbers
// distinct live slots, its position entries the inverse of them (-1 for
// every other slot); the free list of exactly `free` distinct slots ending
// in -1, none of them indexed; and, when an order is given, every index in
// ascending order of it.
std::string check_flat_file(std::string_view bytes, const FlatRecordOrder& order = {});

}  // namespace dblib
