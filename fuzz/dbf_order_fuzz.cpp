// dBASE index orders: the input is an ".NDX" file opened on a small table
// of every field type, then walked both ways, moved about and searched.
// A file that does not describe an order is refused with a library
// exception; one that opens answers every move without leaving its pages
// (the sanitizers), and after each move or search the table stands where
// a table can stand: on one of its records, past its end or before its
// start (checked here).
#include <algorithm>
#include <cstring>
#include <string>

#include "dbase/order/order.h"
#include "dbase/table/exceptions.h"
#include "dbase/table/table.h"
#include "fuzz/dbf_support.h"
#include "fuzz/fuzz_support.h"

using namespace dbase;

namespace {

void check_position(const DbTable* t, const char* after) {
  const auto count = static_cast<std::int64_t>(t->record_count);
  const bool sound =
      (t->state == kDbOnRecord && t->current >= 1 && t->current <= count) ||
      (t->state == kDbPastEnd && t->current == count + 1) ||
      // Before the order's first key the table keeps the
      // record it stood on (db_go's own start is record 1).
      (t->state == kDbBeforeStart && t->current >= 1 && t->current <= std::max<std::int64_t>(count, 1));
  if (!sound)
    fuzz::fail("dbf_order", std::string("after ") + after + " the table stands at record " +
                                std::to_string(t->current) + " of " + std::to_string(count) + " in state " +
                                std::to_string(t->state));
}

void go(DbTable* t, std::int64_t n, std::int16_t mode) {
  db_ordergo(t, n, mode);
  check_position(t, "an order move");
}

void walk(DbTable* t, int step) {
  go(t, step > 0 ? 1 : 0, step > 0 ? kDbGoAbsolute : kDbGoFromEnd);
  for (int n = 0; n < 40 && t->state == kDbOnRecord; ++n) go(t, step, kDbGoRelative);
}

void use_order(DbTable* t) {
  db_openorder(t, "t.ndx", 1);
  db_orderexpr(t, 1);
  walk(t, 1);
  walk(t, -1);
  go(t, 5, kDbGoAbsolute);
  go(t, -3, kDbGoFromEnd);
  char text[16] = "SM";
  const double number = 7.25;
  for (bool exact : {false, true}) {
    db_setexact(exact);
    db_seek(t, text);
    check_position(t, "a seek");
    db_seek(t, &number);
    check_position(t, "a seek");
  }
  db_setexact(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::write_names_table();
  fuzz::write_file("t.ndx", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    DbTable* t = db_open("names.dbf", 0);
    x_guarded([&] { use_order(t); }, [&] { db_close(t); });
    db_close(t);
  } catch (const XException&) {
    // refused: the documented answer to a damaged order file
  }
  db_setexact(false);
  return 0;
}
