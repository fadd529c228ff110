// Moves in key order: seeks, ordered moves and making the selected order
// stand on the current record.
#include <cstring>

#include "dbase/order/order_btree.h"
#include "dbase/order/order_layout.h"

namespace dbase {

namespace {

DbOrder* selected(const DbTable* table) {
  const int slot = table->selected_order;
  if (slot < 0 || slot >= kDbOrderSlots) return nullptr;
  return table->orders[slot];
}

// The record an entry leads to; one outside the table means the order does
// not belong to it.
std::int64_t record_of(const DbTable* table, const std::uint8_t* entry) {
  const std::int64_t record = static_cast<std::int32_t>(ndx::get_u32(entry + ndx::kEntryRecord));
  if (record < 1 || record > db_reccount(table)) x_raise_code(kXBadPage);
  return record;
}

}  // namespace

void ord_sync(DbTable* table) {
  if (table->order_positioned) return;
  DbOrder* order = selected(table);
  if (!order) return;
  const std::uint8_t* key = ord_curkey(table, order);
  std::uint8_t copy[ndx::kPageSize];
  std::memcpy(copy, key, order->key_length);
  if (!ord_findrec(order, copy, static_cast<std::int32_t>(table->current))) x_raise_code(kXKeyNotFound);
  table->order_positioned = true;
}

int db_seek(DbTable* table, const void* key) {
  DbOrder* order = selected(table);
  if (!order) x_raise_code(kXNoOrder);
  db_flushkeys(table);
  std::uint8_t search[ndx::kPageSize + 1] = {};
  if (order->key_type == ndx::kKeyTypeCharacter) {
    const char* text = static_cast<const char*>(key);
    const std::size_t n = strnlen(text, order->key_length);
    std::memcpy(search, text, n);
    // An exact seek compares the whole key length: the text is padded with
    // blanks as the stored keys are.
    if (db_exact()) std::memset(search + n, ' ', order->key_length - n);
  } else {
    double d;
    std::memcpy(&d, key, sizeof d);
    ndx::put_double(search, d);
  }
  const std::int32_t record = ord_search(order, ord_cmpkey, search);
  if (record > 0) {
    if (record > static_cast<std::int64_t>(db_reccount(table))) x_raise_code(kXBadPage);
    db_go(table, record, kDbGoAbsolute);
    table->found = true;
  } else {
    // A failed seek stands past the end; when the table is already there it
    // stays, rather than failing as a second move past the end would.
    if (table->state != kDbPastEnd) db_go(table, 1, kDbGoFromEnd);
    table->found = false;
  }
  table->order_positioned = true;
  return table->found ? 1 : 0;
}

std::int64_t db_ordergo(DbTable* table, std::int64_t n, std::int16_t mode) {
  DbOrder* order = selected(table);
  if (!order) return db_go(table, n, mode);
  db_flushkeys(table);

  const std::uint8_t* entry = nullptr;
  std::int64_t steps = 0;
  int last_direction = 1;
  switch (mode) {
    case kDbGoAbsolute:
      ord_search(order, ord_cmp_low, nullptr);
      entry = ord_step(order, order->depth, 0);
      steps = n - 1;
      break;
    case kDbGoRelative:
      if (table->state == kDbPastEnd)
        return db_ordergo(table, table->current - db_reccount(table) + n, kDbGoFromEnd);
      ord_sync(table);
      entry = ord_step(order, order->depth, 0);
      steps = n;
      break;
    case kDbGoFromEnd:
      ord_search(order, ord_cmp_high, nullptr);
      entry = ord_step(order, order->depth, -1);
      steps = n;
      break;
    default: x_raise_code(kXBadMode);
  }

  if (entry) {
    if (steps == 0) {
      entry = ord_step(order, order->depth, 0);
    } else {
      last_direction = steps > 0 ? 1 : -1;
      for (std::int64_t i = steps > 0 ? steps : -steps; i > 0 && entry; --i)
        entry = ord_step(order, order->depth, last_direction);
    }
  }

  std::int64_t record;
  std::uint8_t state;
  bool before_start_again = false;
  if (entry) {
    record = record_of(table, entry);
    state = kDbOnRecord;
  } else if (last_direction > 0) {
    // Ran off the end (an order without keys counts as that too).
    record = static_cast<std::int64_t>(db_reccount(table)) + 1;
    state = kDbPastEnd;
  } else {
    before_start_again = table->state == kDbBeforeStart;
    record = db_ordergo(table, 1, kDbGoAbsolute);
    state = kDbBeforeStart;
  }
  db_go(table, record, kDbGoAbsolute);
  table->state = state;
  table->order_positioned = true;
  if (before_start_again) x_raise_code(kXBeforeStart);
  order->last_record = record;
  return record;
}

}  // namespace dbase
