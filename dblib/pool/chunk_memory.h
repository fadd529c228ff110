// Pool creation and the memory sources: formatting a block as a chunk,
// getting blocks from the master chunk or the DOS heaps, creating a named
// chunk in one step, and giving memory back where it came from.
#pragma once

#include <cstdint>

#include "dblib/pool/chunk.h"
#include "platform/dos/dos_heap.h"

namespace dblib {

struct MemorySourceState {
  std::int32_t next_master_id = 0;
  static constexpr int kMaxListed = 20;
  void* far_blocks[kMaxListed] = {};
  int far_count = 0;
  void* near_blocks[kMaxListed] = {};
  int near_count = 0;
};
MemorySourceState& memory_source_state();

// Blocks larger than this never come from the far or near heaps.
constexpr std::uint32_t kMaxSegmentRequest = 65399;

// A locked block of `size` bytes from the master chunk, taken quietly, when
// the master chunk has more than that free; else nullptr.
std::uint8_t* master_block(std::uint32_t size);
// A block of `size` bytes from the far or near heap, listed so that it goes
// back to its heap; nullptr when that heap's list is full, the block larger
// than kMaxSegmentRequest or the heap has none.
void* heap_listed(dos::HeapSource source, std::uint32_t size);
// Takes the block off the list it is in (near, then far): the heap it was
// listed for, Huge when it is in neither.
dos::HeapSource unlist_heap_block(const void* block);
// Takes the block off the list of `*count` blocks; false when not in it.
bool unlist(void** list, int* count, const void* block);

// Formats the block as a chunk; nullptr for no block or a block smaller than
// 180 bytes (a header, one sub-chunk and three spare units).
Chunk* init_chunk(const char* name, void* block, std::uint32_t size);
std::uint8_t* get_chunk_memory(std::uint32_t size);
Chunk* create_chunk(const char* name, std::uint32_t size);
void release_chunk_memory(void* block);
void free_chunk_at(Chunk* c, void* data);
void release_to_heap(void* block);
// A block outside every chunk, for a copy held while a chunk is rearranged
// (a resize, a read-back): the DOS huge heap, in memberimport's build its
// general allocator. nullptr when none can be had.
void* get_temporary_block(std::uint32_t bytes);
void release_temporary_block(void* block);

}  // namespace dblib
