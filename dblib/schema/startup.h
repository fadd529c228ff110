// Start-up and shut-down of the database library: the record-manager
// reset, the schema and object pools sized from the environment, and the
// schema file opened (or built from the raw files when it is missing).
#pragma once

#include <cstdint>

namespace dblib {

// Bytes of the pools DMStartup makes, from the cache sizes of the
// environment, clamped so that every sum fits the 16-bit arithmetic
// (memberimport's "Cache" is sized in 32 bits) and every pool holds at least
// a chunk header and a unit.
struct StartupSizes {
  std::uint32_t records = 0;       // "SchemaCache:102"
  std::uint32_t object_pages = 0;  // "SchemaCache:100"
  std::uint32_t schema = 0;        // "SchemaCache"
  std::uint32_t cache = 0;         // "Cache"
};
StartupSizes startup_sizes();

// 1 when the library is in service. Every call resets the record-manager
// file table; the first (until DMShutdown) makes the pools and opens or
// builds `_Schema.btr`, a later one opens `_Schema.btr` again. 0 when a pool
// cannot be made (nothing is left behind), or the schema file can neither
// be opened nor built (ProcessError 112). Only "file not found" makes the
// library build the file: any other failure leaves the file as it is.
int DMStartup();

// Closes the flat files (through the seam), dumps and closes "Cache" and
// "SchemaCache", closes `_Schema.btr` and every other record-manager file;
// the result of closing them all.
int DMShutdown();

}  // namespace dblib
