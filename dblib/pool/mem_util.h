// Plain memory routines for blocks from the library's memory sources, and
// bounded text copies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dblib {

// A block from get_chunk_memory, cleared to zero, or nullptr.
void* alloc_zeroed(std::uint16_t n);
// Gives the block back through release_chunk_memory; 0.
int free_memory(void* block);
// Fills n bytes; 1.
int set_memory(void* block, std::size_t n, std::uint8_t value);
// Copies n bytes (the areas may overlap); 1 when the copy was made, 0
// without a source or target.
int copy_memory(const void* source, void* target, std::size_t n);
// Copies at most n - 1 characters and ends the target with a NUL at
// position n - 1 (the rest of a shorter text is NUL-filled); writes nothing
// when n is 0.
void copy_string(char* target, const char* source, std::size_t n);

}  // namespace dblib
