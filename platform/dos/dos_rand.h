// The C library's pseudo-random generator as DOS programs had it: a linear
// congruential generator with RAND_MAX 32767 that starts from seed 1 when it
// is never seeded, so that a program's "random" data are the same in every
// run on every machine (the host's rand() gives no such promise).
#pragma once

#include <cstdint>

namespace dos {

constexpr int kRandMax = 32767;

int rand();
void srand(std::uint32_t seed);

}  // namespace dos
