// The operators of the expression engine: their table, as the parser
// matches it, and their effects on the value stack.
#pragma once

#include <cstdint>

#include "dbase/expr/expr_value.h"

namespace dbase {

// Indexes in the operator table (the order in which texts are matched:
// longer texts stand before their own prefixes).
enum : std::uint8_t {
  kOpNotEqualHash = 0,  // "#"
  kOpContained,         // "$"
  kOpOpen,              // "("
  kOpClose,             // ")"
  kOpPowerStars,        // "**"
  kOpMultiply,          // "*"
  kOpPlus,              // "+"
  kOpComma,             // ","
  kOpArrow,             // "->"
  kOpMinus,             // "-"
  kOpAnd,               // ".AND."
  kOpNot,               // ".NOT."
  kOpOr,                // ".OR."
  kOpBracketOpen,       // "["
  kOpBracketClose,      // "]"
  kOpDivide,            // "/"
  kOpLessEqual,         // "<="
  kOpNotEqual,          // "<>"
  kOpLess,              // "<"
  kOpExactEqual,        // "=="
  kOpEqual,             // "="
  kOpGreaterEqual,      // ">="
  kOpGreater,           // ">"
  kOpPowerCaret,        // "^"
  kOpExactNotEqual,     // "!=="
  kOpNotEqualBang,      // "!="
  kOpBang,              // "!"
  kOpCount,
};

// Operator-entry code of a function call in progress. Kept apart from the
// table's indexes so that no operator is mistaken for a call.
inline constexpr std::uint8_t kOpCall = kOpCount;

// Flags beside the precedence (the low 6 bits).
inline constexpr std::uint8_t kOpBinary = 0x40;
inline constexpr std::uint8_t kOpPrefix = 0x80;
inline constexpr std::uint8_t kOpPrecedenceMask = 0x3F;

// The texts, for keyword_index: the full table, and the one without "=" and
// "==" (mode bit 13).
const char* const* ex_optexts(bool without_equals);
// Flags and precedence of an operator.
std::uint8_t ex_opflags(std::uint8_t op);

// Applies operator `op` to the `count` values on top of the value stack
// (names are first resolved into their fields' values) and leaves the
// result in the first operand's slot.
void ex_applyop(std::uint8_t op, int count);

// Relation codes of ex_relation: 1 less, 2 equal, 4 greater; for dates
// also 7 (both blank: every relation holds) and 0 (one blank: none holds).
int ex_relation(const ExValue* left, const ExValue* right, bool exact);
// Bytes over the shorter length; when they agree the shorter text is the
// smaller. -1, 0 or 1.
int ex_compare(const ExValue* left, const ExValue* right);

}  // namespace dbase
