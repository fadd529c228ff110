// Key maintenance: carrying a changed record's keys into every open order.
#include <cstring>

#include "dbase/order/order_btree.h"
#include "dbase/order/order_layout.h"
#include "dbase/table/owned.h"
#include "dbase/table/tagged_heap.h"

namespace dbase {

namespace {

void release_saved(DbOrder* order) {
  x_free(order->saved_key);
  order->saved_key = nullptr;
}

// The saved key of an order, released once its change is carried (or the
// carrying failed).
using SavedKey = XOwned<DbOrder*, release_saved>;

}  // namespace

void ord_putkey(DbTable* table, DbOrder* order) {
  const std::size_t length = order->key_length;
  std::uint8_t key[ndx::kPageSize];
  std::memcpy(key, ord_curkey(table, order), length);
  // Keys of other bytes can be equal in the order (0 and -0, numbers that
  // are none): such a change leaves the entry where it is, as deleting the
  // old key would find the very entry that the new key found in place.
  if (order->saved_key && ord_cmpfull(order, order->saved_key, key) == 0) return;
  const auto record = static_cast<std::int32_t>(table->current);
  // An entry of this key and record already there is not entered twice;
  // the search covers every equal key, in whatever order a file has them.
  if (!ord_findrec(order, key, record)) ord_addentry(order, key, record);
  if (order->saved_key && ord_findrec(order, order->saved_key, record)) ord_delete(order, order->depth);
  order->depth = -1;
}

void db_flushkeys(DbTable* table) {
  if (!table->keys_saved) return;
  table->keys_saved = false;
  table->order_positioned = false;
  for (DbOrder* order : table->orders) {
    if (!order) continue;
    SavedKey saved(order);
    ord_putkey(table, order);
    saved.close();
  }
}

void db_addkeys(DbTable* table) {
  table->keys_saved = true;
  db_flushkeys(table);
}

void ord_savekey(DbTable* table, DbOrder* order) {
  if (order->saved_key) x_assert_fail(kXKeysSaved, "dbmodr", 75);
  const std::uint8_t* key = ord_curkey(table, order);
  auto* saved = static_cast<std::uint8_t*>(x_alloc(order->key_length, kTagTable));
  std::memcpy(saved, key, order->key_length);
  order->saved_key = saved;
}

}  // namespace dbase
