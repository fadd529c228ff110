// The 90 xBase functions of the expression engine: their names (sorted by
// byte value, so that a name is found by binary search), their argument
// masks, and what the computed ones compute.
#pragma once

#include "dbase/expr/expr_value.h"

namespace dbase {

inline constexpr int kExFunctionCount = 90;

// The sorted names, for search_sorted_names.
const char* const* ex_funcnames();

// The function index of a name value (kExNotName when it is not a name):
// the exact name, or the function at the insertion slot when the name has
// at least 4 characters and that function's name begins with it; else
// kExNoFunction.
int ex_findfunc(const ExValue* name);

// Applies the function `index` to the `argc` values on top of the value
// stack: resolves names, checks each argument against its mask, then
// computes the result into the first argument's slot (or a new slot when
// there is no argument).
void ex_applycall(int index, int argc);

// Computes function `index` on the arguments at `args` into args[0]. An
// index of kExFunctionCount or above, and the functions this library does
// not compute, raise kExNotComputed.
void ex_callfunc(ExValue* args, int argc, int index);

}  // namespace dbase
