/*
 * Formats raw memory as chunks and finds and returns that memory. create_chunk obtains a block,
 * from the master chunk when one is set and otherwise through get_chunk_memory, and init_chunk
 * then writes the header and one free sub-chunk into it. Release works backwards from the address
 * alone: a block inside the master chunk is freed there as a sub-chunk, any other goes to the
 * heap. The far and near lists in g_sources remember which heap a listed block came from. Under
 * the general allocator, the pool seams that are set replace these routes.
 */
#include "dblib/pool/chunk_memory.h"

#include <cstring>
#include <string>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/pool_seams.h"
#include "platform/dos/dos_heap.h"

namespace dblib {

using namespace layout;

namespace {

MemorySourceState g_sources;

bool general_allocator() { return profile_table().general_allocator; }

// Takes a locked block of `size` bytes from the master chunk; the id grows
// with every attempt.
std::uint8_t* from_master(Chunk* master, std::uint32_t size) {
  std::int32_t id = g_sources.next_master_id++;
  std::uint8_t* p = alloc_chunk_units(master, id, size);
  // The lock keeps crunch_chunks from sliding the block and best_victim from choosing it, so the
  // raw address handed out stays good.
  if (p) lock_chunk(master, id);
  return p;
}

}  // namespace

MemorySourceState& memory_source_state() { return g_sources; }

std::uint8_t* master_block(std::uint32_t size) {
  LibrarySettings& s = library_settings();
  Chunk* master = s.master_chunk;
  if (!master || static_cast<std::int64_t>(check_chunks(master)) <= static_cast<std::int64_t>(size))
    return nullptr;
  // The former value is put back rather than 0, so a caller that was already quiet stays quiet.
  std::int16_t saved = s.quiet_alloc;
  s.quiet_alloc = 1;
  std::uint8_t* p = from_master(master, size);
  s.quiet_alloc = saved;
  return p;
}

void* heap_listed(dos::HeapSource source, std::uint32_t size) {
  const bool near = source == dos::HeapSource::Near;
  void** list = near ? g_sources.near_blocks : g_sources.far_blocks;
  int* count = near ? &g_sources.near_count : &g_sources.far_count;
  // Refused before the heap is asked: a block that could not be listed would later be taken for a
  // Huge one.
  if (*count >= MemorySourceState::kMaxListed || size > kMaxSegmentRequest) return nullptr;
  void* p = dos::heap_alloc(source, size);
  if (p) list[(*count)++] = p;
  return p;
}

bool unlist(void** list, int* count, const void* block) {
  for (int i = 0; i < *count; ++i) {
    if (list[i] != block) continue;
    // Closes the gap in order: with 3 blocks listed, removing index 0 moves 1 and 2 down and
    // leaves a count of 2.
    for (int j = i + 1; j < *count; ++j) list[j - 1] = list[j];
    --*count;
    return true;
  }
  return false;
}

dos::HeapSource unlist_heap_block(const void* block) {
  if (unlist(g_sources.near_blocks, &g_sources.near_count, block)) return dos::HeapSource::Near;
  if (unlist(g_sources.far_blocks, &g_sources.far_count, block)) return dos::HeapSource::Far;
  return dos::HeapSource::Huge;
}

Chunk* init_chunk(const char* name, void* block, std::uint32_t size) {
  if (!block || size < kMinChunkBlock) return nullptr;
  auto* b = static_cast<std::uint8_t*>(block);
  std::memset(b, 0, kChunkHeaderSize);
  // At most 19 characters are copied, so the zeroed header always leaves a closing NUL.
  std::size_t len = name ? strnlen(name, kNameSize - 1) : 0;
  if (len) std::memcpy(b + kNameOff, name, len);
  PoolState& ps = pool_state();
  le::put_i32(b + kSerialOff, ps.chunk_serial_counter++);
  le::put_u32(b + kFirstOff, kChunkHeaderSize);
  // For 1000 bytes: 862 behind the header hold 61 whole units, less 3 spare gives 58. The size
  // check above keeps this unsigned subtraction from wrapping.
  std::uint32_t units = (size - kChunkHeaderSize) / kUnit - 3;
  le::put_u16(b + kTotalUnitsOff, static_cast<std::uint16_t>(units > 0xFFFF ? 0xFFFF : units));
  for (std::size_t i = 0; i < kLockCacheEntries; ++i) {
    le::put_i32(b + kLockCacheOff + i * kLockEntrySize, -1);
    le::put_u32(b + kLockCacheOff + i * kLockEntrySize + 4, 0);
  }
  std::uint8_t* first = b + kChunkHeaderSize;
  std::memset(first, 0, kSubHeaderSize);
  set_sc_id(first, kFreeId);
  set_sc_size(first, le::get_u16(b + kTotalUnitsOff));
  // One free sub-chunk spanning all units is also the state nested_chunk_empty recognises as
  // empty.
  set_sc_flags(first, kScLast);
  return as_chunk(b);
}

std::uint8_t* get_chunk_memory(std::uint32_t size) {
  PoolSeams& seams = pool_seams();
  if (general_allocator() && seams.get_chunk_memory) return seams.get_chunk_memory(size);
  if (std::uint8_t* p = master_block(size)) return p;
  if (void* p = dos::heap_alloc(dos::HeapSource::Huge, size)) return static_cast<std::uint8_t*>(p);
  if (void* p = heap_listed(dos::HeapSource::Far, size)) return static_cast<std::uint8_t*>(p);
  if (void* p = heap_listed(dos::HeapSource::Near, size)) return static_cast<std::uint8_t*>(p);
  return nullptr;
}

Chunk* create_chunk(const char* name, std::uint32_t size) {
  PoolSeams& seams = pool_seams();
  if (general_allocator() && seams.create_chunk) return seams.create_chunk(name, size);
  LibrarySettings& s = library_settings();
  // With a master chunk set there is no fallback to the heaps: a failed carve fails the creation.
  std::uint8_t* block = s.master_chunk ? from_master(s.master_chunk, size) : get_chunk_memory(size);
  Chunk* c = init_chunk(name, block, size);
  if (!c) {
    // Reached when memory was had but is too small for init_chunk to format.
    if (block) release_chunk_memory(block);
    if (!s.quiet_alloc)
      ProcessError(kErrChunkCreate, "create_chunk", 1,
                   std::string(name ? name : "") + " " + std::to_string(size));
    return nullptr;
  }
  return c;
}

void release_chunk_memory(void* block) {
  if (!block) return;
  PoolSeams& seams = pool_seams();
  if (general_allocator() && seams.release_chunk_memory) {
    seams.release_chunk_memory(block);
    return;
  }
  Chunk* master = library_settings().master_chunk;
  if (master && block != master) {
    auto* p = static_cast<std::uint8_t*>(block);
    std::uint8_t* area = chunk_bytes(master) + chunk_first_offset(master);
    std::uint8_t* end = area + chunk_total_units(master) * kUnit;
    if (p >= area && p < end) {
      free_chunk_at(master, block);
      return;
    }
  }
  release_to_heap(block);
}

void free_chunk_at(Chunk* c, void* data) {
  if (!c || !data) return;
  // The id is read from the 14 bytes before the address, so it must be the exact start of a
  // sub-chunk's data.
  free_chunk(c, id_of_data(static_cast<std::uint8_t*>(data)));
}

void release_to_heap(void* block) {
  if (!block) return;
  // Each heap takes back only its own blocks; the tag says which.
  unlist_heap_block(block);
  dos::heap_free(block);
}

void* get_temporary_block(std::uint32_t bytes) {
  PoolSeams& seams = pool_seams();
  if (general_allocator() && seams.get_chunk_memory) return seams.get_chunk_memory(bytes);
  // Taken directly and never listed, which lets release_temporary_block skip the lists and the
  // master chunk.
  return dos::heap_alloc(dos::HeapSource::Huge, bytes);
}

void release_temporary_block(void* block) {
  PoolSeams& seams = pool_seams();
  if (general_allocator() && seams.release_chunk_memory)
    seams.release_chunk_memory(block);
  else
    dos::heap_free(block);
}

}  // namespace dblib
