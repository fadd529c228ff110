/*
 * Checks how init_chunk sets up a chunk in a caller's block and where chunk memory comes from: the
 * huge, far and near heaps in turn, a sub-chunk of the master chunk when one is set, or the
 * allocator seams under the memberimport profile. Requests are steered to a source by setting heap
 * capacities to 0 or using up a heap's block limit, and dos::heap_source then tells who served
 * them. Settings and counters are shared library state, so the steps within a test depend on their
 * order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/pool_seams.h"
#include "testsupport/pool_test_support.h"

namespace {

using namespace dblib;
using dos::HeapSource;
using pooltest::chunk_map;
using pooltest::PoolTest;

using ChunkMemoryTest = PoolTest;

// 180 bytes is the least init_chunk accepts; 179 is refused. At 180 the chunk has one free block
// of zero units. A block of u units holds u * 14 - 28 data bytes, so check_chunks gives -28 here,
// which is a size and not an error code.
TEST_F(ChunkMemoryTest, InitChunkSmallestBlockAndRefusals) {
  std::uint8_t block[200];
  Chunk* c = init_chunk("Tiny", block, 180);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(chunk_total_units(c), 0);
  EXPECT_EQ(chunk_map(c), "-1:0:E");
  EXPECT_EQ(check_chunks(c), 0 * 14 - 28);  // a free block of size 0
  library_settings().quiet_alloc = 1;
  EXPECT_EQ(alloc_chunk_units(c, 1, 0), nullptr);
  EXPECT_EQ(init_chunk("Tiny", block, 179), nullptr);
  EXPECT_EQ(init_chunk("Tiny", nullptr, 1000), nullptr);
}

TEST_F(ChunkMemoryTest, InitChunkHeader) {
  std::uint8_t block[1000];
  Chunk* a = init_chunk("ABCDEFGHIJKLMNOPQRSTUVWXY", block, 1000);
  // The 25-character name is cut to 19, which leaves byte 19 of the block for the NUL.
  EXPECT_EQ(chunk_name(a), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(block[19], 0);
  EXPECT_EQ(chunk_serial(a), 1);
  EXPECT_EQ(chunk_first_offset(a), 138u);
  EXPECT_EQ(le::get_u32(block + layout::kFirstOff), 138u);  // stored little-endian
  for (int i = 0; i < 10; ++i) EXPECT_EQ(le::get_i32(block + layout::kLockCacheOff + i * 8), -1);
  std::uint8_t other[1000];
  EXPECT_EQ(chunk_serial(init_chunk("B", other, 1000)), 2);
  EXPECT_EQ(pool_state().chunk_serial_counter, 3);
}

TEST_F(ChunkMemoryTest, SourcesInOrder) {
  std::uint8_t* a = get_chunk_memory(100000);  // huge: above 64 KB
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(dos::heap_source(a), HeapSource::Huge);
  dos::heap_set_capacity(HeapSource::Huge, 0);
  std::uint8_t* b = get_chunk_memory(1000);
  EXPECT_EQ(dos::heap_source(b), HeapSource::Far);
  dos::heap_set_capacity(HeapSource::Far, 0);
  std::uint8_t* n = get_chunk_memory(1000);
  EXPECT_EQ(dos::heap_source(n), HeapSource::Near);
  EXPECT_EQ(get_chunk_memory(65400), nullptr);  // too large for far and near
  release_chunk_memory(a);
  release_chunk_memory(b);
  release_chunk_memory(n);
  EXPECT_EQ(memory_source_state().far_count, 0);
  EXPECT_EQ(memory_source_state().near_count, 0);
  for (HeapSource s : {HeapSource::Huge, HeapSource::Far, HeapSource::Near})
    EXPECT_EQ(dos::heap_in_use(s), 0u);
}

TEST_F(ChunkMemoryTest, TwentyFarBlocksAtMost) {
  dos::heap_set_capacity(HeapSource::Huge, 0);
  std::vector<std::uint8_t*> blocks;
  for (int i = 0; i < 20; ++i) blocks.push_back(get_chunk_memory(100));
  for (auto* b : blocks) EXPECT_EQ(dos::heap_source(b), HeapSource::Far);
  // The 21st request moves on to near because 20 far blocks are out, though they add up to only
  // 2,000 bytes.
  std::uint8_t* next = get_chunk_memory(100);
  EXPECT_EQ(dos::heap_source(next), HeapSource::Near);
  release_chunk_memory(blocks[3]);
  std::uint8_t* again = get_chunk_memory(100);
  EXPECT_EQ(dos::heap_source(again), HeapSource::Far);
  // The new block takes the released one's place, so the clean-up loop below frees each block
  // once.
  blocks[3] = again;
  for (auto* b : blocks) release_chunk_memory(b);
  release_chunk_memory(next);
  EXPECT_EQ(dos::heap_blocks_out(HeapSource::Far), 0u);
}

TEST_F(ChunkMemoryTest, MasterChunkGivesLockedBlocksWithGrowingIds) {
  Chunk* master = create_chunk("AllMemory", 60000);
  ASSERT_NE(master, nullptr);
  // From here on requests try this chunk before the heaps. A block it gives is a locked sub-chunk,
  // so compaction cannot move memory that callers hold by plain pointer.
  library_settings().master_chunk = master;
  std::uint8_t* a = get_chunk_memory(1000);
  EXPECT_EQ(dos::heap_source(a), HeapSource::None);  // inside the master
  EXPECT_EQ(id_of_data(a), 0);
  EXPECT_EQ(chunk_lock_count(master, 0), 1);
  EXPECT_EQ(library_settings().quiet_alloc, 0);
  Chunk* c = create_chunk("Work", 2000);
  EXPECT_EQ(id_of_data(chunk_bytes(c)), 1);
  EXPECT_EQ(memory_source_state().next_master_id, 2);
  // More than the master holds: get_chunk_memory goes to the heap ...
  std::uint8_t* big = get_chunk_memory(70000);
  EXPECT_EQ(dos::heap_source(big), HeapSource::Huge);
  // The master's refusal used up no id here: the counter stays at 2, while the two failed
  // create_chunk calls below take it to 4.
  EXPECT_EQ(memory_source_state().next_master_id, 2);
  // ... create_chunk tries the master only, with a new id each time.
  library_settings().quiet_alloc = 1;
  EXPECT_EQ(create_chunk("Huge", 70000), nullptr);
  EXPECT_EQ(create_chunk("Huge", 70000), nullptr);
  EXPECT_EQ(memory_source_state().next_master_id, 4);
  EXPECT_TRUE(errors.empty());
  library_settings().quiet_alloc = 0;
  EXPECT_EQ(create_chunk("Huge", 70000), nullptr);
  EXPECT_GT(errors_with_code(166), 0);
  // The failure is reported at two levels, by the allocation inside the master (166) and then by
  // create_chunk (160), so the 160 is the last entry.
  ASSERT_EQ(errors_with_code(160), 1);
  EXPECT_EQ(errors.back().values, "Huge 70000");
  errors.clear();
  // Blocks go back where they came from.
  release_chunk_memory(big);
  EXPECT_EQ(dos::heap_in_use(HeapSource::Huge), 60000u);
  release_chunk_memory(a);
  EXPECT_EQ(find_sub_chunk(master, 0), nullptr);
  close_chunk(c);
  EXPECT_EQ(find_sub_chunk(master, 1), nullptr);
  // The master goes last, since the blocks of a and c lay inside it; closing it also clears the
  // setting, so later requests do not reach into released memory.
  close_chunk(master);
  EXPECT_EQ(library_settings().master_chunk, nullptr);
  EXPECT_EQ(dos::heap_in_use(HeapSource::Huge), 0u);
}

TEST_F(ChunkMemoryTest, CreateChunkWithoutMemoryReportsUnlessQuiet) {
  for (HeapSource s : {HeapSource::Huge, HeapSource::Far, HeapSource::Near}) dos::heap_set_capacity(s, 0);
  EXPECT_EQ(create_chunk("Cache", 5000), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 160);
  EXPECT_EQ(errors[0].routine, "create_chunk");
  EXPECT_EQ(errors[0].values, "Cache 5000");
  library_settings().quiet_alloc = 1;
  EXPECT_EQ(create_chunk("Cache", 5000), nullptr);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ChunkMemoryTest, CreateChunkTooSmallForAChunkGivesItsBlockBack) {
  // The heap grants the 100 bytes, but init_chunk needs at least 180 and refuses, so create_chunk
  // has to release the block itself or it would leak.
  EXPECT_EQ(create_chunk("Small", 100), nullptr);
  EXPECT_EQ(errors_with_code(160), 1);
  EXPECT_EQ(dos::heap_in_use(HeapSource::Huge), 0u);
}

TEST_F(ChunkMemoryTest, MemberImportUsesTheGeneralAllocator) {
  set_profile(Profile::MemberImport);
  std::vector<std::string> calls;
  PoolSeams& seams = pool_seams();
  seams.get_chunk_memory = [&](std::uint32_t size) {
    calls.push_back("get " + std::to_string(size));
    return static_cast<std::uint8_t*>(dos::heap_alloc(HeapSource::Far, size));
  };
  // This seam does the whole work of create_chunk, so it must set up the header with init_chunk
  // itself; the get_chunk_memory seam is not called for it.
  seams.create_chunk = [&](const char* name, std::uint32_t size) {
    calls.push_back(std::string("create ") + name);
    return init_chunk(name, dos::heap_alloc(HeapSource::Far, size), size);
  };
  seams.release_chunk_memory = [&](void* block) {
    calls.push_back("release");
    dos::heap_free(block);
  };
  Chunk* c = create_chunk("StrCache", 3000);
  std::uint8_t* b = get_chunk_memory(500);
  release_chunk_memory(b);
  close_chunk(c);
  EXPECT_EQ(calls, (std::vector<std::string>{"create StrCache", "get 500", "release", "release"}));
  EXPECT_EQ(dos::heap_in_use(HeapSource::Far), 0u);
}

}  // namespace
