// Keys of index orders: building them from the key expression and comparing
// them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dbase/expr/expr_parse.h"
#include "dbase/order/order_btree.h"
#include "dbase/order/order_layout.h"
#include "dbase/table/block_cache.h"
#include "dbase/table/packed_date.h"

namespace dbase {

namespace {

// Shared by every table and order. Only ord_cmpkey reads it; ord_cmpfull and ord_cmp_after pass
// their own exactness.
bool g_exact = false;

// The key of the last ord_keybytes call.
std::uint8_t g_key[ndx::kPageSize];

}  // namespace

void db_setexact(bool exact) { g_exact = exact; }
bool db_exact() { return g_exact; }

// The result points into g_key, so the next call overwrites it; callers that need the key longer
// copy it first, as ord_putkey does. Numbers and dates fill 8 bytes whatever key_length says.
const std::uint8_t* ord_keybytes(const ExValue* value, std::size_t key_length) {
  switch (value->type) {
    case kDbNumeric: ndx::put_double(g_key, value->number); break;
    case kDbDate: ndx::put_double(g_key, static_cast<double>(value->day) + kJulianDayOffset); break;
    case kDbCharacter: {
      // Shorter texts are padded with blanks, so that the whole key length
      // is defined and exact comparisons see what dBASE stores.
      const std::size_t n =
          std::min<std::size_t>({static_cast<std::size_t>(value->length), key_length, sizeof g_key});
      std::memset(g_key, ' ', std::min(key_length, sizeof g_key));
      if (n) std::memcpy(g_key, value->text, n);
      break;
    }
    default: x_assert_fail(kXAssert, "adldbhut", 81);
  }
  return g_key;
}

const char* ord_exprtext(const DbOrder* order) { return order->expression.c_str(); }

const std::uint8_t* ord_curkey(DbTable* table, DbOrder* order) {
  const ExValue* v = ex_eval(ord_exprtext(order), nullptr, table);
  const bool character_order = order->key_type == ndx::kKeyTypeCharacter;
  // Dates pass in a numeric order because both kinds are stored as doubles.
  const bool fits = character_order ? v->type == kDbCharacter : (v->type == kDbNumeric || v->type == kDbDate);
  if (!fits) x_raise_code(kExBadType);
  return ord_keybytes(v, order->key_length);
}

namespace {

int compare_keys(const DbOrder* order, const std::uint8_t* search, const std::uint8_t* entry_key,
                 bool exact) {
  if (order->key_type != ndx::kKeyTypeCharacter) {
    const double a = ndx::get_double(search), b = ndx::get_double(entry_key);
    // A key that is no number (MOD(x, 0), inf - inf) has one place: below
    // every number and equal only to another such key. Compared as numbers
    // it would equal every key, and the tree would lose or repeat entries.
    const bool a_nan = std::isnan(a), b_nan = std::isnan(b);
    if (a_nan || b_nan) return a_nan == b_nan ? 0 : (a_nan ? -1 : 1);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  std::size_t n = order->key_length;
  if (!exact) n = strnlen(reinterpret_cast<const char*>(search), n);
  const int c = n ? std::memcmp(search, entry_key, n) : 0;
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int ord_cmpkey(const DbOrder* order, const std::uint8_t* search, const std::uint8_t* entry_key) {
  return compare_keys(order, search, entry_key, g_exact);
}

int ord_cmpfull(const DbOrder* order, const std::uint8_t* search, const std::uint8_t* entry_key) {
  return compare_keys(order, search, entry_key, true);
}

int ord_cmp_after(const DbOrder* order, const std::uint8_t* search, const std::uint8_t* entry_key) {
  const int c = compare_keys(order, search, entry_key, true);
  // A tie counts as the search key being higher, so a search led by this result passes the whole
  // run of equal keys.
  return c == 0 ? 1 : c;
}

// Neither this nor ord_cmp_high looks at its arguments, so db_ordergo can pass a null key to reach
// either end of the order.
int ord_cmp_low(const DbOrder*, const std::uint8_t*, const std::uint8_t*) { return -1; }
int ord_cmp_high(const DbOrder*, const std::uint8_t*, const std::uint8_t*) { return 1; }

}  // namespace dbase
