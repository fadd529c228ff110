// The value stack of the expression engine and the table it reads.
//
// Operands are pushed as the parser reads them; an operator or function
// takes its operands from the top and leaves its result in the slot of its
// first operand. Every evaluation (ex_eval) empties the stack.
#pragma once

#include "dbase/expr/expr_value.h"
#include "dbase/table/table.h"

namespace dbase {

inline constexpr int kExMaxValues = 29;

// Empties the stack.
void ex_stackreset();
// A new slot on top, cleared; more than kExMaxValues raises kExTooMany.
ExValue* ex_push();
// Values on the stack now, and the slot at a depth (0 is the bottom).
int ex_stackdepth();
ExValue* ex_stackslot(int index);
// Drops values from the top until `depth` remain.
void ex_stackcut(int depth);

// The table whose current record fields, DELETED() and the record functions
// read; nullptr for none.
DbTable* ex_table();
void ex_settable(DbTable* table);

}  // namespace dbase
