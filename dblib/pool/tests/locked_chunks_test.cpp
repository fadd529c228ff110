/*
 * Tests the list that keeps schema records resident under the MemberImport profile. Locking a
 * record through lock_chunk enters it in one program-wide list, which takes a lock of its own, so
 * a listed record counts one lock more than its callers hold. Forgetting, evicting or freeing a
 * record ends its entry, and an allocation that finds no room does so too, to make records
 * freeable. The tests read the list's ids and the lock counts side by side, because an entry
 * dropped without its lock, or a lock dropped twice, shows only in the pair.
 */
#include <gtest/gtest.h>

#include "dblib/base/host_hooks.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/locked_chunks.h"
#include "testsupport/member_pool_test_support.h"

namespace {

using namespace dblib;
using pooltest::chunk_bytes_for_units;
using pooltest::OwnedChunk;

class LockedChunkListTest : public exttest::MemberImportPoolTest {
 protected:
  // A record of `units` units, locked once by its caller.
  void record(Chunk* c, std::int32_t id, std::uint16_t units) {
    // Two units of each record are overhead, so 3 units means asking for 3 * 14 - 28 = 14 bytes.
    // `units` must be at least 2: the arithmetic is unsigned and would wrap below that. A failed
    // ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_NE(alloc_chunk_units(c, id, units * 14u - 28u), nullptr);
    ASSERT_NE(lock_chunk(c, id), nullptr);
  }
  // Ids come out in list order, which the eviction tests depend on: the first entry has a special
  // standing there.
  std::vector<std::int32_t> listed() const {
    std::vector<std::int32_t> ids;
    const LockedChunkList& l = locked_chunk_list();
    for (int i = 0; i < l.count; ++i) ids.push_back(l.entries[i].id);
    return ids;
  }
};

TEST_F(LockedChunkListTest, LockingEntersARecordOnceWithALockOfItsOwn) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(200));
  record(oc.c, 7, 3);
  EXPECT_EQ(chunk_lock_count(oc.c, 7), 2);  // the caller's and the list's
  // The second lock adds one for the caller and none for the list, and the fetch adds none at all:
  // 2 + 1 = 3, still with one entry.
  lock_chunk(oc.c, 7);
  fetch_chunk(oc.c, 7);
  EXPECT_EQ(chunk_lock_count(oc.c, 7), 3);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{7}));
  const LockedChunkEntry& e = locked_chunk_list().entries[0];
  // An entry's size is in pool units, overhead included, not the 14 bytes asked for.
  EXPECT_EQ(e.size, 3u);
}

TEST_F(LockedChunkListTest, TheListHoldsTwentyRecords) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(200));
  // 25 records of 3 units take 75 of the 200 units, so the pool is never short and only the list's
  // limit is at work. Ids 0 to 19 fill the list; a later record is still locked for its caller,
  // but with a count of 1.
  for (int id = 0; id < 25; ++id) record(oc.c, id, 3);
  EXPECT_EQ(locked_chunk_list().count, 20);
  EXPECT_EQ(chunk_lock_count(oc.c, 19), 2);
  EXPECT_EQ(chunk_lock_count(oc.c, 20), 1);
}

TEST_F(LockedChunkListTest, WorkAreasAndLoansAreNeverListed) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(200));
  for (std::int32_t id : {-20, -50, -69}) record(oc.c, id, 3);
  EXPECT_EQ(locked_chunk_list().count, 0);
  EXPECT_EQ(chunk_lock_count(oc.c, -50), 1);
  // Schema ids of the higher kind codes are negative and are listed.
  record(oc.c, static_cast<std::int32_t>(0x80004001u), 3);
  // The cast id is -2147467647, so a plain test for negative ids would wrongly leave this record
  // out.
  EXPECT_EQ(locked_chunk_list().count, 1);
}

TEST_F(LockedChunkListTest, OtherChunksAndTheDeltasProfileKeepNoList) {
  OwnedChunk other("Cache", chunk_bytes_for_units(100));
  record(other.c, 5, 3);
  EXPECT_EQ(locked_chunk_list().count, 0);
  // The second half uses the right chunk name under the wrong profile, after the wrong name under
  // the right profile: both conditions must hold for a list to be kept.
  set_profile(Profile::Deltas);
  OwnedChunk schema(kSchemaRecordChunk, chunk_bytes_for_units(100));
  record(schema.c, 5, 3);
  EXPECT_EQ(locked_chunk_list().count, 0);
  EXPECT_EQ(chunk_lock_count(schema.c, 5), 1);
}

TEST_F(LockedChunkListTest, ForgetGivesBackTheListsLock) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(200));
  record(oc.c, 7, 3);
  record(oc.c, 8, 3);
  forget_locked_chunk(oc.c, 7);
  EXPECT_EQ(chunk_lock_count(oc.c, 7), 1);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{8}));
  // A second decrement here would take the caller's lock and leave record 7 free to be moved or
  // freed while in use.
  forget_locked_chunk(oc.c, 7);  // no longer listed: nothing happens
  EXPECT_EQ(chunk_lock_count(oc.c, 7), 1);
}

TEST_F(LockedChunkListTest, EvictionTakesTheLargestButNeverTheFirst) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(200));
  record(oc.c, 1, 5);
  record(oc.c, 2, 9);
  record(oc.c, 3, 9);
  EXPECT_EQ(evict_locked_chunk(oc.c), 1);  // of the two 9s, the one used longer ago
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1, 3}));
  // Eviction takes back one lock, not the record: the caller's lock still pins it.
  EXPECT_EQ(chunk_lock_count(oc.c, 2), 1);
  EXPECT_EQ(evict_locked_chunk(oc.c), 1);
  // With one entry left the answer is 0, which tells a caller that loops on eviction to stop.
  EXPECT_EQ(evict_locked_chunk(oc.c), 0);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1}));
}

TEST_F(LockedChunkListTest, ALargestFirstEntryDoesNotStopEviction) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(200));
  record(oc.c, 1, 9);
  record(oc.c, 2, 5);
  record(oc.c, 3, 9);
  // The first entry ties for largest with 9 units but is left out of the comparison, so record 3
  // goes, then record 2 with its 5 units. Stopping on finding the first entry largest would leave
  // both locked.
  EXPECT_EQ(evict_locked_chunk(oc.c), 1);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(evict_locked_chunk(oc.c), 1);
  EXPECT_EQ(evict_locked_chunk(oc.c), 0);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 2);
}

TEST_F(LockedChunkListTest, AFreedRecordLeavesTheList) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(200));
  record(oc.c, 1, 3);
  record(oc.c, 7, 3);
  // Freed while it still has two locks, the caller's and the list's: free_chunk does not wait for
  // them.
  free_chunk(oc.c, 7);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1}));
  // The same id made anew is listed anew, and an eviction takes only the
  // list's own lock from it, never its caller's.
  record(oc.c, 7, 5);
  // The new record starts without locks from its former life, so the count is again the caller's
  // plus the list's.
  EXPECT_EQ(chunk_lock_count(oc.c, 7), 2);
  EXPECT_EQ(evict_locked_chunk(oc.c), 1);
  EXPECT_EQ(chunk_lock_count(oc.c, 7), 1);
}

TEST_F(LockedChunkListTest, ANewSchemaChunkStartsANewList) {
  auto a = std::make_unique<OwnedChunk>(kSchemaRecordChunk, chunk_bytes_for_units(100));
  record(a->c, 1, 3);
  // The first chunk goes with record 1 still listed. An entry that outlived it would refer to a
  // record that no longer exists.
  a.reset();
  OwnedChunk b(kSchemaRecordChunk, chunk_bytes_for_units(100));
  record(b.c, 2, 3);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{2}));
}

TEST_F(LockedChunkListTest, AMissFreesRecordsWithoutCountingTheAttempts) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(30));
  Chunk* c = oc.c;
  record(c, 1, 3);  // stays locked by its caller
  for (std::int32_t id = 2; id <= 6; ++id) {
    record(c, id, 5);
    unlock_chunk(c, id);  // only the list's lock is left
  }
  // 28 of 30 units taken. Ten units need the list to let go of two records
  // and both to be freed, the one used longer ago first.
  ASSERT_NE(alloc_chunk_units(c, 9, 10 * 14 - 28), nullptr);
  EXPECT_EQ(errors_with_code(166), 0);
  EXPECT_EQ(find_sub_chunk(c, 2), nullptr);
  EXPECT_EQ(find_sub_chunk(c, 3), nullptr);
  EXPECT_NE(find_sub_chunk(c, 4), nullptr);
  EXPECT_NE(find_sub_chunk(c, 1), nullptr);
  EXPECT_EQ(check_chunks(c), 0);
}

TEST_F(LockedChunkListTest, AMissWithNothingToFreeFails) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(20));
  Chunk* c = oc.c;
  record(c, 1, 10);
  record(c, 2, 10);
  testing::internal::CaptureStdout();
  // Both records fill the pool and both are locked by their callers. Even after the list gives up
  // its lock on record 2 nothing can be freed, and the miss has to end in failure instead of
  // trying for ever.
  EXPECT_EQ(alloc_chunk_units(c, 9, 5 * 14 - 28), nullptr);
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "Not Handled -CHL\r\n");
  EXPECT_EQ(errors_with_code(166), 1);
  // Quietly: no console line and no report.
  errors.clear();
  library_settings().quiet_alloc = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(alloc_chunk_units(c, 9, 5 * 14 - 28), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(errors.empty());
  library_settings().quiet_alloc = 0;
}

TEST_F(LockedChunkListTest, ResizeAndCloseKeepTheList) {
  OwnedChunk oc(kSchemaRecordChunk, chunk_bytes_for_units(100));
  record(oc.c, 1, 3);
  record(oc.c, 2, 3);
  ASSERT_NE(resize_sub_chunk(oc.c, 2, 10 * 14 - 28), nullptr);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1, 2}));
  // The size follows the resize from 3 to 10 units, since eviction chooses by it. Record 2 was the
  // last entry, so its place stays the same even if it leaves the list and enters it again.
  EXPECT_EQ(locked_chunk_list().entries[1].size, 10u);
  EXPECT_EQ(chunk_lock_count(oc.c, 2), 2);
}

}  // namespace
