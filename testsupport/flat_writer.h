// A small writer of ".dat" flat files for tests: the header, one sorted
// index block per index (ties in slot order) and the record area, with the
// free slots chained in slot order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dblib/schema/schema_entries.h"

namespace flattest {

// A stored record: the 4-byte instance prefix (class, reserved) and the
// record, record length + 4 bytes. nullopt: a free slot.
using Slot = std::optional<std::string>;

std::string build_flat_file(std::uint16_t record_length, const std::vector<dblib::IndexEntry>& indexes,
                            const std::vector<Slot>& slots);

// The index entries of a class as its class record holds them (the schema
// must be started).
std::vector<dblib::IndexEntry> class_indexes(std::int16_t cls);

// The order the library's comparison gives, for check_flat_file.
int compare_stored_records(const std::vector<dblib::IndexEntry>& indexes, std::uint16_t record_length,
                           int index, const std::uint8_t* a, const std::uint8_t* b);

}  // namespace flattest
