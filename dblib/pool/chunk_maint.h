// Keeping a chunk usable when it fills up, and ending it: compaction,
// victim choice and swap-out, purges, resizing, freeing all sub-chunks and
// closing the chunk.
#pragma once

#include <cstdint>

#include "dblib/pool/chunk.h"

namespace dblib {

// Slides movable sub-chunks (unlocked ones and swap stubs) down over free
// blocks. Result: data bytes of the largest free block afterwards, 0 when
// no free block has more than two units.
std::int32_t crunch_chunks(Chunk* c);
// The sub-chunk to swap out (lowest score stamp - 8 x size, 16/32-bit as the
// stored files expect), or nullptr. Sub-chunks of one unit hold no data and
// are never chosen.
std::uint8_t* pick_swap_victim(Chunk* c);
// The victim an allocation swaps out next: pick_swap_victim's, or, when the
// open swap file has no place for its data, the best-scoring one whose data
// fits. nullptr when there is none; *swap_full then tells whether there were
// victims that the swap file had no place for.
std::uint8_t* next_swap_victim(Chunk* c, bool* swap_full);
// Swaps out victims until none is left (or the swap file takes no more).
void swap_out_sub_chunks(Chunk* c);
void free_empty_nested_chunks(Chunk* c);
std::int32_t oldest_sub_chunk(Chunk* c);
void free_oldest_sub_chunk(Chunk* c);
std::int32_t oldest_unlocked_sub_chunk(Chunk* c);
void free_oldest_unlocked_sub_chunk(Chunk* c);
// Grows or shrinks a sub-chunk; the result is the new data address, or
// nullptr when the resize could not be made (the sub-chunk then keeps its
// old size, data, address and locks).
std::uint8_t* resize_sub_chunk(Chunk* c, std::int32_t id, std::uint32_t n);
// Copies n bytes (the areas may overlap); nothing for n <= 0.
void huge_copy(void* target, const void* source, std::int64_t n);
void free_all_sub_chunks(Chunk* c);
void close_chunk(Chunk* c);
// 1 when the nested chunk's first sub-chunk spans all its units.
int nested_chunk_empty(Chunk* nested);
// Id in the header 14 bytes before a data address.
std::int32_t id_of_data(const std::uint8_t* data);

}  // namespace dblib
