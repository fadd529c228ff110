// dBASE index orders: the input is an ".NDX" file opened on a small table
// of every field type, then walked both ways, moved about and searched.
// A file that does not describe an order is refused with a library
// exception; one that opens answers every move without leaving its pages.
#include <cstring>

#include "dbase/order/order.h"
#include "dbase/table/exceptions.h"
#include "dbase/table/table.h"
#include "fuzz/dbf_support.h"
#include "fuzz/fuzz_support.h"

using namespace dbase;

namespace {

void walk(DbTable* t, int step) {
  db_ordergo(t, step > 0 ? 1 : 0, step > 0 ? kDbGoAbsolute : kDbGoFromEnd);
  for (int n = 0; n < 40 && t->state == kDbOnRecord; ++n) db_ordergo(t, step, kDbGoRelative);
}

void use_order(DbTable* t) {
  db_openorder(t, "t.ndx", 1);
  db_orderexpr(t, 1);
  walk(t, 1);
  walk(t, -1);
  db_ordergo(t, 5, kDbGoAbsolute);
  db_ordergo(t, -3, kDbGoFromEnd);
  char text[16] = "SM";
  const double number = 7.25;
  for (bool exact : {false, true}) {
    db_setexact(exact);
    db_seek(t, text);
    db_seek(t, &number);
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
