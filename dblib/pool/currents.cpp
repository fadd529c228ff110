#include "dblib/pool/currents.h"

#include "dblib/base/profile.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/swap_file.h"
#include "platform/dos/dos_heap.h"

namespace dblib {

namespace {
Chunk* g_currents = nullptr;
int g_from_near = 0;
}  // namespace

std::uint32_t currents_size() { return profile_table().currents_size; }

Chunk* OpenCurrents() {
  if (g_currents && profile_table().currents_reused) return g_currents;
  std::uint32_t size = currents_size();
  if (void* block = dos::heap_alloc(dos::HeapSource::Near, size)) {
    g_currents = init_chunk("Currents", block, size);
    g_from_near = 1;
  } else {
    g_currents = create_chunk("Currents", size);
    g_from_near = 0;
  }
  return g_currents;
}

void CloseCurrents() {
  if (!g_currents) return;
  if (g_from_near) {
    // The whole block at once, sub-chunks and all; what of it lies in the
    // swap file is of no use any more.
    release_swap_entries_of(g_currents);
    dos::heap_free(g_currents);
  } else
    close_chunk(g_currents);
  g_currents = nullptr;
  g_from_near = 0;
}

Chunk* currents_chunk() { return g_currents; }

void forget_currents() {
  g_currents = nullptr;
  g_from_near = 0;
}
int currents_from_near_heap() { return g_from_near; }

}  // namespace dblib
