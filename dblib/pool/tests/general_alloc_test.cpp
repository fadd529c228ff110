/*
 * Checks the general allocator that stands behind memory requests under the MemberImport profile.
 * get_chunk_memory_ex can serve a request from the master chunk, from a pool willing to lend, such
 * as the schema records or the object cache, or from the far, huge and near heaps.
 * return_chunk_memory finds the source from the address and answers with a code for it.
 * create_chunk_ex builds a chunk on such a block, and create_chunk and alloc_zeroed end up here
 * too. Loan counts, the list of locked chunks and the heap capacities are shared state that the
 * tests watch closely.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_hooks.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/general_alloc.h"
#include "dblib/pool/locked_chunks.h"
#include "dblib/pool/mem_util.h"
#include "platform/dos/dos_heap.h"
#include "testsupport/member_pool_test_support.h"

namespace {

using namespace dblib;
using pooltest::chunk_bytes_for_units;
using pooltest::OwnedChunk;

// schema is the outer pool, while make_schema_pool returns the record chunk nested inside it. A
// test that closes either pool itself must set the pointer to null, or TearDown closes it a second
// time.
class GeneralAllocTest : public exttest::MemberImportPoolTest {
 protected:
  void TearDown() override {
    // A chunk from create_chunk_ex can itself be a loan from the schema records, as Work is in a
    // test below, so the cache has to be closed before the pool that might contain it.
    if (cache) close_chunk(cache);
    if (schema) close_chunk(schema);
    exttest::MemberImportPoolTest::TearDown();
  }

  // "SchemaCache" with its record chunk "SchemaCache:102" of `units` units,
  // made as the schema start-up makes them.
  Chunk* make_schema_pool(std::uint16_t units) {
    std::uint32_t records_bytes = chunk_bytes_for_units(units);
    // The extra 1,000 bytes leave room for the outer chunk's header and for the units that
    // sub-chunk 102 needs around its data.
    schema = create_chunk_ex("SchemaCache", records_bytes + 1000);
    if (!schema) return nullptr;
    // The hooks must be set before the allocation, since it is the allocate hook that formats
    // sub-chunk 102 as a chunk of its own.
    nested_chunk_hooks(schema);
    if (!alloc_chunk_units(schema, 102, records_bytes) || !lock_chunk(schema, 102)) return nullptr;
    return schema_record_chunk();
  }
  // A locked filler that leaves `free_units` free in a chunk of `total`.
  void leave_free(Chunk* c, std::int32_t id, std::uint16_t free_units) {
    std::uint16_t units = static_cast<std::uint16_t>(chunk_total_units(c) - free_units);
    // Asking for units * 14 - 28 bytes yields exactly that many units. The chunk must be otherwise
    // empty for the rest to be right, and the filler needs at least 3 units: 2 would ask for 0
    // bytes and get a single unit. A failed assertion here leaves just this helper, not the
    // calling test.
    ASSERT_NE(alloc_chunk_units(c, id, units * 14u - 28u), nullptr);
    ASSERT_NE(lock_chunk(c, id), nullptr);
  }

  Chunk* schema = nullptr;
  Chunk* cache = nullptr;
};

TEST_F(GeneralAllocTest, HeapsInTheirOrder) {
  // This allocator starts with the far heap, whereas get_chunk_memory starts with the huge one
  // when it uses its own sources.
  void* far = get_chunk_memory_ex(1000);
  EXPECT_EQ(dos::heap_source(far), dos::HeapSource::Far);
  // Blocks above 65,399 bytes come from the huge heap alone.
  void* big = get_chunk_memory_ex(70000);
  EXPECT_EQ(dos::heap_source(big), dos::HeapSource::Huge);
  dos::heap_set_capacity(dos::HeapSource::Far, 0);
  void* huge = get_chunk_memory_ex(1000);
  EXPECT_EQ(dos::heap_source(huge), dos::HeapSource::Huge);
  dos::heap_set_capacity(dos::HeapSource::Huge, 0);
  void* near = get_chunk_memory_ex(1000);
  EXPECT_EQ(dos::heap_source(near), dos::HeapSource::Near);
  dos::heap_set_capacity(dos::HeapSource::Near, 0);
  // With every heap closed the result is null and nothing is reported; the report is left to
  // callers such as create_chunk_ex.
  EXPECT_EQ(get_chunk_memory_ex(1000), nullptr);
  EXPECT_TRUE(errors.empty());

  EXPECT_EQ(return_chunk_memory(far), kReturnedFar);
  EXPECT_EQ(return_chunk_memory(near), kReturnedNear);
  EXPECT_EQ(return_chunk_memory(huge), kReturnedHuge);
  EXPECT_EQ(return_chunk_memory(big), kReturnedHuge);
  EXPECT_EQ(dos::heap_blocks_out(dos::HeapSource::Far), 0u);
  EXPECT_EQ(memory_source_state().far_count, 0);
  EXPECT_EQ(memory_source_state().near_count, 0);
}

TEST_F(GeneralAllocTest, TheFarHeapLendsTwentyBlocksAtATime) {
  std::vector<void*> blocks;
  for (int i = 0; i < 21; ++i) blocks.push_back(get_chunk_memory_ex(100));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(dos::heap_source(blocks[i]), dos::HeapSource::Far);
  // The 21st block goes to the huge heap, which comes before near in this order.
  EXPECT_EQ(dos::heap_source(blocks[20]), dos::HeapSource::Huge);
  for (void* b : blocks) release_chunk_memory_ex(b);
  EXPECT_EQ(dos::heap_blocks_out(dos::HeapSource::Far), 0u);
  EXPECT_EQ(dos::heap_blocks_out(dos::HeapSource::Huge), 0u);
}

TEST_F(GeneralAllocTest, TheSchemaPoolLendsOnlyBeyondItsReserve) {
  Chunk* records = make_schema_pool(400);
  ASSERT_NE(records, nullptr);
  // 221 free units hold 3,066 bytes: not more than 3,072, so nothing is lent.
  leave_free(records, 1, 221);
  void* p = get_chunk_memory_ex(100);
  EXPECT_EQ(dos::heap_source(p), dos::HeapSource::Far);
  release_chunk_memory_ex(p);
  // 222 units hold 3,080 bytes: the pool lends a locked sub-chunk -50.
  free_chunk(records, 1);
  // One unit decides it: 221 * 14 - 28 is 3,066 and 222 * 14 - 28 is 3,080, so the filler shrinks
  // from 179 of the 400 units to 178.
  leave_free(records, 1, 222);
  std::uint8_t* loan = get_chunk_memory_ex(100);
  ASSERT_NE(loan, nullptr);
  EXPECT_EQ(address_in_pool(records, loan), 1);
  EXPECT_EQ(id_of_data(loan), -50);
  EXPECT_EQ(chunk_lock_count(records, -50), 1);
  ASSERT_EQ(locked_chunk_list().count, 1);  // the filler; a loan is no schema record
  EXPECT_EQ(locked_chunk_list().entries[0].id, 1);
  EXPECT_EQ(return_chunk_memory(loan), kReturnedSchema);
  EXPECT_EQ(find_sub_chunk(records, -50), nullptr);
}

TEST_F(GeneralAllocTest, TwentyLoansAPoolAndIdsNeverShared) {
  Chunk* records = make_schema_pool(700);
  ASSERT_NE(records, nullptr);
  std::vector<std::uint8_t*> loans;
  for (int i = 0; i < 20; ++i) {
    std::uint8_t* p = get_chunk_memory_ex(100);
    ASSERT_EQ(address_in_pool(records, p), 1) << i;
    // Loan ids run downwards from -50, so the twenty loans use -50 to -69.
    EXPECT_EQ(id_of_data(p), -50 - i);
    std::memset(p, 'a' + i, 100);
    loans.push_back(p);
  }
  // The 21st comes from the next source.
  void* next = get_chunk_memory_ex(100);
  // It is the count that stops the pool here, not its reserve: each loan of 100 bytes takes 10
  // units, so 500 of the 700 are still free and hold 6,972 bytes.
  EXPECT_EQ(dos::heap_source(next), dos::HeapSource::Far);
  release_chunk_memory_ex(next);
  // A loan given back from the middle frees its id for the next loan; the
  // loans still out keep theirs and their data.
  release_chunk_memory_ex(loans[1]);
  std::uint8_t* again = get_chunk_memory_ex(100);
  EXPECT_EQ(id_of_data(again), -51);
  EXPECT_EQ(loans[2][99], 'c');
  EXPECT_EQ(id_of_data(loans[2]), -52);
  // The count is of loans out now: 20, less the one returned, plus the new one.
  EXPECT_EQ(general_alloc_state().schema_count, 20);
}

TEST_F(GeneralAllocTest, ALargeRequestEmptiesTheSchemaPoolAndGoesOn) {
  Chunk* records = make_schema_pool(400);
  ASSERT_NE(records, nullptr);
  // A small record held by its caller and three that only the list holds.
  for (std::int32_t id = 1; id <= 4; ++id) {
    ASSERT_NE(alloc_chunk_units(records, id, id == 1 ? 50 : 200), nullptr);
    lock_chunk(records, id);
  }
  for (std::int32_t id = 2; id <= 4; ++id) unlock_chunk(records, id);
  testing::internal::CaptureStdout();
  // The pool's 400 units are 5,600 bytes, so 40,000 could not fit even if it were empty. The
  // allocator still drops the records that no caller has locked, keeps record 1, and goes on to
  // the far heap without printing or reporting the failed try.
  void* p = get_chunk_memory_ex(40000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(dos::heap_source(p), dos::HeapSource::Far);
  EXPECT_TRUE(errors.empty());
  EXPECT_NE(find_sub_chunk(records, 1), nullptr);
  for (std::int32_t id = 2; id <= 4; ++id) EXPECT_EQ(find_sub_chunk(records, id), nullptr) << id;
  release_chunk_memory_ex(p);
}

TEST_F(GeneralAllocTest, TheObjectCacheWritesItsInstancesOutBeforeItLends) {
  cache = create_chunk_ex("Cache", 8000);
  ASSERT_NE(cache, nullptr);
  for (std::int32_t id = 1; id <= 4; ++id) {
    std::uint8_t* p = alloc_chunk_units(cache, id, 1000);
    ASSERT_NE(p, nullptr);
    std::memset(p, '0' + id, 1000);
  }
  // The four instances take 74 units each, which leaves 262 of 558 free, and the loan needs 217.
  // It would fit beside them, yet all four are written out first.
  std::uint8_t* loan = get_chunk_memory_ex(3000);
  ASSERT_EQ(address_in_pool(cache, loan), 1);
  EXPECT_EQ(chunk_swap_outs(cache), 4);
  // The instances come back intact.
  std::uint8_t* p = lock_chunk(cache, 3);
  // Locking an instance that was written out reads it back in, so callers need not know that it
  // had left the pool.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[999], '3');
  unlock_chunk(cache, 3);
  EXPECT_EQ(return_chunk_memory(loan), kReturnedCache);
}

TEST_F(GeneralAllocTest, ARequestNoPoolWouldLendCostsThePoolsNothing) {
  Chunk* records = make_schema_pool(400);
  ASSERT_NE(records, nullptr);
  cache = create_chunk_ex("Cache", 8000);
  ASSERT_NE(cache, nullptr);
  ASSERT_NE(alloc_chunk_units(cache, 1, 1000), nullptr);
  // No pool here could hold 70,000 bytes, and the request goes to the huge heap without emptying
  // any of them. Otherwise the cache would have written its instance out for nothing.
  void* big = get_chunk_memory_ex(70000);
  EXPECT_EQ(dos::heap_source(big), dos::HeapSource::Huge);
  EXPECT_EQ(chunk_swap_outs(cache), 0);
  EXPECT_EQ(return_chunk_memory(big), kReturnedHuge);
}

TEST_F(GeneralAllocTest, PoolsCreatedThroughThePoolsComeFromTheAllocator) {
  Chunk* records = make_schema_pool(700);
  ASSERT_NE(records, nullptr);
  // create_chunk of the pools goes to create_chunk_ex in memberimport.
  Chunk* work = create_chunk("Work", 4000);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(address_in_pool(records, work), 1);
  EXPECT_EQ(chunk_name(work), "Work");
  // The id has to be read while the chunk is open, because closing it returns the loan that this
  // address belongs to.
  std::int32_t id = id_of_data(chunk_bytes(work));
  close_chunk(work);
  EXPECT_EQ(find_sub_chunk(records, id), nullptr);
  EXPECT_EQ(general_alloc_state().schema_count, 0);
  // alloc_zeroed and free_memory too.
  void* z = alloc_zeroed(500);
  EXPECT_EQ(address_in_pool(records, z), 1);
  EXPECT_EQ(free_memory(z), 0);
  EXPECT_EQ(general_alloc_state().schema_count, 0);
}

TEST_F(GeneralAllocTest, TheDeltasProfileKeepsItsOwnSources) {
  // The fixture starts in the MemberImport profile. After the switch create_chunk no longer comes
  // to this allocator, and its first source is the huge heap.
  set_profile(Profile::Deltas);
  Chunk* c = create_chunk("Work", 4000);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(dos::heap_source(c), dos::HeapSource::Huge);
  close_chunk(c);
}

TEST_F(GeneralAllocTest, CreateChunkExReportsWhatItCouldNotMake) {
  dos::heap_set_capacity(dos::HeapSource::Far, 0);
  dos::heap_set_capacity(dos::HeapSource::Huge, 0);
  dos::heap_set_capacity(dos::HeapSource::Near, 0);
  EXPECT_EQ(create_chunk_ex("Flat_Cache", 5000), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 160);
  EXPECT_EQ(errors[0].routine, "create_chunk_ex");
  EXPECT_EQ(errors[0].values, "Flat_Cache 5000");
  library_settings().quiet_alloc = 1;
  EXPECT_EQ(create_chunk_ex("Flat_Cache", 5000), nullptr);
  library_settings().quiet_alloc = 0;
  EXPECT_EQ(errors.size(), 1u);
  // A block too small for a chunk goes back and is reported as well.
  dos::heap_reset_capacities();
  // The far heap does supply these 100 bytes, but a chunk needs 180, so create_chunk_ex must hand
  // the block back. The code 160 count rises to 2 because the first report is still in the list.
  EXPECT_EQ(create_chunk_ex("Tiny", 100), nullptr);
  EXPECT_EQ(errors_with_code(160), 2);
  EXPECT_EQ(dos::heap_blocks_out(dos::HeapSource::Far), 0u);
}

TEST_F(GeneralAllocTest, TheMasterChunkComesFirst) {
  OwnedChunk master("AllMemory", 20000);
  library_settings().master_chunk = master.c;
  std::uint8_t* p = get_chunk_memory_ex(1000);
  EXPECT_EQ(address_in_pool(master.c, p), 1);
  EXPECT_EQ(id_of_data(p), 0);
  EXPECT_EQ(memory_source_state().next_master_id, 1);
  release_chunk_memory_ex(p);
  EXPECT_EQ(find_sub_chunk(master.c, 0), nullptr);
  // More than the master's largest free block: not tried there.
  void* big = get_chunk_memory_ex(30000);
  EXPECT_EQ(dos::heap_source(big), dos::HeapSource::Far);
  // A request that passes the master by uses up no id, so the next loan from it would get 1.
  EXPECT_EQ(memory_source_state().next_master_id, 1);
  release_chunk_memory_ex(big);
  // The setting points to the chunk of a local object and must not outlast it.
  library_settings().master_chunk = nullptr;
}

TEST_F(GeneralAllocTest, AddressTests) {
  OwnedChunk oc("Work", chunk_bytes_for_units(50));
  std::uint8_t* a = alloc_chunk_units(oc.c, 1, 20);
  std::uint8_t* b = alloc_chunk_units(oc.c, 2, 20);
  EXPECT_EQ(address_in_pool(oc.c, a), 1);
  EXPECT_EQ(address_in_pool(oc.c, b), 1);
  EXPECT_EQ(address_in_chunk(oc.c, b), 1);
  // Only the exact start of a sub-chunk's data counts as being in the pool. An address inside the
  // data, the chunk's own start and the end of its area are all turned down.
  EXPECT_EQ(address_in_pool(oc.c, b + 1), 0);
  EXPECT_EQ(address_in_pool(oc.c, oc.c), 0);  // the chunk's own block
  EXPECT_EQ(address_in_pool(oc.c, chunk_bytes(oc.c) + chunk_area_end(oc.c)), 0);
}

TEST_F(GeneralAllocTest, FreeChunkUnlessSchema) {
  // The two chunks differ in nothing but their name, so it is the name that shields the records
  // from being freed.
  OwnedChunk records(kSchemaRecordChunk, chunk_bytes_for_units(50));
  OwnedChunk work("Work", chunk_bytes_for_units(50));
  alloc_chunk_units(records.c, 1, 20);
  alloc_chunk_units(work.c, 1, 20);
  free_chunk_unless_schema(records.c, 1);
  free_chunk_unless_schema(work.c, 1);
  EXPECT_NE(find_sub_chunk(records.c, 1), nullptr);
  EXPECT_EQ(find_sub_chunk(work.c, 1), nullptr);
}

TEST_F(GeneralAllocTest, ClosingALendingPoolForgetsItsLoansAndList) {
  Chunk* records = make_schema_pool(400);
  ASSERT_NE(records, nullptr);
  ASSERT_NE(alloc_chunk_units(records, 7, 50), nullptr);
  lock_chunk(records, 7);
  void* loan = get_chunk_memory_ex(100);
  ASSERT_EQ(address_in_pool(records, loan), 1);
  // Record 7 is listed, but the loan is not, although it is locked as well.
  EXPECT_EQ(locked_chunk_list().count, 1);
  // Closing the outer pool takes the nested record chunk with it, so the loan count, the parent
  // pointer and the list must be cleared too, or they would refer to memory that is gone. The
  // pointer loan is dead from here on and must not be released.
  close_chunk(schema);
  schema = nullptr;
  EXPECT_EQ(general_alloc_state().schema_count, 0);
  EXPECT_EQ(general_alloc_state().schema_parent, nullptr);
  EXPECT_EQ(locked_chunk_list().count, 0);
  EXPECT_EQ(schema_record_chunk(), nullptr);
}

}  // namespace
