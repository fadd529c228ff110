// The B-tree of an index order: search, stepping, insertion with page
// splits, deletion and separator updates. Pages are read and changed in
// place through the order's block cache; a page address is used only until
// the next page access, so splits work on copies.
#include <cstring>

#include "dbase/order/order_btree.h"
#include "dbase/order/order_layout.h"
#include "dbase/table/block_cache.h"
#include "dbase/table/tagged_heap.h"

namespace dbase {

namespace {

using ndx::get_u32;
using ndx::put_u32;

const std::uint8_t* page_read(const DbOrder* o, std::int32_t page) { return x_cache_read(o->client, page); }
std::uint8_t* page_write(DbOrder* o, std::int32_t page) { return x_cache_write(o->client, page); }

std::size_t slot_offset(const DbOrder* o, int slot) {
  return ndx::kPageEntries + static_cast<std::size_t>(slot) * o->entry_size;
}
const std::uint8_t* slot_at(const DbOrder* o, const std::uint8_t* page, int slot) {
  return page + slot_offset(o, slot);
}

std::int32_t child_of(const std::uint8_t* entry) {
  return static_cast<std::int32_t>(get_u32(entry + ndx::kEntryChild));
}
bool is_leaf(const std::uint8_t* page) { return child_of(page + ndx::kPageEntries) == 0; }

// A child page number that an inner page may hold.
std::int32_t checked_child(const std::uint8_t* entry) {
  const std::int32_t child = child_of(entry);
  if (child < 1) x_raise_code(kXBadPage);
  return child;
}

// Character keys compare over their full length while it lives; then the
// caller's setting again.
class ExactKeys {
 public:
  ExactKeys() : saved_(db_exact()) { db_setexact(true); }
  ~ExactKeys() { db_setexact(saved_); }
  ExactKeys(const ExactKeys&) = delete;
  ExactKeys& operator=(const ExactKeys&) = delete;

 private:
  bool saved_;
};

}  // namespace

int ord_pagekeys(const DbOrder* order, const std::uint8_t* page) {
  // The count is the page's first 32-bit word: a one-byte count with three
  // zero bytes after it reads the same.
  const auto keys = static_cast<std::int32_t>(get_u32(page + ndx::kPageCount));
  if (keys < 0 || keys > order->keys_per_page) x_raise_code(kXBadPage);
  return keys;
}

std::int32_t ord_search(DbOrder* order, OrdComparator compare, const std::uint8_t* key) {
  std::int32_t page = order->root;
  order->depth = 0;
  for (;;) {
    DbOrderLevel& level = order->levels[order->depth];
    const std::uint8_t* data = page_read(order, page);
    const int keys = ord_pagekeys(order, data);
    const bool leaf = is_leaf(data);
    level.page = page;
    level.count = static_cast<std::int16_t>(keys + (leaf ? 0 : 1));
    int i = 0;
    int c = 1;
    for (; i < keys; ++i) {
      c = compare(order, key, slot_at(order, data, i) + ndx::kEntryKey);
      if (c != 1) break;
    }
    level.index = static_cast<std::int16_t>(i);
    if (leaf) {
      if (i < keys && c == 0)
        return static_cast<std::int32_t>(get_u32(slot_at(order, data, i) + ndx::kEntryRecord));
      return 0;
    }
    page = checked_child(slot_at(order, data, i));
    // A tree deeper than the path stack (or a page that leads back to an
    // ancestor) is not an order this library can walk.
    if (order->depth + 1 >= kOrderPathLevels) {
      order->depth = -1;
      x_raise_code(kXBadPage);
    }
    ++order->depth;
  }
}

const std::uint8_t* ord_step(DbOrder* order, int level, int direction) {
  DbOrderLevel& lev = order->levels[level];
  const int i = lev.index + direction;
  if (i >= 0 && i < lev.count) {
    lev.index = static_cast<std::int16_t>(i);
    return slot_at(order, page_read(order, lev.page), i);
  }
  if (level == 0) return nullptr;
  const std::uint8_t* up = ord_step(order, level - 1, direction);
  if (!up) return nullptr;
  const std::int32_t child = checked_child(up);
  const std::uint8_t* data = page_read(order, child);
  const int keys = ord_pagekeys(order, data);
  const int count = keys + (is_leaf(data) ? 0 : 1);
  if (count == 0) x_raise_code(kXBadPage);  // only the root may be empty
  lev.page = child;
  lev.count = static_cast<std::int16_t>(count);
  lev.index = static_cast<std::int16_t>(direction > 0 ? 0 : count - 1);
  return slot_at(order, data, lev.index);
}

int ord_findrec(DbOrder* order, const std::uint8_t* key, std::int32_t record) {
  ExactKeys exact;
  XRegion region;
  if (ord_search(order, ord_cmpkey, key) == 0) return 0;
  const std::uint8_t* e = ord_step(order, order->depth, 0);
  while (static_cast<std::int32_t>(get_u32(e + ndx::kEntryRecord)) != record) {
    e = ord_step(order, order->depth, 1);
    if (!e || ord_cmpkey(order, key, e + ndx::kEntryKey) != 0) return 0;
  }
  return 1;
}

int ord_findslot(DbOrder* order, const std::uint8_t* key, std::int32_t record) {
  ord_search(order, ord_cmp_after, key);
  const int leaf = order->depth;
  for (;;) {
    // Stepping back moves the path; the place is behind the entry where the
    // walk stops, which is where the path stood before that step.
    DbOrderLevel place[kOrderPathLevels];
    std::memcpy(place, order->levels, sizeof(DbOrderLevel) * static_cast<std::size_t>(leaf + 1));
    const std::uint8_t* before = ord_step(order, leaf, -1);
    int found = -1;
    if (!before || ord_cmpfull(order, key, before + ndx::kEntryKey) != 0) {
      found = 0;
    } else {
      const auto r = static_cast<std::int32_t>(get_u32(before + ndx::kEntryRecord));
      if (r <= record) found = r == record;
    }
    if (found >= 0) {
      std::memcpy(order->levels, place, sizeof(DbOrderLevel) * static_cast<std::size_t>(leaf + 1));
      return found;
    }
  }
}

void ord_addentry(DbOrder* order, const std::uint8_t* key, std::int32_t record) {
  if (!ord_findslot(order, key, record)) {
    std::uint8_t entry[ndx::kPageSize] = {};
    put_u32(entry + ndx::kEntryRecord, static_cast<std::uint32_t>(record));
    std::memcpy(entry + ndx::kEntryKey, key, order->key_length);
    ord_insert(entry, order->depth, order);
  }
  order->depth = -1;
}

void ord_insert(const std::uint8_t* entry, int level, DbOrder* order) {
  DbOrderLevel& lev = order->levels[level];
  const std::size_t es = order->entry_size;
  const bool inner = child_of(entry) != 0;
  const int capacity = order->keys_per_page + (inner ? 1 : 0);

  if (lev.count >= capacity) {
    const int half = capacity / 2;
    order->modified = true;
    const std::int32_t fresh_page = order->next_free++;

    std::uint8_t old[ndx::kPageSize];
    std::memcpy(old, page_read(order, lev.page), sizeof old);
    const int keys = ord_pagekeys(order, old);

    // The new page takes the lower half.
    std::uint8_t fresh[ndx::kPageSize] = {};
    put_u32(fresh + ndx::kPageCount, static_cast<std::uint32_t>(inner ? half - 1 : half));
    std::memcpy(fresh + ndx::kPageEntries, old + ndx::kPageEntries, half * es + 4);
    // The old page keeps the upper part, moved to its front.
    put_u32(old + ndx::kPageCount, static_cast<std::uint32_t>(keys - half));
    std::memmove(old + ndx::kPageEntries, old + slot_offset(order, half), (keys - half) * es + 4);
    std::memcpy(page_write(order, fresh_page), fresh, sizeof fresh);
    std::memcpy(page_write(order, lev.page), old, sizeof old);

    // The separator: the new page's highest key, leading to the new page.
    XBlockOwner<std::uint8_t> separator(static_cast<std::uint8_t*>(x_calloc(1, es, kTagSeparator)));
    put_u32(separator.get() + ndx::kEntryChild, static_cast<std::uint32_t>(fresh_page));
    std::memcpy(separator.get() + ndx::kEntryKey, slot_at(order, fresh, half - 1) + ndx::kEntryKey,
                order->key_length);
    if (level == 0) {
      const std::int32_t new_root = order->next_free++;
      std::uint8_t root[ndx::kPageSize] = {};
      put_u32(root + ndx::kPageCount, 1);
      std::memcpy(root + ndx::kPageEntries, separator.get(), es);
      put_u32(root + slot_offset(order, 1) + ndx::kEntryChild, static_cast<std::uint32_t>(lev.page));
      std::memcpy(page_write(order, new_root), root, sizeof root);
      order->root = new_root;
    } else {
      ord_insert(separator.get(), level - 1, order);
    }
    separator.close();

    if (lev.index >= half) {
      lev.index = static_cast<std::int16_t>(lev.index - half);
      lev.count = static_cast<std::int16_t>(lev.count - half);
    } else {
      lev.page = fresh_page;
      lev.count = static_cast<std::int16_t>(half);
    }
  }

  std::uint8_t* data = page_write(order, lev.page);
  const int keys = ord_pagekeys(order, data);
  const int i = lev.index;
  if (i < 0 || i > keys) x_raise_code(kXBadPage);
  std::uint8_t* at = data + slot_offset(order, i);
  std::memmove(at + es, at, (keys - i) * es + 4);
  std::memcpy(at, entry, es);
  put_u32(data + ndx::kPageCount, static_cast<std::uint32_t>(keys + 1));
  ++lev.count;
}

void ord_delete(DbOrder* order, int level) {
  DbOrderLevel& lev = order->levels[level];
  const std::size_t es = order->entry_size;
  if (lev.count <= 1) {
    if (level == 0) {
      // The root that loses its last slot becomes an empty leaf, which a
      // search still reads as a tree without keys.
      std::uint8_t* data = page_write(order, lev.page);
      put_u32(data + ndx::kPageCount, 0);
      put_u32(data + ndx::kPageEntries + ndx::kEntryChild, 0);
      lev.count = 0;
      lev.index = 0;
    } else {
      // The page is abandoned; its number is never used again.
      ord_delete(order, level - 1);
    }
    return;
  }
  const int i = lev.index;
  if (i == lev.count - 1) {
    if (level != 0) {
      std::uint8_t key[ndx::kPageSize];
      std::memcpy(key, slot_at(order, page_read(order, lev.page), i - 1) + ndx::kEntryKey, order->key_length);
      ord_setsep(key, level - 1, order);
    }
    std::uint8_t* data = page_write(order, lev.page);
    put_u32(data + ndx::kPageCount, static_cast<std::uint32_t>(ord_pagekeys(order, data) - 1));
  } else {
    std::uint8_t* data = page_write(order, lev.page);
    const int keys = ord_pagekeys(order, data);
    if (i < 0 || i >= keys) x_raise_code(kXBadPage);
    std::uint8_t* at = data + slot_offset(order, i);
    std::memmove(at, at + es, (keys - i - 1) * es + 4);
    put_u32(data + ndx::kPageCount, static_cast<std::uint32_t>(keys - 1));
  }
  --lev.count;
}

void ord_setsep(const std::uint8_t* key, int level, DbOrder* order) {
  DbOrderLevel& lev = order->levels[level];
  if (lev.index != lev.count - 1) {
    std::uint8_t* data = page_write(order, lev.page);
    std::memcpy(data + slot_offset(order, lev.index) + ndx::kEntryKey, key, order->key_length);
  } else if (level != 0) {
    ord_setsep(key, level - 1, order);
  }
}

}  // namespace dbase
