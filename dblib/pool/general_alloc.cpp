#include "dblib/pool/general_alloc.h"

#include <string>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/locked_chunks.h"
#include "dblib/pool/pool_seams.h"
#include "platform/dos/dos_heap.h"

namespace dblib {

using namespace layout;

namespace {

GeneralAllocState g_state;

constexpr std::int32_t kSchemaRecordsId = 102;

// Runs an allocation with quiet_alloc set, restoring the caller's value.
template <typename F>
auto quietly(F f) {
  LibrarySettings& s = library_settings();
  std::int16_t saved = s.quiet_alloc;
  s.quiet_alloc = 1;
  auto r = f();
  s.quiet_alloc = saved;
  return r;
}

// The lowest loan id no loan of the pool holds. Ids follow the loans out at
// the moment, but a loan given back from the middle would make "the count"
// name a loan still out, and allocating that id would free it.
std::int32_t free_loan_id(void* const* list, int count) {
  for (int k = 0; k < GeneralAllocState::kMaxLoans; ++k) {
    std::int32_t id = kFirstLoanId - k;
    bool taken = false;
    for (int i = 0; i < count && !taken; ++i)
      taken = id_of_data(static_cast<const std::uint8_t*>(list[i])) == id;
    if (!taken) return id;
  }
  return kFirstLoanId - GeneralAllocState::kMaxLoans;  // not reached: at most 20 loans are out
}

// A loan from a pool: only while fewer than 20 are out, for blocks of at
// most 65,399 bytes, and while the pool keeps more than 3,072 bytes of free
// block after making room.
std::uint8_t* lend(Chunk* pool, void** list, int* count, std::uint32_t size, bool swap_first) {
  // Checked before the pool is compacted (and, for "Cache", written out): a
  // request it would refuse anyway costs it nothing.
  if (*count >= GeneralAllocState::kMaxLoans || size > kMaxSegmentRequest) return nullptr;
  if (swap_first)
    swap_out_sub_chunks(pool);
  else
    free_empty_nested_chunks(pool);
  if (crunch_chunks(pool) <= kLendingReserve) return nullptr;
  std::int32_t id = free_loan_id(list, *count);
  std::uint8_t* p = quietly([&] {
    std::uint8_t* q = alloc_chunk_units(pool, id, size);
    return q ? lock_chunk(pool, id) : nullptr;
  });
  if (p) list[(*count)++] = p;
  return p;
}

// A lending pool's block is going away: its loans go with it, and so does
// the locked-chunk list when its chunk lay inside.
void forget_pool(Chunk* pool) {
  auto* begin = chunk_bytes(pool);
  auto* end = begin + chunk_area_end(pool);
  auto drop = [&](void** list, int* count) {
    for (int i = 0; i < *count;) {
      auto* p = static_cast<std::uint8_t*>(list[i]);
      if (p >= begin && p < end)
        unlist(list, count, p);
      else
        ++i;
    }
  };
  drop(g_state.schema_blocks, &g_state.schema_count);
  drop(g_state.cache_blocks, &g_state.cache_count);
  drop_locked_chunk_list_within(begin, end);
  if (g_state.schema_parent == pool) g_state.schema_parent = nullptr;
  if (g_state.object_cache == pool) g_state.object_cache = nullptr;
}

}  // namespace

GeneralAllocState& general_alloc_state() { return g_state; }

void install_general_allocator() {
  PoolSeams& s = pool_seams();
  s.schema_cache_miss = schema_cache_miss;
  s.note_locked_chunk = note_locked_chunk;
  s.forget_locked_chunk = forget_locked_chunk;
  s.evict_locked_chunk = [](Chunk* c) { return evict_locked_chunk(c) != 0; };
  s.get_chunk_memory = get_chunk_memory_ex;
  s.create_chunk = create_chunk_ex;
  s.release_chunk_memory = release_chunk_memory_ex;
}

void reset_general_allocator() {
  g_state = GeneralAllocState{};
  reset_locked_chunk_list();
}

Chunk* schema_record_chunk() {
  Chunk* parent = g_state.schema_parent;
  if (!parent) return nullptr;
  std::uint8_t* h = find_sub_chunk(parent, kSchemaRecordsId);
  if (!h || !sub_chunk_holds_chunk(parent, h)) return nullptr;
  Chunk* records = as_chunk(sc_data(h));
  return chunk_name(records) == kSchemaRecordChunk ? records : nullptr;
}

std::uint8_t* get_chunk_memory_ex(std::uint32_t size) {
  if (std::uint8_t* p = master_block(size)) return p;
  if (Chunk* records = schema_record_chunk())
    if (std::uint8_t* p = lend(records, g_state.schema_blocks, &g_state.schema_count, size, false)) return p;
  if (Chunk* cache = g_state.object_cache)
    if (std::uint8_t* p = lend(cache, g_state.cache_blocks, &g_state.cache_count, size, true)) return p;
  if (void* p = heap_listed(dos::HeapSource::Far, size)) return static_cast<std::uint8_t*>(p);
  if (void* p = dos::heap_alloc(dos::HeapSource::Huge, size)) return static_cast<std::uint8_t*>(p);
  if (void* p = heap_listed(dos::HeapSource::Near, size)) return static_cast<std::uint8_t*>(p);
  return nullptr;
}

Chunk* create_chunk_ex(const char* name, std::uint32_t size) {
  std::uint8_t* block = get_chunk_memory_ex(size);
  Chunk* c = init_chunk(name, block, size);
  if (!c) {
    if (block) release_chunk_memory_ex(block);
    if (!library_settings().quiet_alloc)
      ProcessError(kErrChunkCreate, "create_chunk_ex", 1,
                   std::string(name ? name : "") + " " + std::to_string(size));
    return nullptr;
  }
  std::string n = chunk_name(c);
  if (n == "SchemaCache") g_state.schema_parent = c;
  if (n == "Cache") g_state.object_cache = c;
  return c;
}

void release_chunk_memory_ex(void* block) {
  if (!block) return;
  Chunk* as_pool = as_chunk(block);
  if (as_pool == g_state.schema_parent || as_pool == g_state.object_cache) forget_pool(as_pool);
  Chunk* master = library_settings().master_chunk;
  if (master && address_in_pool(master, block)) {
    free_chunk_at(master, block);
    return;
  }
  return_chunk_memory(block);
}

int return_chunk_memory(void* block) {
  if (unlist(g_state.schema_blocks, &g_state.schema_count, block)) {
    if (Chunk* records = schema_record_chunk()) free_chunk_at(records, block);
    return kReturnedSchema;
  }
  if (unlist(g_state.cache_blocks, &g_state.cache_count, block)) {
    if (g_state.object_cache) free_chunk_at(g_state.object_cache, block);
    return kReturnedCache;
  }
  const dos::HeapSource heap = unlist_heap_block(block);
  // Any other block is the huge heap's; one it never gave out is ignored.
  dos::heap_free(block);
  return heap == dos::HeapSource::Near  ? kReturnedNear
         : heap == dos::HeapSource::Far ? kReturnedFar
                                        : kReturnedHuge;
}

int address_in_pool(Chunk* c, const void* address) {
  if (!c || !address) return 0;
  auto* p = static_cast<const std::uint8_t*>(address);
  const std::uint8_t* area = chunk_bytes(c) + chunk_first_offset(c);
  const std::uint8_t* end = chunk_bytes(c) + chunk_area_end(c);
  if (p < area || p >= end) return 0;
  return address_in_chunk(c, address);
}

int address_in_chunk(Chunk* c, const void* address) {
  if (!c || !address) return 0;
  for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h))
    if (sc_data(h) == address) return 1;
  return 0;
}

void free_chunk_unless_schema(Chunk* c, std::int32_t id) {
  if (!c || chunk_name(c) == kSchemaRecordChunk) return;
  free_chunk(c, id);
}

}  // namespace dblib
