// Puts every piece of library-wide pool state back to its start value: the
// counters, the memory-source lists, the swap file (closed and removed), the
// seams, the dump indentation, the Currents pool reference, and the general
// allocator's loans and lending pools with the locked-chunk list. For a
// host that starts over and for tests; chunks still open are not freed.
#pragma once

namespace dblib {

void reset_pool_library();

}  // namespace dblib
