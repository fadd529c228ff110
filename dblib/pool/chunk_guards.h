// A guard for a sub-chunk lock: lock_chunk when it is made, unlock_chunk
// once when it ends (or at reset()), only when the lock was had.
#pragma once

#include <cstdint>
#include <utility>

#include "dblib/base/held.h"
#include "dblib/pool/chunk.h"

namespace dblib {

namespace chunk_guard {
struct Unlock {
  void operator()(const std::pair<Chunk*, std::int32_t>& k) const { unlock_chunk(k.first, k.second); }
};
}  // namespace chunk_guard

class ChunkLock : public Held<std::pair<Chunk*, std::int32_t>, chunk_guard::Unlock> {
 public:
  ChunkLock() = default;
  ChunkLock(Chunk* c, std::int32_t id) : ChunkLock(c, id, lock_chunk(c, id)) {}

 private:
  ChunkLock(Chunk* c, std::int32_t id, std::uint8_t* data) : Held({c, id}, data, data != nullptr) {}
};

}  // namespace dblib
