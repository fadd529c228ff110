// The "Currents" pool: a small chunk in which a program keeps its current
// work records (deltas' delta work area is sub-chunk 410 of it).
#pragma once

#include <cstdint>

#include "dblib/pool/chunk.h"

namespace dblib {

constexpr std::int32_t kDeltaWorkAreaId = 410;

// Bytes of the pool: 6,144 in deltas, 12,288 in memberimport.
std::uint32_t currents_size();
// Makes the pool (memberimport: only when it does not exist yet); the chunk,
// or nullptr when neither source gives memory.
Chunk* OpenCurrents();
void CloseCurrents();
Chunk* currents_chunk();
// 1 when the pool's memory came from the near heap, 0 from create_chunk.
int currents_from_near_heap();
// Drops the reference to the pool without touching its memory (the pool
// library's reset).
void forget_currents();

}  // namespace dblib
