// Index order files: opening, creating and closing them, and the table's
// order slots.
#include <algorithm>
#include <cstring>

#include "dbase/expr/expr_parse.h"
#include "dbase/order/order_btree.h"
#include "dbase/order/order_layout.h"
#include "dbase/table/block_cache.h"
#include "dbase/table/file_access.h"
#include "dbase/table/owned.h"
#include "dbase/table/tagged_heap.h"

namespace dbase {

namespace {

// Pages an order keeps in its own cache: a split touches three at once.
constexpr std::uint16_t kCachedPages = 8;
constexpr std::uint16_t kMinCachedPages = 4;

void read_page(void* owner, std::uint8_t* data, std::int32_t page) {
  auto* order = static_cast<DbOrder*>(owner);
  // A page that a split has just taken is not in the file yet.
  if (page >= order->file_pages) {
    std::memset(data, 0, ndx::kPageSize);
    return;
  }
  x_seek(order->handle, static_cast<std::int64_t>(page) * ndx::kPageSize);
  const std::size_t got = x_read_some(order->handle, data, ndx::kPageSize);
  if (got == 0) x_raise_code(kXShortRead);
  std::memset(data + got, 0, ndx::kPageSize - got);
}

void write_page(void* owner, std::uint8_t* data, std::int32_t page) {
  auto* order = static_cast<DbOrder*>(owner);
  x_seek(order->handle, static_cast<std::int64_t>(page) * ndx::kPageSize);
  x_write(order->handle, data, ndx::kPageSize);
  order->file_pages = std::max(order->file_pages, page + 1);
}

void install_hooks() {
  DbOrderHooks hooks;
  hooks.flushkeys = db_flushkeys;
  hooks.closeorder = db_closeorder;
  hooks.savekey = ord_savekey;
  db_set_order_hooks(hooks);
}

void check_slot(int slot) {
  if (slot < 0 || slot >= kDbOrderSlots) x_raise_code(kXBadSlot);
}

void put_header(const DbOrder* o, std::uint8_t* page) {
  ndx::put_u32(page + ndx::kRoot, static_cast<std::uint32_t>(o->root));
  ndx::put_u32(page + ndx::kNextFree, static_cast<std::uint32_t>(o->next_free));
  std::memcpy(page + 8, o->reserved1, 4);
  ndx::put_u16(page + ndx::kKeyLength, o->key_length);
  ndx::put_u16(page + ndx::kKeysPerPage, o->keys_per_page);
  ndx::put_u16(page + ndx::kKeyType, o->key_type);
  ndx::put_u16(page + ndx::kEntrySize, o->entry_size);
  std::memcpy(page + 20, o->reserved2, 4);
}

// Takes the header fields and the key expression from page 0 and checks
// that they describe pages this library can walk without leaving them.
void take_header(DbOrder* o, const std::uint8_t* page) {
  o->root = static_cast<std::int32_t>(ndx::get_u32(page + ndx::kRoot));
  o->next_free = static_cast<std::int32_t>(ndx::get_u32(page + ndx::kNextFree));
  std::memcpy(o->reserved1, page + 8, 4);
  o->key_length = ndx::get_u16(page + ndx::kKeyLength);
  o->keys_per_page = ndx::get_u16(page + ndx::kKeysPerPage);
  o->key_type = ndx::get_u16(page + ndx::kKeyType);
  o->entry_size = ndx::get_u16(page + ndx::kEntrySize);
  std::memcpy(o->reserved2, page + 20, 4);

  const bool character = o->key_type == ndx::kKeyTypeCharacter;
  const bool key_ok = character ? (o->key_length >= 1 && o->key_length <= ndx::kMaxKeyLength)
                                : o->key_length == ndx::kNumericKeyLength;
  const bool entry_ok = o->entry_size >= ndx::kEntryFixed + o->key_length;
  // Two keys at least, so that a split leaves keys on both pages; and room
  // for the count, the keys and an inner page's last child.
  const bool page_ok =
      o->keys_per_page >= 2 &&
      ndx::kPageEntries + std::size_t{o->keys_per_page} * o->entry_size + 4 <= ndx::kPageSize;
  const bool tree_ok = o->root >= 1 && o->next_free > o->root;
  const void* nul = std::memchr(page + ndx::kExpression, 0, ndx::kPageSize - ndx::kExpression);
  if (!key_ok || !entry_ok || !page_ok || !tree_ok || !nul || page[ndx::kExpression] == 0)
    x_raise_code(kXBadPage);
  o->expression = reinterpret_cast<const char*>(page + ndx::kExpression);
}

void free_order(DbOrder* o) {
  x_free(o->saved_key);
  x_delete(o);
}

// Releases what an order holds; every step runs even when an earlier one
// fails, and the first failure is the one raised.
void release_order(DbOrder* o, bool write_header) {
  XOwned<DbOrder*, free_order> order(o);
  XFileOwner file(o->handle);
  XCacheOwner cache(o->cache);
  if (write_header && o->modified && o->client) put_header(o, x_cache_write(o->client, 0));
  cache.close();
  file.close();
}

// A half-open order: released without writing its header.
void discard_order(DbOrder* o) { release_order(o, false); }
using HalfOpenOrder = XOwned<DbOrder*, discard_order>;

// An order being built in a slot of a table, with its new file: both go
// again unless the order is kept.
class OrderBuild {
 public:
  explicit OrderBuild(std::string_view path) : path_(path) {}
  ~OrderBuild() {
    if (kept_) return;
    if (table_) x_release_quietly([this] { db_closeorder(table_, slot_); });
    dos::remove(path_);
  }
  OrderBuild(const OrderBuild&) = delete;
  OrderBuild& operator=(const OrderBuild&) = delete;
  // The order stands in the slot from here on.
  void opened(DbTable* table, int slot) {
    table_ = table;
    slot_ = slot;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  DbTable* table_ = nullptr;
  int slot_ = 0;
  bool kept_ = false;
};

void place_in_slot(DbTable* table, DbOrder* order, int slot) {
  if (table->orders[slot]) db_closeorder(table, slot);
  table->orders[slot] = order;
  table->selected_order = static_cast<std::int16_t>(slot);
  table->order_positioned = false;
}

}  // namespace

DbOrder* db_openorder(DbTable* table, std::string_view path, int slot) {
  check_slot(slot);
  install_hooks();
  HalfOpenOrder order(x_new<DbOrder>(kTagTable));
  {
    XRegion region;
    order->path = std::string(path);
    order->handle = x_open(path);
    order->path = x_fullpath(path);
    std::int64_t length = 0;
    if (int rc = dos::length(order->handle, &length); rc != dos::kOk) x_raise_errno(x_errno_of_dos(rc));
    order->file_pages = static_cast<std::int32_t>((length + ndx::kPageSize - 1) / ndx::kPageSize);
    order->cache = x_cache_new(ndx::kPageSize, ndx::kPageSize * kCachedPages, kMinCachedPages);
    order->client = x_cache_open(order->cache, order.get(), read_page, write_page);
    take_header(order.get(), x_cache_read(order->client, 0));
    order->depth = -1;
  }
  place_in_slot(table, order.get(), slot);
  return order.release();
}

DbOrder* db_createorder(DbTable* table, std::string_view path, std::string_view expression, int slot) {
  check_slot(slot);
  db_flushkeys(table);
  // An order still open on the file (or in the slot) is closed first, so
  // that its pages are not written back over the new file later.
  const std::string full = x_fullpath(path);
  for (int s = 0; s < kDbOrderSlots; ++s)
    if (table->orders[s] && (s == slot || table->orders[s]->path == full)) db_closeorder(table, s);
  // The key's kind and length come from the expression's value on the
  // current record (a blank record in an empty table).
  const std::string expr(expression);
  const ExValue* v = ex_eval(expr.c_str(), nullptr, table);
  std::uint16_t key_type = ndx::kKeyTypeNumeric;
  std::size_t key_length = ndx::kNumericKeyLength;
  if (v->type == kDbCharacter) {
    key_type = ndx::kKeyTypeCharacter;
    key_length = v->length;
    if (key_length == 0) x_raise_code(kExBadType);
    if (key_length > ndx::kMaxKeyLength) x_raise_code(kExTooWide);
  } else if (v->type != kDbNumeric && v->type != kDbDate) {
    x_raise_code(kExBadType);
  }
  if (expr.empty() || expr.size() >= ndx::kPageSize - ndx::kExpression) x_raise_code(kExTooWide);

  const std::size_t entry_size = ndx::entry_size_for(key_length);
  std::uint8_t pages[2 * ndx::kPageSize] = {};
  DbOrder layout;
  layout.root = 1;
  layout.next_free = 2;
  layout.key_length = static_cast<std::uint16_t>(key_length);
  layout.keys_per_page = static_cast<std::uint16_t>(ndx::keys_per_page_for(entry_size));
  layout.key_type = key_type;
  layout.entry_size = static_cast<std::uint16_t>(entry_size);
  put_header(&layout, pages);
  std::memcpy(pages + ndx::kExpression, expr.data(), expr.size());
  // Page 1, the root, is an empty leaf: all zeros.

  dos::Handle h = -1;
  if (int rc = dos::create(path, &h); rc != dos::kOk) x_raise_oserr(x_errno_of_dos(rc), path);
  // A half-built order is not left behind: on a raise it is closed and its
  // file removed.
  OrderBuild build(path);
  XFileOwner file(h);
  x_write(file.get(), pages, sizeof pages);
  file.close();

  DbOrder* order = db_openorder(table, path, slot);
  build.opened(table, slot);
  XRegion region;
  // A new order holds no entry of a record yet, and records come in
  // ascending order: each goes behind the last equal key at once.
  const std::uint32_t count = db_reccount(table);
  for (std::uint32_t r = 1; r <= count; ++r) {
    db_go(table, r, kDbGoAbsolute);
    ord_addentry(order, ord_curkey(table, order), static_cast<std::int32_t>(r));
  }
  db_ordergo(table, 1, kDbGoAbsolute);
  build.keep();
  return order;
}

void db_freeorder(DbOrder* order) {
  if (order) release_order(order, true);
}

void db_closeorder(DbTable* table, int slot) {
  if (slot < 0 || slot >= kDbOrderSlots || !table->orders[slot]) return;
  db_flushkeys(table);
  DbOrder* order = table->orders[slot];
  table->orders[slot] = nullptr;
  table->order_positioned = false;
  db_freeorder(order);
}

void db_closeorders(DbTable* table) {
  db_flushkeys(table);
  for (int slot = 0; slot < kDbOrderSlots; ++slot) db_closeorder(table, slot);
  table->selected_order = 1;
}

std::string db_orderexpr(const DbTable* table, int slot) {
  check_slot(slot);
  const DbOrder* order = table->orders[slot];
  return order ? order->expression : std::string();
}

}  // namespace dbase
