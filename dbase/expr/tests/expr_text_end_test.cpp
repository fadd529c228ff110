// Expression texts that end where the tokenizer looks ahead: each is copied
// into a buffer of exactly its size, so that a read past its NUL is caught
// by the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dbase/expr/tests/expr_support.h"

namespace dbase {

namespace {

std::string EvalExact(const char* text) {
  const std::size_t n = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy(new char[n]);
  std::memcpy(copy.get(), text, n);
  return testexpr::eval(copy.get());
}

TEST(ExprTextEnd, TextsThatEndInsideAToken) {
  const testexpr::Case cases[] = {
      {".", "E:4007"},
      {"1+.", "E:4007"},
      {"(.", "E:4007"},
      {".T", "E:4007"},
      {".T.", "L:T"},
      {"1.", "N:1"},
      {"1.A", "E:4006"},
      {"\"abc", "E:404A"},
      {"[abc", "E:404A"},
      {"1e", "E:4006"},
      {"1e+", "E:4006"},
      {".NOT.", "E:4008"},
      {"SUBSTR(\"ab\"", "E:4049"},
      {"'", "E:404A"},
      {"[", "E:404A"},
  };
  for (const testexpr::Case& c : cases) EXPECT_EQ(EvalExact(c.expr), c.expected) << c.expr;
}

}  // namespace

}  // namespace dbase
