/*
 * Overwrites shared state objects with freshly constructed ones and calls other modules' own
 * resets, dropping chunk pointers without following them.
 */
#include "dblib/pool/pool_reset.h"

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/currents.h"
#include "dblib/pool/general_alloc.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/pool/swap_file.h"

namespace dblib {

void reset_pool_library() {
  close_swap_file();
  // Closing the swap file does not clear this flag, so it needs its own reset.
  set_swap_write_failure(false);
  pool_state() = PoolState{};
  memory_source_state() = MemorySourceState{};
  pool_seams() = PoolSeams{};
  dump_indent() = 0;
  forget_currents();
  reset_general_allocator();
}

}  // namespace dblib
