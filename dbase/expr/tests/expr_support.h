// Helpers of the expression tests: a value or the code of a raise, as one
// short text that a table of cases can name.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dbase/expr/expr_convert.h"
#include "dbase/expr/expr_parse.h"
#include "dbase/table/table.h"

namespace dbase {

namespace testexpr {

// "N:7", "C:[text]", "L:T", "D:19950228", "D:blank", or "E:4006".
inline std::string describe(const ExValue* v) {
  char buf[64];
  switch (v->type) {
    case kDbNumeric: std::snprintf(buf, sizeof buf, "N:%.15g", v->number); return buf;
    case kDbCharacter: return "C:[" + std::string(v->text, v->length) + "]";
    case kDbLogical: return v->flag ? "L:T" : "L:F";
    case kDbDate: {
      int y, m, d;
      if (!ex_datesplit(v->day, &y, &m, &d)) return "D:blank";
      std::snprintf(buf, sizeof buf, "D:%04d%02d%02d", y, m, d);
      return buf;
    }
    case kDbMemo: std::snprintf(buf, sizeof buf, "M:%ld", static_cast<long>(v->memo_block)); return buf;
    default: std::snprintf(buf, sizeof buf, "?:%d", v->type); return buf;
  }
}

inline std::string eval(const char* text, DbTable* table = nullptr) {
  try {
    return describe(ex_eval(text, nullptr, table));
  } catch (const XException& e) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "E:%X", static_cast<unsigned>(static_cast<std::uint16_t>(e.code)));
    return buf;
  }
}

// One expression and what it gives.
struct Case {
  const char* expr;
  const char* expected;
};

template <std::size_t N>
void expect_cases(const Case (&cases)[N], DbTable* table = nullptr) {
  for (const Case& c : cases) EXPECT_EQ(eval(c.expr, table), c.expected) << c.expr;
}

}  // namespace testexpr

}  // namespace dbase
