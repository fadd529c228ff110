#include <gtest/gtest.h>

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/pool_seams.h"
#include "testsupport/pool_test_support.h"

namespace {

using namespace dblib;
using pooltest::chunk_bytes_for_units;
using pooltest::OwnedChunk;
using pooltest::PoolTest;

// The places where memberimport's locked-chunk list plugs in, seen from the
// pools: which calls reach the list, and that a schema miss is not counted.
class SchemaSeamTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    set_profile(Profile::MemberImport);
    PoolSeams& s = pool_seams();
    s.note_locked_chunk = [this](Chunk*, std::int32_t id) { calls.push_back("note " + std::to_string(id)); };
    s.forget_locked_chunk = [this](Chunk*, std::int32_t id) {
      calls.push_back("forget " + std::to_string(id));
    };
    s.evict_locked_chunk = [this](Chunk*) {
      calls.push_back("evict");
      return evictions-- > 0;
    };
  }
  std::vector<std::string> calls;
  int evictions = 0;
};

TEST_F(SchemaSeamTest, LookupsKeepTheList) {
  OwnedChunk oc(kSchemaRecordChunk, 1000);
  alloc_chunk_units(oc.c, 5, 10);
  lock_chunk(oc.c, 5);
  fetch_chunk(oc.c, 5);
  unlock_chunk(oc.c, 5);
  lock_chunk(oc.c, 6);
  fetch_chunk(oc.c, 6);
  unlock_chunk(oc.c, 6);
  EXPECT_EQ(calls, (std::vector<std::string>{"note 5", "note 5", "forget 6", "forget 6", "forget 6"}));
}

TEST_F(SchemaSeamTest, OtherChunksAndTheDeltasProfileDoNotTouchIt) {
  OwnedChunk other("Cache", 1000);
  alloc_chunk_units(other.c, 5, 10);
  lock_chunk(other.c, 5);
  set_profile(Profile::Deltas);
  OwnedChunk schema(kSchemaRecordChunk, 1000);
  alloc_chunk_units(schema.c, 5, 10);
  lock_chunk(schema.c, 5);
  EXPECT_TRUE(calls.empty());
}

TEST_F(SchemaSeamTest, MissFreesWithoutCountingUntilNothingIsLeft) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(10));
  Chunk* c = oc.c;
  for (int id = 0; id < 5; ++id) alloc_chunk_units(c, id, 0);  // five one-unit records
  alloc_chunk_units(c, 9, 4 * 14 - 28);                        // four units left: none free
  int misses = 0;
  pool_seams().schema_cache_miss = [&](Chunk* ch) {
    ++misses;
    std::int32_t id = oldest_unlocked_sub_chunk(ch);
    if (id == -1) return SchemaMiss::Failed;
    free_chunk(ch, id);
    return SchemaMiss::Freed;
  };
  // Needs six units: the oldest records go one by one; the fourth free
  // block merges into six.
  std::uint8_t* p = alloc_chunk_units(c, 20, 6 * 14 - 28);
  ASSERT_NE(p, nullptr);
  EXPECT_GE(misses, 2);
  EXPECT_EQ(errors_with_code(166), 0);
  // Asking for more than the chunk holds ends in one report.
  lock_chunk(c, 20);
  misses = 0;
  EXPECT_EQ(alloc_chunk_units(c, 21, 9 * 14), nullptr);
  EXPECT_EQ(errors_with_code(166), 1);
}

TEST_F(SchemaSeamTest, VictimChoiceEvictsOnceAndCloseEvictsUntilDone) {
  OwnedChunk oc(kSchemaRecordChunk, 1000);
  alloc_chunk_units(oc.c, 5, 10);
  pick_swap_victim(oc.c);
  EXPECT_EQ(calls, (std::vector<std::string>{"evict"}));
  calls.clear();
  evictions = 2;
  // close_chunk gives the block back through the allocator seam; keep the
  // test's own block by giving the seam nothing to do.
  pool_seams().release_chunk_memory = [](void*) {};
  close_chunk(oc.c);
  EXPECT_EQ(calls, (std::vector<std::string>{"evict", "evict", "evict"}));
}

TEST_F(SchemaSeamTest, ResizeForgetsBeforeAndNotesAfter) {
  OwnedChunk oc(kSchemaRecordChunk, 1000);
  alloc_chunk_units(oc.c, 5, 10);
  calls.clear();
  ASSERT_NE(resize_sub_chunk(oc.c, 5, 40), nullptr);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "forget 5");
  EXPECT_EQ(calls.back(), "note 5");
}

}  // namespace
