// Values of the expression engine and its exception codes.
//
// A value has the layout of a field value (dbase/table/field.h), so a field's
// value is copied into a value member by member; a name not yet resolved
// into its field's value is one more type. Texts of character values and
// names live in the engine's string area (dbase/expr/expr_strings.h) and are not
// necessarily NUL-terminated: the length counts.
#pragma once

#include <cstdint>

#include "dbase/table/exceptions.h"
#include "dbase/table/field.h"

namespace dbase {

// Types beyond those of a field value.
enum : std::int16_t {
  kExName = 2,    // a name not yet resolved: text holds it, upper-cased
  kExArray = 64,  // appears only in argument masks and in TYPE's letters
};

// Type masks of operators and function arguments: a value passes a mask when
// its type, the mask and kExAnyType have a bit in common.
using ExTypeMask = std::uint8_t;
inline constexpr ExTypeMask kExAnyType = 0x3F;

struct ExValue {
  std::int16_t type = kDbNone;
  std::uint16_t length = 0;  // character: bytes of text; name: its length
  char* text = nullptr;      // character and name
  DbDayNumber day = 0;       // date: 0 for a blank date
  std::uint8_t flag = 0;     // logical: non-zero is true
  std::int32_t memo_block = 0;
  double number = 0.0;  // numeric
};

// Exception codes of the expression engine.
enum : XErrorCode {
  kExBadType = 0x4002,      // a value outside an operator's or argument's mask
  kExBadRelation = 0x4003,  // a relation of values that cannot be ordered
  kExDateSum = 0x4004,      // date + date, number - date
  kExNotOperator = 0x4005,  // "(", ")", ",", "[" or "]" applied as an operator
  kExTwoOperands = 0x4006,  // an operand directly after an operand
  kExBadChar = 0x4007,      // a character that begins no operator and no operand
  kExNoOperand = 0x4008,    // an operand is missing
  kExNotName = 0x400B,      // a function call whose callee is not a name
  kExNoFunction = 0x400C,   // an unknown function name
  kExNoOpen = 0x400D,       // ")" without an open "("
  kExNotBinary = 0x400E,    // an operator that cannot follow an operand
  kExNotPrefix = 0x400F,    // an operator that cannot begin an operand
  kExNotComputed = 0x4010,  // a function this library does not compute
  kExBadDate = 0x4013,      // a date text without its slashes
  kExWrongClose = 0x401A,   // ")" closing something other than "("
  kExTooWide = 0x401C,      // a text wider than the conversion buffer
  kExNoSpace = 0x401D,      // the string area is exhausted, or a negative length
  kExSubstrStart = 0x4047,  // SUBSTR with a start below 1
  kExOpenBracket = 0x4048,  // "[" left open at the end
  kExOpenParen = 0x4049,    // "(" or a function call left open at the end
  kExOpenString = 0x404A,   // a string without its closing character
  kExTooMany = 0x404C,      // more than 15 pending operators or 29 pending values
  kExDivZero = 0x404D,      // division by zero
};

// Returns the value when its type passes the mask, else raises kExBadType.
ExValue* ex_checktype(ExValue* value, ExTypeMask mask);

// A value of each kind (texts are not copied).
ExValue ex_number(double n);
ExValue ex_date(DbDayNumber day);
ExValue ex_logical(bool b);
ExValue ex_text(char* text, std::uint16_t length);

}  // namespace dbase
