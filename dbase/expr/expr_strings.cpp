/*
 * Hands out text space by advancing a used count through one block, so space comes back only from
 * the end: the newest text, or everything after a mark. Just one newest address is remembered, so
 * a second give-back in a row does nothing.
 */
#include "dbase/expr/expr_strings.h"

#include <cstring>

#include "dbase/table/tagged_heap.h"

namespace dbase {

namespace {

char* g_area = nullptr;
std::size_t g_size = 0;
std::size_t g_used = 0;
// Start of the most recent allocation, or nullptr.
char* g_last = nullptr;

}  // namespace

void ex_strinit(std::size_t size) {
  x_free(g_area);
  g_area = nullptr;
  g_size = g_used = 0;
  g_last = nullptr;
  g_area = static_cast<char*>(x_alloc(size, kTagExpression));
  g_size = size;
}

void ex_strreset() {
  if (!g_area) ex_strinit(kExStringAreaSize);
  g_used = 0;
  g_last = nullptr;
}

char* ex_stralloc(long count) {
  if (!g_area) ex_strreset();
  // Comparing with the space left avoids overflow in a sum: with 500 of 512 bytes used, 12 more
  // fit and 13 raise.
  if (count < 0 || static_cast<std::size_t>(count) > g_size - g_used) x_raise_code(kExNoSpace);
  g_last = g_area + g_used;
  g_used += static_cast<std::size_t>(count);
  return g_last;
}

void ex_strgiveback(const char* address) {
  if (!g_last || address != g_last) return;
  g_used = static_cast<std::size_t>(g_last - g_area);
  g_last = nullptr;
}

bool ex_strislast(const char* address) { return g_last && address == g_last; }

char* ex_strmark() {
  if (!g_area) ex_strreset();
  return g_area + g_used;
}

void ex_strrelease(char* mark) {
  if (!g_area || mark < g_area || mark > g_area + g_used) return;
  g_used = static_cast<std::size_t>(mark - g_area);
  g_last = nullptr;
}

char* ex_strcopy(const char* text, std::size_t length) {
  char* p = ex_stralloc(static_cast<long>(length) + 1);
  // memmove, because the source may itself lie in the area and overlap the new space.
  if (length) std::memmove(p, text, length);
  p[length] = '\0';
  return p;
}

const char* ex_cstr(const ExValue* value) {
  if (value->text && value->text[value->length] == '\0') return value->text;
  if (!value->text) return ex_strcopy("", 0);
  return ex_strcopy(value->text, value->length);
}

}  // namespace dbase
