/*
 * Hands out memory from malloc while keeping, for each heap, a capacity, the bytes in use and the
 * number of blocks. A table keyed by block address records heap and size, so that heap_free and
 * the queries need only the pointer. The counters and the table change together, in heap_alloc and
 * heap_free.
 */
#include "platform/dos/dos_heap.h"

#include <cstdlib>
#include <unordered_map>

namespace dos {

namespace {

struct BlockInfo {
  HeapSource source;
  std::size_t size;
};

// The arrays are indexed by the value of HeapSource. Entry 0 belongs to None and starts with no
// capacity.
struct HeapState {
  std::size_t capacity[4] = {0, kDefaultHugeCapacity, kDefaultFarCapacity, kDefaultNearCapacity};
  std::size_t in_use[4] = {0, 0, 0, 0};
  std::size_t blocks[4] = {0, 0, 0, 0};
  std::unordered_map<const void*, BlockInfo> out;
};

// Built on first use, so the heaps also work during the construction of static objects in other
// modules.
HeapState& state() {
  static HeapState s;
  return s;
}

int index(HeapSource s) { return static_cast<int>(s); }

}  // namespace

void* heap_alloc(HeapSource source, std::size_t bytes) {
  if (source == HeapSource::None || bytes == 0) return nullptr;
  if (source != HeapSource::Huge && bytes > kSegmentBlockLimit) return nullptr;
  HeapState& s = state();
  int i = index(source);
  // Compared by subtraction, since in_use + bytes could overflow. The first test keeps that
  // subtraction from going below zero. With capacity 65536 and 60000 in use, a request for 6000 is
  // refused because 60000 > 59536.
  if (bytes > s.capacity[i] || s.in_use[i] > s.capacity[i] - bytes) return nullptr;
  void* p = std::malloc(bytes);
  if (!p) return nullptr;
  s.out[p] = BlockInfo{source, bytes};
  s.in_use[i] += bytes;
  s.blocks[i] += 1;
  return p;
}

void heap_free(void* block) {
  if (!block) return;
  HeapState& s = state();
  // Only an address in the table is freed, so memory from elsewhere never reaches std::free here.
  // The recorded size is what leaves the count.
  auto it = s.out.find(block);
  if (it == s.out.end()) return;
  int i = index(it->second.source);
  s.in_use[i] -= it->second.size;
  s.blocks[i] -= 1;
  s.out.erase(it);
  std::free(block);
}

HeapSource heap_source(const void* block) {
  auto& out = state().out;
  auto it = out.find(block);
  return it == out.end() ? HeapSource::None : it->second.source;
}

std::size_t heap_block_size(const void* block) {
  auto& out = state().out;
  auto it = out.find(block);
  return it == out.end() ? 0 : it->second.size;
}

// A capacity below what is in use takes no block back; new requests fail until enough has been
// freed.
void heap_set_capacity(HeapSource source, std::size_t bytes) { state().capacity[index(source)] = bytes; }
std::size_t heap_capacity(HeapSource source) { return state().capacity[index(source)]; }
std::size_t heap_in_use(HeapSource source) { return state().in_use[index(source)]; }
std::size_t heap_blocks_out(HeapSource source) { return state().blocks[index(source)]; }

// The indexes 1 to 3 are Huge, Far and Near.
void heap_reset_capacities() {
  HeapState& s = state();
  s.capacity[1] = kDefaultHugeCapacity;
  s.capacity[2] = kDefaultFarCapacity;
  s.capacity[3] = kDefaultNearCapacity;
}

}  // namespace dos
