// The keys of a flat class's records while it is updated, for its first
// index and every unique index: a new record whose first-index key a live
// record holds replaces that record (as DMWrite does in the record
// manager, which finds the record by that key before it inserts), and a
// write that would give a unique index a key another record holds is
// refused (as the record manager refuses it), so that applying a delta
// file twice never leaves two records with one key in a unique index.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dblib/schema/schema_entries.h"

namespace deltas {

struct FlatKeys {
  struct Index {
    int position = 0;  // in the class record
    dblib::IndexEntry entry;
    bool unique = false;
    int bytes = 0;  // bytes kept of each key
    std::multimap<std::string, std::int32_t, std::function<bool(const std::string&, const std::string&)>>
        slots_by_key;
    std::vector<std::string> key_of_slot;  // "" for a slot without a live record
  };
  std::vector<Index> indexes;  // the first index first
  std::uint16_t record_length = 0;
};

// Starts empty for a class's indexes (in the class record's order).
void start_flat_keys(FlatKeys& k, const std::vector<dblib::IndexEntry>& indexes, std::uint16_t record_length,
                     int slots);
// The keys of the record now in a slot (a stored record: the 4-byte
// prefix, then the record); replaces what the slot held.
void put_flat_keys(FlatKeys& k, std::int32_t slot, const std::uint8_t* stored);
// The slot holds no live record any more.
void drop_flat_keys(FlatKeys& k, std::int32_t slot);
// The slot whose live record has the first-index key of this record, or -1
// (always -1 when the first index allows duplicates).
std::int32_t flat_slot_of_first_key(const FlatKeys& k, const std::uint8_t* stored);
// The class-record position of a unique index in which the record, stored
// into `slot` (-1: a slot of its own), would repeat a key another record
// holds; -1 when there is none. A key the slot's record already holds is
// never a clash.
int flat_key_clash(const FlatKeys& k, std::int32_t slot, const std::uint8_t* stored);

}  // namespace deltas
