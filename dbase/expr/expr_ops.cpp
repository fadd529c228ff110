/*
 * Applies operators to the values on top of the stack and holds the tables of their spellings and
 * precedences. ex_applyop resolves the one or two operands, sends them to unary or binary, and
 * leaves the result in the lower slot. Comparisons share one path: ex_relation reports less, equal
 * or greater as a bit, and the mask of the operator decides whether that bit counts as true. The
 * constructors ex_number, ex_date, ex_logical and ex_text build the values that this code and the
 * functions return.
 */
#include "dbase/expr/expr_ops.h"

#include <cmath>
#include <cstring>
#include <string>

#include "dbase/expr/expr_convert.h"
#include "dbase/expr/expr_parse.h"
#include "dbase/expr/expr_stack.h"
#include "dbase/expr/expr_strings.h"
#include "dbase/table/name_search.h"

namespace dbase {

namespace {

struct OpInfo {
  const char* text;
  std::uint8_t flags;  // kOpBinary / kOpPrefix | precedence
};

constexpr std::uint8_t B = kOpBinary;
constexpr std::uint8_t P = kOpPrefix;

// The operator code is the index of its row. A spelling that begins with another one stands before
// it ("**" before "*", "!==" before "!=" before "!"), so a search that takes the first match finds
// the longest. A higher number binds tighter: "*" has 40, "+" has 35.
constexpr OpInfo kOps[kOpCount] = {
    {"#", B | 30},     {"$", B | 30},     {"(", B | P | 5}, {")", B | 5},   {"**", B | 45},
    {"*", B | 40},     {"+", B | P | 35}, {",", B | 10},    {"->", B | 55}, {"-", B | P | 35},
    {".AND.", B | 20}, {".NOT.", P | 25}, {".OR.", B | 15}, {"[", B | 5},   {"]", B | 5},
    {"/", B | 40},     {"<=", B | 30},    {"<>", B | 30},   {"<", B | 30},  {"==", B | 30},
    {"=", B | 30},     {">=", B | 30},    {">", B | 30},    {"^", B | 45},  {"!==", B | 30},
    {"!=", B | 30},    {"!", P | 25},
};

// Two lists with the same indexes, so a code found in either one means the same operator.
struct Texts {
  const char* full[kOpCount];
  const char* without_equals[kOpCount];
  Texts() {
    for (int i = 0; i < kOpCount; ++i) full[i] = without_equals[i] = kOps[i].text;
    // keyword_index upper-cases the text, so an entry holding a lower-case
    // letter can never match.
    without_equals[kOpExactEqual] = "a";
    without_equals[kOpEqual] = "a";
  }
};

const Texts& texts() {
  static const Texts t;
  return t;
}

constexpr ExTypeMask kMaskN = kDbNumeric;
constexpr ExTypeMask kMaskL = kDbLogical;
constexpr ExTypeMask kMaskC = kDbCharacter;
constexpr ExTypeMask kMaskOrdered = kDbNumeric | kDbDate | kDbLogical | kDbCharacter;

// Relation masks of the comparison operators; 0 for other operators.
int relation_mask(std::uint8_t op, bool* exact) {
  *exact = false;
  // Bit 1 stands for less, 2 for equal and 4 for greater, so "<=" is 1 + 2 = 3 and not equal is 1
  // + 4 = 5. For 3 <= 3 the relation 2 meets mask 3 and the result is true.
  switch (op) {
    case kOpLess: return 1;
    case kOpEqual: return 2;
    case kOpLessEqual: return 3;
    case kOpGreater: return 4;
    case kOpNotEqual:
    case kOpNotEqualHash:
    case kOpNotEqualBang: return 5;
    case kOpGreaterEqual: return 6;
    case kOpExactEqual: *exact = true; return 2;
    case kOpExactNotEqual: *exact = true; return 5;
    default: return 0;
  }
}

int order_of(int c) { return c < 0 ? 1 : (c == 0 ? 2 : 4); }

// Places `text` (length bytes) in the string area as the result of a
// concatenation whose left operand is `left`. When the left operand's text
// is the most recent allocation, or directly followed by the right
// operand's, which is, the space is reused.
char* place_concat(const ExValue* left, const ExValue* right, const std::string& text) {
  // The caller has already joined both operands in `text`, so their space can be released before
  // the copy is made. The + 1 in the second test is the zero byte that ends the left text.
  if (left->text && ex_strislast(left->text)) {
    ex_strgiveback(left->text);
  } else if (left->text && right->text && ex_strislast(right->text) &&
             right->text == left->text + left->length + 1) {
    ex_strrelease(left->text);
  }
  return ex_strcopy(text.data(), text.size());
}

// With move_blanks, "ab  " and "cd" give "abcd  ": two characters kept, the right text, then the
// two blanks. The length is the same as in a plain join.
void concat(ExValue* left, const ExValue* right, bool move_blanks) {
  std::string text;
  if (move_blanks) {
    // The left text's trailing blanks move behind the right text.
    std::size_t kept = left->length;
    while (kept > 0 && left->text[kept - 1] == ' ') --kept;
    text.assign(left->text, kept);
    text.append(right->text, right->length);
    text.append(left->length - kept, ' ');
  } else {
    text.assign(left->text, left->length);
    text.append(right->text, right->length);
  }
  // Tested before place_concat, so nothing has been released when the error is raised.
  if (text.size() > 0xFFFF) x_raise_code(kExNoSpace);
  char* placed = place_concat(left, right, text);
  *left = ex_text(placed, static_cast<std::uint16_t>(text.size()));
}

void add_or_subtract(ExValue* l, const ExValue* r, bool subtract) {
  const std::int16_t lt = l->type, rt = r->type;
  if (lt == kDbCharacter && rt == kDbCharacter) return concat(l, r, subtract);
  if (lt == kDbNumeric && rt == kDbNumeric) {
    *l = ex_number(subtract ? l->number - r->number : l->number + r->number);
    return;
  }
  // ex_dateadd drops the fraction towards zero, so a date plus 1.9 moves by one day.
  if (lt == kDbDate && rt == kDbNumeric) {
    *l = ex_date(ex_dateadd(l->day, subtract ? -r->number : r->number));
    return;
  }
  if (lt == kDbDate && rt == kDbDate) {
    // Two dates can only be subtracted, which gives the days between them, negative when the left
    // one is earlier.
    if (!subtract) x_raise_code(kExDateSum);
    *l = ex_number(static_cast<double>(l->day) - static_cast<double>(r->day));
    return;
  }
  if (lt == kDbNumeric && rt == kDbDate) {
    // The sum works in either order, but a number minus a date has no meaning.
    if (subtract) x_raise_code(kExDateSum);
    *l = ex_date(ex_dateadd(r->day, l->number));
    return;
  }
  x_raise_code(kExBadType);
}

void unary(std::uint8_t op, ExValue* v) {
  switch (op) {
    case kOpMinus:
      ex_checktype(v, kMaskN);
      v->number = -v->number;
      return;
    // A plus sign leaves the operand as it is and does not check its type.
    case kOpPlus: return;
    case kOpNot:
    case kOpBang:
      ex_checktype(v, kMaskL);
      *v = ex_logical(!v->flag);
      return;
    default: x_raise_code(kExNoOperand);
  }
}

void binary(std::uint8_t op, ExValue* l, ExValue* r) {
  bool exact;
  if (int mask = relation_mask(op, &exact)) {
    // The right side must be one of the four plain types; its type then serves as the mask for the
    // left side, so both have to be of the same type.
    ex_checktype(r, kMaskOrdered);
    ex_checktype(l, static_cast<ExTypeMask>(r->type));
    *l = ex_logical((ex_relation(l, r, exact) & mask) != 0);
    return;
  }
  switch (op) {
    case kOpPlus: return add_or_subtract(l, r, false);
    case kOpMinus: return add_or_subtract(l, r, true);
    case kOpMultiply:
      ex_checktype(l, kMaskN);
      ex_checktype(r, kMaskN);
      *l = ex_number(l->number * r->number);
      return;
    case kOpDivide:
      ex_checktype(l, kMaskN);
      ex_checktype(r, kMaskN);
      // Raised here because floating-point division would give an infinity or NaN instead of an
      // error.
      if (r->number == 0.0) x_raise_code(kExDivZero);
      *l = ex_number(l->number / r->number);
      return;
    case kOpPowerStars:
    case kOpPowerCaret:
      ex_checktype(l, kMaskN);
      ex_checktype(r, kMaskN);
      *l = ex_number(r->number == 0.0 ? 1.0 : std::pow(l->number, r->number));
      return;
    case kOpAnd:
    case kOpOr:
      // Both sides are already computed and must both be logical, even when the first alone
      // settles the result.
      ex_checktype(l, kMaskL);
      ex_checktype(r, kMaskL);
      *l = ex_logical(op == kOpAnd ? (l->flag && r->flag) : (l->flag || r->flag));
      return;
    case kOpContained: {
      // The left text is looked for in the right one: "b" $ "abc" is true.
      ex_checktype(l, kMaskC);
      ex_checktype(r, kMaskC);
      const auto* hay = reinterpret_cast<const std::uint8_t*>(r->text);
      const auto* needle = reinterpret_cast<const std::uint8_t*>(l->text);
      *l = ex_logical(find_bytes(hay, r->length, needle, l->length) != nullptr);
      return;
    }
    case kOpArrow:
      // No alias is looked up: both sides were resolved as fields. Values of
      // different kinds share no meaning, so they are refused rather than
      // mixed byte by byte.
      if (l->type != r->type) x_raise_code(kExBadType);
      *l = *r;
      return;
    default: x_raise_code(kExNoOperand);
  }
}

}  // namespace

const char* const* ex_optexts(bool without_equals) {
  return without_equals ? texts().without_equals : texts().full;
}

// A code without a row gives 0, neither binary nor prefix, so ex_applyop refuses it with two
// operands.
std::uint8_t ex_opflags(std::uint8_t op) { return op < kOpCount ? kOps[op].flags : 0; }

ExValue* ex_checktype(ExValue* value, ExTypeMask mask) {
  // A mask of 0 refuses every value, which the function table relies on for surplus arguments.
  // Bits outside kExAnyType do not count as a match.
  if ((value->type & mask & kExAnyType) == 0) x_raise_code(kExBadType);
  return value;
}

ExValue ex_number(double n) {
  ExValue v;
  v.type = kDbNumeric;
  v.number = n;
  return v;
}

ExValue ex_date(DbDayNumber day) {
  ExValue v;
  v.type = kDbDate;
  v.day = day;
  return v;
}

ExValue ex_logical(bool b) {
  ExValue v;
  v.type = kDbLogical;
  v.flag = b ? 1 : 0;
  return v;
}

// Keeps the pointer without a copy, so the bytes must live as long as the value does.
ExValue ex_text(char* text, std::uint16_t length) {
  ExValue v;
  v.type = kDbCharacter;
  v.text = text;
  v.length = length;
  return v;
}

void ex_applyop(std::uint8_t op, int count) {
  const int base = ex_stackdepth() - count;
  if (count < 1 || count > 2 || base < 0) x_raise_code(kExNoOperand);
  // Names are replaced by their values in the slots first, because the type tests below look at
  // the values.
  for (int i = base; i < base + count; ++i) ex_resolve(ex_stackslot(i));
  switch (op) {
    // These codes group or separate operands for the parser and compute nothing.
    case kOpOpen:
    case kOpClose:
    case kOpComma:
    case kOpBracketOpen:
    case kOpBracketClose:
    case kOpCall: x_raise_code(kExNotOperator);
    default: break;
  }
  const std::uint8_t flags = ex_opflags(op);
  ExValue* l = ex_stackslot(base);
  if (count == 1) {
    unary(op, l);
  } else {
    // Stops prefix-only operators such as .NOT. from being applied to two values.
    if (!(flags & kOpBinary)) x_raise_code(kExNoOperand);
    binary(op, l, ex_stackslot(base + 1));
  }
  // The result already lies in the slot at base, so only a second operand is dropped.
  ex_stackcut(base + 1);
}

int ex_compare(const ExValue* left, const ExValue* right) {
  const std::size_t n = left->length < right->length ? left->length : right->length;
  // Bytes compare as unsigned values. The test of n keeps memcmp from being called with the text
  // pointer of an empty value.
  int c = n ? std::memcmp(left->text, right->text, n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  // With an equal beginning the shorter text comes first: "ab" is less than "abc".
  if (left->length == right->length) return 0;
  return left->length < right->length ? -1 : 1;
}

int ex_relation(const ExValue* left, const ExValue* right, bool exact) {
  switch (right->type) {
    case kDbNumeric: {
      const double a = left->number, b = right->number;
      // frexp gives no defined exponent for infinities and NaN, so those take the other branch,
      // where a pair that is neither less nor greater counts as equal.
      if (std::isfinite(a) && std::isfinite(b)) {
        int ea, eb;
        const double ma = std::frexp(a, &ea), mb = std::frexp(b, &eb);
        // Numbers of the same binary exponent are equal when their
        // mantissas differ by less than 1e-14 (rounding noise of sums).
        if (ea == eb && std::fabs(ma - mb) < 1e-14) return 2;
      } else if (!(a < b) && !(a > b)) {
        return 2;
      }
      return a < b ? 1 : (a > b ? 4 : 2);
    }
    case kDbDate:
      // Two blank dates give 7, which meets the mask of any comparison; one blank date gives 0,
      // which meets none, so even "<>" is false.
      if (left->day == 0 || right->day == 0) return (left->day == 0 && right->day == 0) ? 7 : 0;
      return left->day < right->day ? 1 : (left->day > right->day ? 4 : 2);
    case kDbCharacter: {
      // A copy of the value, so shortening it leaves the operand on the stack unchanged.
      ExValue l = *left;
      // Unless exact, a right text shorter than the left is compared with
      // the left's beginning only: "abc" = "ab" holds.
      if (!exact && right->length < l.length) l.length = right->length;
      return order_of(ex_compare(&l, right));
    }
    // Logical values pass the type tests in binary but have no order, so comparing them ends here.
    default: x_raise_code(kExBadRelation);
  }
}

}  // namespace dbase
