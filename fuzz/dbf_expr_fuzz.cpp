// dBASE expressions: the input is an expression text, evaluated on each
// record of a small table of every field type, once as a whole and once
// ending quietly where the expression ends. Every text gives a value or
// raises a library exception. Checked here: the value is one of a field's
// types (a character value with its text), and the end it reports lies in
// the text.
#include <string>

#include "dbase/expr/expr_parse.h"
#include "dbase/expr/expr_value.h"
#include "dbase/table/exceptions.h"
#include "dbase/table/table.h"
#include "fuzz/dbf_support.h"
#include "fuzz/fuzz_support.h"

using namespace dbase;

namespace {

void check_value(const ExValue* v, const std::string& text, const char* end, bool with_end) {
  if (!v) fuzz::fail("dbf_expr", "no value and no exception");
  if (v->type != kDbNumeric && v->type != kDbDate && v->type != kDbLogical && v->type != kDbCharacter &&
      v->type != kDbMemo)
    fuzz::fail("dbf_expr", "a value of type " + std::to_string(v->type));
  if (v->type == kDbCharacter && !v->text) fuzz::fail("dbf_expr", "a character value without its text");
  if (with_end && (!end || end < text.c_str() || end > text.c_str() + text.size()))
    fuzz::fail("dbf_expr", "the end of the expression lies outside its text");
}

void evaluate(const std::string& text, DbTable* t) {
  for (bool with_end : {false, true}) {
    const ExValue* v = nullptr;
    const char* end = nullptr;
    try {
      v = ex_eval(text.c_str(), with_end ? &end : nullptr, t);
    } catch (const XException&) {
      continue;  // an expression that does not evaluate: the documented answer
    }
    check_value(v, text, end, with_end);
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
