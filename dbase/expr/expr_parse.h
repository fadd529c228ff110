// The expression tokenizer and operator-precedence parser. The parser
// evaluates as it reads: each operator is applied as soon as precedence
// allows, so ex_compile returns the expression's value directly.
#pragma once

#include <cstdint>

#include "dbase/expr/expr_value.h"
#include "dbase/table/table.h"

namespace dbase {

// Mode flags of ex_compile (every caller in this library passes 0).
enum : std::uint16_t {
  kExModeNoEquals = 1u << 13,  // "=" and "==" are not operators
  kExModeCommaEnd = 1u << 14,  // a "," in the FEh context ends the expression
  kExModeOuterFE = 1u << 15,   // the base entry's context is FEh, not FFh
};

// Pending operators above the base entry.
inline constexpr int kExMaxOperators = 15;

// Evaluates `text` against the table's current record (table may be
// nullptr): makes the table the engine's current table, empties the value
// stack and the string area, and parses with mode 0. When `end` is given,
// a character that cannot continue the expression ends it quietly and its
// position is stored there. The result lives until the next ex_eval.
ExValue* ex_eval(const char* text, const char** end, DbTable* table);

// Parses and evaluates `text` on the current value stack (nested calls from
// EVAL and TYPE keep the outer parse intact) and returns the top value.
ExValue* ex_compile(std::uint16_t mode, const char** end, const char* text);

// Reads one operand at the parse position and pushes its value; 0 when the
// expression ends there (only when the caller asked where it ended).
int ex_token();

// Replaces a name by the value of the current table's field of that name.
void ex_fieldref(ExValue* value);
// ex_fieldref when the value is a name; returns the value.
ExValue* ex_resolve(ExValue* value);

// Reads a name (letters, digits and "_", letters upper-cased, at most 255
// characters) into a 256-byte buffer; nullptr when no name starts at pos.
// *length receives the name's length.
char* ex_readname(const char* pos, char* buffer, int* length);

}  // namespace dbase
