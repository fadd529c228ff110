/*
 * Small memory helpers that accept null pointers: zeroed blocks from the pool's memory sources,
 * their release, and bounded fill and copy.
 */
#include "dblib/pool/mem_util.h"

#include <cstring>

#include "dblib/pool/chunk_memory.h"

namespace dblib {

void* alloc_zeroed(std::uint16_t n) {
  std::uint8_t* p = get_chunk_memory(n);
  if (p) std::memset(p, 0, n);
  return p;
}

int free_memory(void* block) {
  release_chunk_memory(block);
  return 0;
}

int set_memory(void* block, std::size_t n, std::uint8_t value) {
  if (block && n) std::memset(block, value, n);
  return 1;
}

int copy_memory(const void* source, void* target, std::size_t n) {
  if (!source || !target) return 0;
  if (n) std::memmove(target, source, n);
  return 1;
}

// Writes exactly n bytes, zero-padded: with n = 5, "abcdefg" becomes "abcd" plus the terminator.
void copy_string(char* target, const char* source, std::size_t n) {
  if (n == 0 || !target) return;
  if (source)
    std::strncpy(target, source, n - 1);
  else
    std::memset(target, 0, n - 1);
  target[n - 1] = '\0';
}

}  // namespace dblib
