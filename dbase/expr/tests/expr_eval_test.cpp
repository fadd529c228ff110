// Expressions without a table: operators, precedence, dates, functions and
// the codes of their failures.
#include <gtest/gtest.h>

#include <string>

#include "dbase/expr/expr_funcs.h"
#include "dbase/expr/tests/expr_support.h"
#include "dbase/table/name_search.h"
#include "platform/dos/dos_clock.h"
#include "platform/screen/video.h"

namespace dbase {

namespace {

using testexpr::Case;
using testexpr::expect_cases;

// Grouping shows in the values: 2**3**2 is 8**2 = 64, since equal precedence reduces from the
// left, and -2**2 is (-2)**2 = 4, since a unary sign binds tighter than the power. In 1.AND.x the
// dot goes back to the operator, and 12C1 instead of 4002 shows that the name x is looked up
// before the operand types are checked.
TEST(ExprEval, PrecedenceAndArithmetic) {
  // An expected result starts with the kind of value: N number, L logical, C text in brackets, D
  // date. E is followed by the hexadecimal code of the exception raised.
  const Case cases[] = {
      {"1+2*3", "N:7"},      {"(1+2)*3", "N:9"},   {"2**3**2", "N:64"}, {"2^3^2", "N:64"},
      {"-2**2", "N:4"},      {"-2*3", "N:-6"},     {"10-4-3", "N:3"},   {"8/2/2", "N:2"},
      {"2**0", "N:1"},       {"+5", "N:5"},        {"--3", "N:3"},      {"10/0", "E:404D"},
      {"1.5e2", "N:150"},    {".5+.25", "N:0.75"}, {"  7  ", "N:7"},    {"(((1)))", "N:1"},
      {"1.AND.x", "E:12C1"}, {"-'a'", "E:4002"},   {"'a'*2", "E:4002"}, {"2*.T.", "E:4002"},
  };
  expect_cases(cases);
}

// A logical literal takes exactly three characters, so in .T..AND..F. the second dot closes the
// literal and the third begins the operator. In 1<2.AND.2<3 the relations must bind tighter than
// .AND., or it would receive numbers and raise 4002.
TEST(ExprEval, LogicalOperators) {
  const Case cases[] = {
      {".T..AND..F.", "L:F"},  {".T..OR..F.", "L:T"}, {".NOT..T.", "L:F"},
      {"!.F.", "L:T"},         {".t.", "L:T"},        {".f..or..not..f.", "L:T"},
      {".T..AND.1", "E:4002"}, {".NOT.1", "E:4002"},  {"1<2.AND.2<3", "L:T"},
  };
  expect_cases(cases);
}

// Minus moves the left text's trailing blanks to the end of the result, so the length stays the
// sum of both. A "[" where an operand is expected opens a string, which is why an unclosed one
// gives the string code 404A and not the bracket code 4048.
TEST(ExprEval, StringOperators) {
  const Case cases[] = {
      {"'ab'+'cd'", "C:[abcd]"}, {"'AB  '-'CD'", "C:[ABCD  ]"}, {"\"x\"+'y'+[z]", "C:[xyz]"},
      {"[it's]", "C:[it's]"},    {"'x' + [abc]", "C:[xabc]"},   {"'ab' $ 'xabc'", "L:T"},
      {"'abd' $ 'xabc'", "L:F"}, {"'a'+1", "E:4002"},           {"'abc", "E:404A"},
      {"[abc", "E:404A"},
  };
  expect_cases(cases);
}

// With "=" a left text that begins with the right one counts as equal, so 'ABC'='AB' holds but
// 'AB'='ABC' does not; "==" and "!==" compare in full. Numbers are compared with a tolerance even
// under "==": 0.1+0.2 matches 0.3 despite binary rounding, while a difference of 0.0000001 still
// counts. Two logicals raise 4003, as values without an order, and mixed types raise 4002.
TEST(ExprEval, Comparisons) {
  const Case cases[] = {
      {"'ABC'='AB'", "L:T"},   {"'ABC'=='AB'", "L:F"}, {"'AB'='ABC'", "L:F"},   {"'AB'<'ABC'", "L:T"},
      {"'ABC'!=='AB'", "L:T"}, {"'ABC'<>'AB'", "L:F"}, {"1<2", "L:T"},          {"2<=2", "L:T"},
      {"3>=4", "L:F"},         {"1<>2", "L:T"},        {"1#1", "L:F"},          {"1!=2", "L:T"},
      {"2>1", "L:T"},          {"0.1+0.2=0.3", "L:T"}, {"0.1+0.2==0.3", "L:T"}, {"1=1.0000001", "L:F"},
      {".T.=.T.", "E:4003"},   {"1='1'", "E:4002"},    {"'b'>'a'", "L:T"},
  };
  expect_cases(cases);
}

// Two blank dates satisfy "=" and "<>" alike (relation code 7), and a blank against a real date
// satisfies neither "=", "<" nor ">" (code 0). Adding 1.9 days moves one day, because the fraction
// is dropped. A blank date has no weekday, yet five days before it gives Saturday: only day number
// 0 is treated as blank there, while the year of such a day is still 0.
TEST(ExprEval, Dates) {
  const Case cases[] = {
      {"CTOD('02/28/1995')", "D:19950228"},
      {"DTOS(CTOD('02/28/1995'))", "C:[19950228]"},
      {"DTOC(CTOD('02/28/1995'))", "C:[02/28/1995]"},
      {"CDOW(CTOD('02/28/1995'))", "C:[Tuesday]"},
      {"DOW(CTOD('02/28/1995'))", "N:3"},
      {"CMONTH(CTOD('02/28/1995'))", "C:[February]"},
      {"DAY(CTOD('02/28/1995'))", "N:28"},
      {"MONTH(CTOD('02/28/1995'))", "N:2"},
      {"YEAR(CTOD('02/28/1995'))", "N:1995"},
      {"CTOD('02/28/95')", "D:19950228"},
      {"CTOD(' 2/ 3/1995')", "D:19950203"},
      {"CTOD('  /  /    ')", "D:blank"},
      {"CTOD('0228/1995')", "E:4013"},
      {"CTOD('02/281995')", "E:4013"},
      {"CTOD('02/28/1995')+1", "D:19950301"},
      {"1+CTOD('02/28/1995')", "D:19950301"},
      {"CTOD('02/28/1995')+1.9", "D:19950301"},
      {"CTOD('03/01/1995')-1", "D:19950228"},
      {"CTOD('03/01/1995')-CTOD('02/28/1995')", "N:1"},
      {"CTOD('03/01/1995')+CTOD('02/28/1995')", "E:4004"},
      {"1-CTOD('02/28/1995')", "E:4004"},
      {"CTOD('  /  /  ')=CTOD('  /  /  ')", "L:T"},
      {"CTOD('  /  /  ')<>CTOD('  /  /  ')", "L:T"},
      {"CTOD('  /  /  ')=CTOD('02/28/1995')", "L:F"},
      {"CTOD('  /  /  ')<CTOD('02/28/1995')", "L:F"},
      {"CTOD('  /  /  ')>CTOD('02/28/1995')", "L:F"},
      {"CTOD('02/28/1995')<CTOD('03/01/1995')", "L:T"},
      {"CDOW(CTOD('  /  /  '))", "C:[Unknown]"},
      {"CMONTH(CTOD('  /  /  '))", "C:[Unknown]"},
      {"DOW(CTOD('  /  /  '))", "N:0"},
      {"DTOC(CTOD('  /  /  '))", "C:[  /  /    ]"},
      {"DTOS(CTOD('  /  /  '))", "C:[00000000]"},
      // Day numbers before the calendar's start and beyond 32 bits.
      {"DTOC(CTOD('  /  /  ')+5)", "C:[  /  /    ]"},
      {"YEAR(CTOD('  /  /  ')-5)", "N:0"},
      {"CDOW(CTOD('  /  /  ')-5)", "C:[Saturday]"},
      {"DTOS(CTOD('02/28/1995')+1e300)", "C:[00000000]"},
      {"DTOC(CTOD('02/28/1995')-1e300)", "C:[  /  /    ]"},
  };
  expect_cases(cases);
}

// SUBS finds SUBSTR but SUB raises 400C, so three letters are too few for an abbreviation.
// REPLICATE of 'ab' by -1 would have a negative length and raises 401D, whereas an empty text has
// length 0 for any count. CHR wraps at 256, so 321 gives 65, "A", but a huge argument gives byte
// FF. STUFF treats start 0 as 1 and appends when the start lies past the end.
TEST(ExprEval, TextFunctions) {
  const Case cases[] = {
      {"SUBSTR('HELLO',2,3)", "C:[ELL]"},
      {"SUBSTR('HELLO',9)", "C:[]"},
      {"SUBSTR('HELLO',0)", "E:4047"},
      {"SUBSTR('HELLO',2)", "C:[ELLO]"},
      {"SUBSTR('HELLO',4,9)", "C:[LO]"},
      {"SUBSTR('HELLO',2,-1)", "C:[]"},
      {"SUBS('HELLO',2,3)", "C:[ELL]"},
      {"substr('abcdef',2,3)", "C:[bcd]"},
      {"SUB('HELLO',2,3)", "E:400C"},
      {"LEFT('hello',2)", "C:[he]"},
      {"LEFT('hello',0)", "C:[]"},
      {"LEFT('hi',5)", "C:[hi]"},
      {"LEFT('abc',1e300)", "C:[abc]"},
      {"RIGHT('hello',3)", "C:[llo]"},
      {"RIGHT('hello',-3)", "C:[]"},
      {"LEN('abc')", "N:3"},
      {"LOWER('AbC')", "C:[abc]"},
      {"UPPER('aBc1')", "C:[ABC1]"},
      {"LTRIM('  x ')", "C:[x ]"},
      {"RTRIM(' x  ')", "C:[ x]"},
      {"TRIM(' x\t ')", "C:[ x]"},
      {"REPLICATE('ab',3)", "C:[ababab]"},
      {"REPLICATE('ab',0)", "C:[]"},
      {"REPLICATE('ab',-1)", "E:401D"},
      {"REPLICATE('',-1)", "C:[]"},
      {"REPLICATE('ab',1e10)", "E:401D"},
      {"SPACE(3)", "C:[   ]"},
      {"SPACE(-1)", "E:401D"},
      {"SPACE(1e300)", "E:401D"},
      {"SPAN('aabc','ab')", "N:3"},
      {"STUFF('abcdef',2,3,'XY')", "C:[aXYef]"},
      {"STUFF('abc',10,2,'Z')", "C:[abcZ]"},
      {"STUFF('abc',0,1,'Z')", "C:[Zbc]"},
      {"ASC('A')", "N:65"},
      {"ASC('')", "N:0"},
      {"AT('l','hello')", "N:3"},
      {"AT('z','hello')", "N:0"},
      {"AT(1,'x')", "E:4002"},
      {"CHR(65)", "C:[A]"},
      {"CHR(321)", "C:[A]"},
      {"CHR(1e300)+'x'", "C:[\xFFx]"},
      {"ISALPHA('a1')", "L:T"},
      {"ISDIGIT('1a')", "L:T"},
      {"ISLOWER('Ab')", "L:F"},
      {"ISUPPER('Ab')", "L:T"},
      {"ISALPHA('')", "L:F"},
  };
  expect_cases(cases);
}

// The width of STR is a minimum: 123456 in width 3 keeps its six digits. ROUND takes halves away
// from zero, also left of the point: 1250 to -2 places is 12.5 hundreds, hence 1300. MOD keeps the
// sign of the dividend, since -7 is -2*3 - 1.
TEST(ExprEval, NumericFunctions) {
  const Case cases[] = {
      {"STR(3.14159,6,2)", "C:[  3.14]"},
      {"STR(5)", "C:[         5]"},
      {"STR(-2.5,6,1)", "C:[  -2.5]"},
      {"STR(123456,3)", "C:[123456]"},
      {"STR(1e300,10,2)", "E:401C"},
      {"STR(5,300)", "E:401C"},
      {"STR(5,10,1e300)", "E:401C"},
      {"LEN(STR(1,256))", "N:256"},
      {"VAL('12.5abc')", "N:12.5"},
      {"VAL('abc')", "N:0"},
      {"VAL('  -3')", "N:-3"},
      {"VAL('1e2')", "N:100"},
      {"ROUND(2.5,0)", "N:3"},
      {"ROUND(-2.5,0)", "N:-3"},
      {"ROUND(-2.7,0)", "N:-3"},
      {"ROUND(-2.2,0)", "N:-2"},
      {"ROUND(3.14159,2)", "N:3.14"},
      {"ROUND(1250,-2)", "N:1300"},
      {"ROUND(1e300,2)", "N:1e+300"},
      {"ABS(-3)", "N:3"},
      {"INT(-3.7)", "N:-3"},
      {"INT(3.7)", "N:3"},
      {"MAX(1,2)", "N:2"},
      {"MIN(1,2)", "N:1"},
      {"MOD(7,3)", "N:1"},
      {"MOD(-7,3)", "N:-1"},
  };
  expect_cases(cases);
}

// EVAL passes a nested failure on with its own code, while TYPE turns it into "U", as for '1+', an
// unknown name or a function that is not computed. Without a table the record functions answer 0,
// false or an empty text instead of raising.
TEST(ExprEval, OtherFunctions) {
  const Case cases[] = {
      {"IIF(.T.,'a','b')", "C:[a]"},
      {"IIF(.F.,1,2)", "N:2"},
      {"IIF(1,2,3)", "E:4002"},
      {"EVAL('1+2')", "N:3"},
      {"EVAL('\"a\"+\"b\"')", "C:[ab]"},
      {"EVAL('1+')", "E:4008"},
      {"TYPE('1+1')", "C:[N]"},
      {"TYPE('NOSUCH')", "C:[U]"},
      {"TYPE('\"x\"')", "C:[C]"},
      {"TYPE('.T.')", "C:[L]"},
      {"TYPE('DATE()')", "C:[D]"},
      {"TYPE('1+')", "C:[U]"},
      {"TYPE('SQRT(4)')", "C:[U]"},
      {"FIELD(1)", "C:[]"},
      {"RECCOUNT()", "N:0"},
      {"RECNO()", "N:0"},
      {"RECSIZE()", "N:0"},
      {"DELETED()", "L:F"},
      {"DELE()", "L:F"},
  };
  expect_cases(cases);
}

TEST(ExprEval, FunctionsNotComputed) {
  const char* names[] = {
      "BOF()",        "EOF()",  "FOUND()",   "SQRT(4)", "EXP(1)", "LOG(2)",  "FILE('x')", "TRANSFORM(1,'9')",
      "RADIX(1,2,3)", "NDX(1)", "VERSION()", "INKEY()", "ROW()",  "WWIDTH()"};
  for (const char* e : names) EXPECT_EQ(testexpr::eval(e), "E:4010") << e;
  ExValue v;
  // An ordinary expression must still work after the failures above, which ended their parses
  // halfway.
  EXPECT_EQ(testexpr::eval("1"), "N:1");
  try {
    // The direct call bypasses the name search, the only way to present an index one past the last
    // function.
    ex_callfunc(&v, 0, kExFunctionCount);
    // Without this line a call that returned normally would pass unnoticed.
    ADD_FAILURE() << "index 90 computed";
  } catch (const XException& e) {
    EXPECT_EQ(e.code, kExNotComputed);
  }
}

// Too few arguments raise 4008 and too many 4002. The parser accepts empty parentheses after a
// function name, as DATE() needs, so the 4008 of ABS() comes from the call's own check.
TEST(ExprEval, ArgumentChecks) {
  const Case cases[] = {
      {"ABS('x')", "E:4002"},       {"ABS(1,2)", "E:4002"},   {"ABS()", "E:4008"},
      {"LEFT('a')", "E:4008"},      {"DATE(1)", "E:4002"},    {"ABS(1,2,3,4,5)", "E:4002"},
      {"STUFF('a',1,1)", "E:4008"}, {"IIF(.T.,1)", "E:4008"},
  };
  expect_cases(cases);
}

TEST(ExprEval, DateTimeAndEnvironment) {
  dos::DateTime t;
  t.year = 1995;
  t.month = 2;
  t.day = 28;
  t.hour = 9;
  t.minute = 5;
  t.second = 7;
  // A fixed clock makes the results exact; single-digit parts show that TIME pads with zeros.
  dos::set_fixed_now(t);
  EXPECT_EQ(testexpr::eval("DATE()"), "D:19950228");
  EXPECT_EQ(testexpr::eval("TIME()"), "C:[09:05:07]");
  // Removed again so that later tests do not run in 1995.
  dos::set_fixed_now(std::nullopt);
  dos::set_env("EXPRTESTVAR", "hello");
  // The lower-case request must find the upper-case variable; an unset one gives an empty text,
  // not an exception.
  EXPECT_EQ(testexpr::eval("GETENV('exprtestvar')"), "C:[hello]");
  EXPECT_EQ(testexpr::eval("GETENV('EXPR_NOT_SET_ANYWHERE')"), "C:[]");
}

TEST(ExprEval, IsColorAsksTheVideoMode) {
  // ASSERT rather than EXPECT: if the mode were not set, ISCOLOR would answer for whichever mode
  // was active before.
  ASSERT_TRUE(video::set_mode(video::kModeMonoText));
  EXPECT_EQ(testexpr::eval("ISCOLOR()"), "L:F");
  ASSERT_TRUE(video::set_mode(video::kModeColourText80));
  EXPECT_EQ(testexpr::eval("ISCOLOR()"), "L:T");
}

TEST(ExprEval, FunctionNamesAreSortedForTheSearch) {
  const char* const* names = ex_funcnames();
  // Strictly less, so a duplicate name fails as well as a misplaced one.
  for (int i = 1; i < kExFunctionCount; ++i) EXPECT_LT(std::string(names[i - 1]), std::string(names[i]));
  int slot = -1;
  ExValue name;
  name.type = kExName;
  // A writable array, because the value's text pointer is not const; the length of 4 leaves out
  // the NUL.
  char text[] = "TRAN";
  name.text = text;
  name.length = 4;
  EXPECT_EQ(std::string(names[ex_findfunc(&name)]), "TRANSFORM");
  // YEAR is the last entry, so this checks that the search reaches the upper end of the table.
  EXPECT_EQ(search_sorted_names(names, kExFunctionCount, "YEAR", &slot), 1);
  EXPECT_EQ(slot, kExFunctionCount - 1);
}

}  // namespace

}  // namespace dbase
