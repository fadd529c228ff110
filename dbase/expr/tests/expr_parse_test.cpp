// The parser: syntax errors, the limits of pending operators and values,
// the string area, the end position and nested parses.
#include <gtest/gtest.h>

#include <string>

#include "dbase/expr/expr_stack.h"
#include "dbase/expr/expr_strings.h"
#include "dbase/expr/tests/expr_support.h"

namespace dbase {

namespace {

using testexpr::Case;

TEST(ExprParse, SyntaxErrors) {
  const Case cases[] = {
      {"1 2", "E:4006"},  {"1,2", "E:4006"},       {"1+", "E:4008"},
      {"()", "E:4008"},   {"", "E:4008"},          {"   ", "E:4008"},
      {")", "E:4008"},    {"(1+2", "E:4049"},      {"SUBSTR('a',1", "E:4049"},
      {"1)", "E:400D"},   {"@", "E:4007"},         {"1 + @", "E:4007"},
      {"*1", "E:400F"},   {"1 = = 2", "E:400F"},   {"1 .NOT. 2", "E:400E"},
      {"1(2)", "E:400B"}, {"NOSUCH(1)", "E:400C"}, {"1[2]", "E:4005"},
      {"(1]", "E:4005"},  {"[a'b]", "C:[a'b]"},    {"(1)", "N:1"},
      {"1 -> 2", "N:2"},  {"'a' -> 2", "E:4002"},  {"ABS(-1)", "N:1"},
  };
  testexpr::expect_cases(cases);
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ExprParse, FifteenPendingOperators) {
  const std::string ok = repeated("(", 15) + "1" + repeated(")", 15);
  const std::string over = repeated("(", 16) + "1" + repeated(")", 16);
  EXPECT_EQ(testexpr::eval(ok.c_str()), "N:1");
  EXPECT_EQ(testexpr::eval(over.c_str()), "E:404C");
  // Prefix operators count the same.
  EXPECT_EQ(testexpr::eval((repeated("-", 15) + "1").c_str()), "N:-1");
  EXPECT_EQ(testexpr::eval((repeated("-", 16) + "1").c_str()), "E:404C");
}

TEST(ExprParse, TwentyNinePendingValues) {
  // The arguments of a call wait on the value stack until the call applies.
  std::string args29 = "1" + repeated(",1", 28);
  std::string args30 = args29 + ",1";
  EXPECT_EQ(testexpr::eval(("ABS(" + args29 + ")").c_str()), "E:4002");
  EXPECT_EQ(testexpr::eval(("ABS(" + args30 + ")").c_str()), "E:404C");
}

TEST(ExprParse, StringAreaExhaustion) {
  // The call's name is given back, so the area's 512 bytes hold 511
  // characters and their NUL.
  EXPECT_EQ(testexpr::eval("LEN(SPACE(511))"), "N:511");
  EXPECT_EQ(testexpr::eval("LEN(SPACE(512))"), "E:401D");
  EXPECT_EQ(testexpr::eval("LEN(REPLICATE('x',200)+REPLICATE('y',200))"), "N:400");
  EXPECT_EQ(testexpr::eval("REPLICATE('x',200)+REPLICATE('y',200)+REPLICATE('z',200)"), "E:401D");
  // Every evaluation starts with an empty area.
  EXPECT_EQ(testexpr::eval("LEN(SPACE(511))"), "N:511");
}

TEST(ExprParse, EndPositionWithOutPointer) {
  const char* text = "1+2 abc";
  const char* end = nullptr;
  EXPECT_EQ(testexpr::describe(ex_eval(text, &end, nullptr)), "N:3");
  EXPECT_EQ(std::string(end), "abc");
  const char* text2 = "'a'+'b' @x";
  EXPECT_EQ(testexpr::describe(ex_eval(text2, &end, nullptr)), "C:[ab]");
  EXPECT_EQ(std::string(end), "@x");
  // Without the out-pointer the same text is an error.
  EXPECT_EQ(testexpr::eval(text), "E:4006");
}

TEST(ExprParse, FailedNestedParseLeavesTheOuterOneIntact) {
  EXPECT_EQ(testexpr::eval("'a' + TYPE('(1+') + 'b'"), "C:[aUb]");
  EXPECT_EQ(testexpr::eval("1 + LEN(TYPE('ABS(1,2,3,4,5,6,7,8,9)')) * 2"), "N:3");
  // The texts the failed parse made are given back: 400 more bytes fit.
  EXPECT_EQ(testexpr::eval("LEN(TYPE('REPLICATE(\"x\",300)+REPLICATE(\"y\",300)')+SPACE(400))"), "N:401");
  ex_eval("TYPE('1+(2*')", nullptr, nullptr);
  EXPECT_EQ(ex_stackdepth(), 1);
}

TEST(ExprParse, ModeWithoutEqualsStopsAtTheEqualsSign) {
  const char* end = nullptr;
  ex_eval("0", nullptr, nullptr);
  const char* text = "1+1=2";
  EXPECT_EQ(testexpr::describe(ex_compile(kExModeNoEquals, &end, text)), "N:2");
  EXPECT_EQ(std::string(end), "=2");
  EXPECT_EQ(testexpr::describe(ex_compile(0, &end, text)), "L:T");
  EXPECT_EQ(std::string(end), "");
}

TEST(ExprParse, NamesResolveThroughTheTable) {
  // Without a table a name cannot be resolved.
  EXPECT_EQ(testexpr::eval("PRICE"), "E:12C1");
  EXPECT_EQ(testexpr::eval("LEN(PRICE)"), "E:12C1");
  const char* end = nullptr;
  // A name longer than 255 characters ends after 255 of them.
  std::string longname(300, 'A');
  EXPECT_THROW(ex_eval(longname.c_str(), &end, nullptr), XException);
}

}  // namespace

}  // namespace dbase
