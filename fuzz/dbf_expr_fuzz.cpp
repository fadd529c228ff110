// dBASE expressions: the input is an expression text, evaluated on each
// record of a small table of every field type, once as a whole and once
// ending quietly where the expression ends. Every text gives a value or
// raises a library exception.
#include <string>

#include "dbase/expr/expr_parse.h"
#include "dbase/table/exceptions.h"
#include "dbase/table/table.h"
#include "fuzz/dbf_support.h"
#include "fuzz/fuzz_support.h"

using namespace dbase;

namespace {

void evaluate(const std::string& text, DbTable* t) {
  for (bool with_end : {false, true}) {
    try {
      const char* end = nullptr;
      ex_eval(text.c_str(), with_end ? &end : nullptr, t);
    } catch (const XException&) {
      // an expression that does not evaluate: the documented answer
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DbTable* table = [] {
    fuzz::clear_work_dir();
    fuzz::write_names_table();
    return db_open("names.dbf", 0);
  }();
  // The text is NUL-terminated where the file would be.
  const std::string text(reinterpret_cast<const char*>(data), size);
  evaluate(text, nullptr);
  for (std::int64_t r : {1, 5, 12}) {
    db_go(table, r, kDbGoAbsolute);
    evaluate(text, table);
  }
  return 0;
}
