#include "platform/dos/dos_rand.h"

namespace dos {
namespace {
std::uint32_t g_next = 1;
}

// The reference generator of the C standard: next = next * 1103515245 + 12345,
// result bits 16 to 30.
int rand() {
  g_next = g_next * 1103515245u + 12345u;
  return static_cast<int>((g_next / 65536u) % 32768u);
}

void srand(std::uint32_t seed) { g_next = seed; }

}  // namespace dos
