/*
 * Dropping values only lowers the depth and leaves old contents in the array; ex_push therefore
 * clears a slot before handing it out, so no operand inherits a stale type or text pointer.
 */
#include "dbase/expr/expr_stack.h"

namespace dbase {

namespace {

ExValue g_values[kExMaxValues];
int g_depth = 0;
DbTable* g_table = nullptr;

}  // namespace

void ex_stackreset() { g_depth = 0; }

ExValue* ex_push() {
  if (g_depth >= kExMaxValues) x_raise_code(kExTooMany);
  ExValue* v = &g_values[g_depth++];
  *v = ExValue{};
  return v;
}

int ex_stackdepth() { return g_depth; }

ExValue* ex_stackslot(int index) { return &g_values[index]; }

void ex_stackcut(int depth) {
  if (depth >= 0 && depth < g_depth) g_depth = depth;
}

DbTable* ex_table() { return g_table; }
void ex_settable(DbTable* table) { g_table = table; }

}  // namespace dbase
