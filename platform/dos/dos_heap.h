// The DOS memory heaps: huge (blocks above 64 KB), far (one segment per
// block) and near (the program's data segment).
//
// On Linux the three are one allocator that tags every block with the heap
// it came from, so that a block always goes back to its own heap, and that
// gives each heap a capacity, so that memory runs short where it would on a
// 640 KB machine (and a test can run a heap dry).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

enum class HeapSource : std::uint8_t { None = 0, Huge = 1, Far = 2, Near = 3 };

// The largest block the far and near heaps can give (one segment).
constexpr std::size_t kSegmentBlockLimit = 65535;

// Default capacities: 640 KB less DOS, drivers, the resident record manager
// and the program's code leaves about 440 KB: 352 KB reached as huge blocks,
// 64 KB as far blocks, 24 KB of near heap in the data segment.
constexpr std::size_t kDefaultHugeCapacity = 360448;
constexpr std::size_t kDefaultFarCapacity = 65536;
constexpr std::size_t kDefaultNearCapacity = 24576;

// A block of `bytes` from the heap, or nullptr when the heap's capacity
// would be exceeded (or, for far and near, when bytes > kSegmentBlockLimit).
// The block's content is not cleared. A request of 0 bytes gets nullptr.
void* heap_alloc(HeapSource source, std::size_t bytes);
// Gives a block back to the heap it came from; nullptr and unknown blocks
// are ignored.
void heap_free(void* block);
// The heap a block came from; None for nullptr or a block not handed out.
HeapSource heap_source(const void* block);
std::size_t heap_block_size(const void* block);

void heap_set_capacity(HeapSource source, std::size_t bytes);
std::size_t heap_capacity(HeapSource source);
std::size_t heap_in_use(HeapSource source);
// Blocks of the heap still handed out.
std::size_t heap_blocks_out(HeapSource source);
// The default capacities again (blocks still out keep counting).
void heap_reset_capacities();

}  // namespace dos
