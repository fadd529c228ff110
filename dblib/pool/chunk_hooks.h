// The five hooks through which a chunk's owner hears of allocation, swap-out,
// swap-in, freeing and moves of its sub-chunks. A chunk header keeps each
// hook as a small index into the table of registered routines (0 = none).
#pragma once

#include <cstdint>

namespace dblib {

struct Chunk;

// hook(chunk, sub-chunk id, data address of the sub-chunk); never called for
// a system id.
using ChunkHook = void (*)(Chunk* chunk, std::int32_t id, std::uint8_t* data);

enum class HookSlot : int { OnAllocate = 0, OnSwapOut = 1, OnSwapIn = 2, OnFree = 3, OnMoved = 4 };

void set_chunk_hook(Chunk* c, HookSlot slot, ChunkHook hook);
ChunkHook chunk_hook(const Chunk* c, HookSlot slot);
// Calls the slot's hook unless it is empty or the id is a system id.
void call_chunk_hook(Chunk* c, HookSlot slot, std::int32_t id, std::uint8_t* data);

// The nested-pool hook set: every sub-chunk of the chunk becomes a chunk of
// its own, named parent name + ":" + id. Also sets the nested flag.
void nested_chunk_hooks(Chunk* c);
void init_nested_chunk(Chunk* c, std::int32_t id, std::uint8_t* data);
void nested_swap_out(Chunk* c, std::int32_t id, std::uint8_t* data);
void nested_swap_in(Chunk* c, std::int32_t id, std::uint8_t* data);
void nested_free(Chunk* c, std::int32_t id, std::uint8_t* data);
void nested_moved(Chunk* c, std::int32_t id, std::uint8_t* data);

}  // namespace dblib
