// memberimport's general allocator: where its build of the library takes
// blocks for new chunks and other large buffers, and how they go back.
//
// Blocks are lent from the library's own pools first, the schema-record
// chunk "SchemaCache:102" and the object chunk "Cache", while those have
// room to spare; then they come from the far, huge and near heaps. A loan is
// a locked sub-chunk of its pool with an id of -50 to -69.
//
// The host's start-up (install_library_seams of dblib/member/library_seams.h,
// memberimport's profile) calls install_general_allocator(), which puts the
// allocator and the locked-chunk list (dblib/pool/locked_chunks.h) into the
// pools' seams; the pools use them only while the profile's table asks for
// them. A reset_pool_library() clears the seams: install again after it.
#pragma once

#include <cstdint>

#include "dblib/pool/chunk.h"

namespace dblib {

struct GeneralAllocState {
  static constexpr int kMaxLoans = 20;
  void* schema_blocks[kMaxLoans] = {};  // lent from "SchemaCache:102"
  int schema_count = 0;
  void* cache_blocks[kMaxLoans] = {};  // lent from "Cache"
  int cache_count = 0;
  // The lending pools, noted when create_chunk_ex makes them: "SchemaCache"
  // (whose sub-chunk 102 holds "SchemaCache:102") and "Cache".
  Chunk* schema_parent = nullptr;
  Chunk* object_cache = nullptr;
};
GeneralAllocState& general_alloc_state();

// A pool lends only while its largest free block exceeds this many bytes.
constexpr std::int32_t kLendingReserve = 3072;
// The first loan id of a pool; loans take -50 to -69.
constexpr std::int32_t kFirstLoanId = -50;

// Puts the allocator and the locked-chunk list into the pools' seams.
void install_general_allocator();
// Forgets loans, lending pools and the locked-chunk list (nothing is freed).
void reset_general_allocator();

// "SchemaCache:102" inside the noted "SchemaCache" pool, or none.
Chunk* schema_record_chunk();

// A block of at least `size` bytes, or none (silently). Sources in order:
// master chunk, "SchemaCache:102", "Cache", far heap, huge heap, near heap.
std::uint8_t* get_chunk_memory_ex(std::uint32_t size);
// A chunk formatted by init_chunk on a block of get_chunk_memory_ex; none
// after ProcessError 160 (unless quiet_alloc is set).
Chunk* create_chunk_ex(const char* name, std::uint32_t size);
// Gives a block back to its source.
void release_chunk_memory_ex(void* block);

// Where return_chunk_memory found a block's source.
enum ReturnedTo : int {
  kReturnedNear = 1,
  kReturnedFar = 2,
  kReturnedSchema = 3,
  kReturnedCache = 4,
  kReturnedHuge = 5,
};
int return_chunk_memory(void* block);

// 1 when the address lies in the chunk's sub-chunk area and is the data
// address of one of its sub-chunks.
int address_in_pool(Chunk* c, const void* address);
// 1 when a sub-chunk header of the chunk lies 14 bytes before the address.
int address_in_chunk(Chunk* c, const void* address);
// free_chunk, except in "SchemaCache:102", whose records stay.
void free_chunk_unless_schema(Chunk* c, std::int32_t id);

}  // namespace dblib
