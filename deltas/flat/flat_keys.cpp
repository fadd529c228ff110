/*
 * Keeps two views of the same keys for each tracked index: an ordered map from key to slots, and a
 * list from slot to key. The map answers who holds a key; the list lets a slot's old key be found
 * once its record has been overwritten. Both must change together, so puts and drops go through
 * one helper that clears the pair. start_flat_keys must run first, since it sets the record
 * length, the ordering and the slot range.
 */
#include "deltas/flat/flat_keys.h"

#include <algorithm>

#include "dblib/flat/flat_layout.h"
#include "dblib/schema/key_compare.h"
#include "deltas/flat/index_sort.h"

namespace deltas {

namespace {

std::string key_of(const FlatKeys& k, const FlatKeys::Index& ix, const std::uint8_t* stored) {
  std::uint8_t key[dblib::flat::kMaxKeyLength] = {};
  dblib::ExtractKey(stored + dblib::flat::kPrefixSize, k.record_length, ix.entry, key);
  return std::string(reinterpret_cast<const char*>(key), static_cast<std::size_t>(ix.bytes));
}

// Several slots may share a key, so only the entry naming this slot is erased. An empty string
// marks a slot without a key, which makes a second drop harmless.
void drop_key(FlatKeys::Index& ix, std::int32_t slot) {
  std::string& key = ix.key_of_slot[static_cast<std::size_t>(slot)];
  if (key.empty()) return;
  auto [from, to] = ix.slots_by_key.equal_range(key);
  for (auto it = from; it != to; ++it)
    if (it->second == slot) {
      ix.slots_by_key.erase(it);
      break;
    }
  key.clear();
}

bool in_range(const FlatKeys::Index& ix, std::int32_t slot) {
  return slot >= 0 && static_cast<std::size_t>(slot) < ix.key_of_slot.size();
}

}  // namespace

void start_flat_keys(FlatKeys& k, const std::vector<dblib::IndexEntry>& indexes, std::uint16_t record_length,
                     int slots) {
  k.indexes.clear();
  k.record_length = record_length;
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    // The first index is kept even when it allows duplicates; later ones only when unique.
    if (i > 0 && !indexes[i].unique()) continue;
    FlatKeys::Index ix;
    ix.position = static_cast<int>(i);
    ix.entry = indexes[i];
    ix.unique = indexes[i].unique();
    ix.bytes = SortKeyBytes(ix.entry);
    // Captured by value because ix is moved into the vector below, where a reference to it would
    // dangle.
    const dblib::IndexEntry entry = ix.entry;
    ix.slots_by_key = decltype(ix.slots_by_key)([entry](const std::string& a, const std::string& b) {
      return dblib::_DMCompareIndexes(entry, reinterpret_cast<const std::uint8_t*>(a.data()),
                                      reinterpret_cast<const std::uint8_t*>(b.data())) < 0;
    });
    ix.key_of_slot.assign(static_cast<std::size_t>(std::max(slots, 0)), std::string());
    k.indexes.push_back(std::move(ix));
  }
}

void put_flat_keys(FlatKeys& k, std::int32_t slot, const std::uint8_t* stored) {
  for (FlatKeys::Index& ix : k.indexes) {
    if (!in_range(ix, slot)) continue;
    // The old key goes first, or the slot would stay listed under both.
    drop_key(ix, slot);
    std::string key = key_of(k, ix, stored);
    ix.slots_by_key.emplace(key, slot);
    ix.key_of_slot[static_cast<std::size_t>(slot)] = std::move(key);
  }
}

void drop_flat_keys(FlatKeys& k, std::int32_t slot) {
  for (FlatKeys::Index& ix : k.indexes)
    if (in_range(ix, slot)) drop_key(ix, slot);
}

std::int32_t flat_slot_of_first_key(const FlatKeys& k, const std::uint8_t* stored) {
  if (k.indexes.empty() || k.indexes.front().position != 0) return -1;
  const FlatKeys::Index& ix = k.indexes.front();
  // A key an index with duplicates holds names no record alone.
  if (!ix.unique) return -1;
  auto it = ix.slots_by_key.find(key_of(k, ix, stored));
  return it == ix.slots_by_key.end() ? -1 : it->second;
}

int flat_key_clash(const FlatKeys& k, std::int32_t slot, const std::uint8_t* stored) {
  for (const FlatKeys::Index& ix : k.indexes) {
    if (!ix.unique) continue;
    const std::string key = key_of(k, ix, stored);
    if (in_range(ix, slot)) {
      const std::string& held = ix.key_of_slot[static_cast<std::size_t>(slot)];
      // Equal means that neither key sorts before the other, so keys whose bytes differ can still
      // match.
      if (!held.empty() && ix.slots_by_key.key_comp()(held, key) == false &&
          ix.slots_by_key.key_comp()(key, held) == false)
        continue;
    }
    auto [from, to] = ix.slots_by_key.equal_range(key);
    // If slot 5 takes a key that slot 9 holds, this index's position is returned.
    for (auto it = from; it != to; ++it)
      if (it->second != slot) return ix.position;
  }
  return -1;
}

}  // namespace deltas
