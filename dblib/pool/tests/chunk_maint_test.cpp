/*
 * Exercises compaction, victim choice, resizing, bulk freeing and dumping of chunks. A test builds
 * a chunk, by an exact layout or by ordinary allocations, runs one operation and compares the
 * resulting map, data, hook calls, errors or log lines. Sizes count in 14-byte units: n data bytes
 * need n + 28 bytes rounded up to units, so 20 bytes take 4, while an empty sub-chunk can take
 * just one. The first sub-chunk starts at offset 138 (0x8A). Log texts depend on the active
 * profile, so several tests repeat a call under MemberImport.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/pool/chunk_hooks.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/pool_seams.h"
#include "testsupport/pool_test_support.h"

namespace {

using namespace dblib;
using pooltest::chunk_bytes_for_units;
using pooltest::chunk_map;
using pooltest::lay_out;
using pooltest::OwnedChunk;
using pooltest::PoolTest;

using ChunkMaintTest = PoolTest;

namespace moves {
// Filled by the hook below and shared between tests, so a test that reads it clears it first.
std::vector<std::pair<std::int32_t, std::uint32_t>> seen;
void on_moved(Chunk* c, std::int32_t id, std::uint8_t* data) {
  // An offset within the chunk, unlike the raw pointer, can be compared with a fixed number.
  seen.push_back({id, offset_in_chunk(c, data)});
}
}  // namespace moves

// The result is the data size of the largest free block: 5 units give 5 * 14 - 28 = 42. The locked
// sub-chunk 4 is a barrier, so the two free blocks on either side of it cannot merge.
TEST_F(ChunkMaintTest, CrunchMovesUnlockedPastFreeAndLeavesLocked) {
  moves::seen.clear();
  OwnedChunk oc("Pool", chunk_bytes_for_units(14));
  lay_out(oc.c, {{-1, 5}, {3, 3}, {4, 4, layout::kScLocked}, {-1, 2}});
  set_chunk_hook(oc.c, HookSlot::OnMoved, moves::on_moved);
  std::uint8_t* r = find_sub_chunk(oc.c, 3);
  std::memcpy(sc_data(r), "payload", 8);
  EXPECT_EQ(crunch_chunks(oc.c), 42);
  EXPECT_EQ(chunk_map(oc.c), "3:3: -1:5: 4:4:L -1:2:E");
  EXPECT_STREQ(reinterpret_cast<char*>(sc_data(first_sub_chunk(oc.c))), "payload");
  ASSERT_EQ(moves::seen.size(), 1u);
  // Sub-chunk 3 now starts at 138, and its data follows one 14-byte unit later.
  EXPECT_EQ(moves::seen[0], (std::pair<std::int32_t, std::uint32_t>{3, 138 + 14}));
  EXPECT_EQ(check_chunks(oc.c), 42);
  EXPECT_TRUE(log_lines().empty());
}

// A swapped stub holds no data in the chunk, so it slides forward without a hook call and only 6
// is recorded. The free 2 units end up behind 6 and join the trailing 3.
TEST_F(ChunkMaintTest, CrunchMergesTrailingFreeAndMovesStubsWithoutHook) {
  moves::seen.clear();
  OwnedChunk oc("Pool", chunk_bytes_for_units(10));
  lay_out(oc.c, {{-1, 2}, {5, 1, layout::kScSwapped, 3}, {6, 4}, {-1, 3}});
  set_chunk_hook(oc.c, HookSlot::OnMoved, moves::on_moved);
  EXPECT_EQ(crunch_chunks(oc.c), 5 * 14 - 28);
  EXPECT_EQ(chunk_map(oc.c), "5:1:S 6:4: -1:5:E");
  ASSERT_EQ(moves::seen.size(), 1u);
  EXPECT_EQ(moves::seen[0].first, 6);
}

// Two units are all overhead: 2 * 14 - 28 leaves no data bytes.
TEST_F(ChunkMaintTest, CrunchWithOnlyTwoUnitFreeBlockGivesZero) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(5));
  lay_out(oc.c, {{1, 3}, {-1, 2}});
  EXPECT_EQ(crunch_chunks(oc.c), 0);
}

// Adjacent free blocks break the layout rule that free space is merged. The walk reports them
// under each profile's own wording and still finishes.
TEST_F(ChunkMaintTest, CrunchReportsTwoFreeBlocksInARow) {
  for (Profile p : {Profile::Deltas, Profile::MemberImport}) {
    clear_log();
    set_profile(p);
    OwnedChunk oc("Pool", chunk_bytes_for_units(6));
    lay_out(oc.c, {{-1, 2}, {-1, 2}, {1, 2}});
    crunch_chunks(oc.c);
    EXPECT_EQ(log_lines()[0],
              p == Profile::Deltas ? "crunch_chunks(): Two free chunks in a row!" : "CRC(Pool): TF");
    // The walk goes on at the second block and the move behind it merges them.
    EXPECT_EQ(chunk_map(oc.c), "1:2: -1:4:E");
  }
}

// The score is the stamp minus 8 times the size in units, and the lowest score is picked. In the
// first case 100 - 24 = 76 beats 95 - 16 = 79. The subtraction is unsigned, so 10 - 24 becomes a
// huge number and 500 - 16 = 484 wins. In the last case 10000 - 16 = 9984 beats 69992.
TEST_F(ChunkMaintTest, VictimScores) {
  struct Case {
    const char* name;
    std::vector<pooltest::Layout> items;
    std::int32_t victim;
  } cases[] = {
      {"older and larger wins", {{1, 3, 0, 100}, {2, 2, 0, 95}}, 1},  // 76 against 79
      {"stamp below 8 x size wraps to newest", {{1, 3, 0, 10}, {2, 2, 0, 500}}, 2},
      {"first of equal scores", {{1, 2, 0, 40}, {2, 2, 0, 40}}, 1},
      {"locked, swapped and one-unit left out",
       {{1, 3, layout::kScLocked, 0}, {2, 1, layout::kScSwapped, 9}, {3, 1, 0, 0}, {4, 2, 0, 900}},
       4},
      {"kept resident only on the second pass", {{1, 3, layout::kScResident, 0}, {2, 2, 0, 900}}, 2},
      {"kept resident when nothing else", {{1, 3, layout::kScResident, 0}, {-1, 2}}, 1},
      {"nothing to swap", {{1, 1, 0, 0}, {-1, 4}}, -99},
      // 8 x 8193 taken as 16 bits is 8: the big one scores 69992, not 4456.
      {"size product taken as 16 bits", {{1, 8193, 0, 70000}, {2, 2, 0, 10000}}, 2},
  };
  for (const Case& c : cases) {
    std::uint16_t units = 0;
    // The chunk is made exactly as large as the items, so the layout leaves no units over.
    for (const auto& it : c.items) units = static_cast<std::uint16_t>(units + it.units);
    OwnedChunk oc("Pool", chunk_bytes_for_units(units));
    lay_out(oc.c, c.items);
    std::uint8_t* v = pick_swap_victim(oc.c);
    // A null victim is mapped to -99 because -1 is already the id of free blocks.
    EXPECT_EQ(v ? sc_id(v) : -99, c.victim) << c.name;
  }
}

TEST_F(ChunkMaintTest, VictimScoreExampleOfTheDesign) {
  // Stamps 100 (size 3) and 90 (size 1 would hold no data; size 2 here
  // scores 74, size 1 would score 82): 76 against 82 with sizes 3 and 1.
  OwnedChunk oc("Pool", chunk_bytes_for_units(5));
  lay_out(oc.c, {{1, 3, 0, 100}, {2, 2, 0, 90}});
  EXPECT_EQ(sc_id(pick_swap_victim(oc.c)), 2);  // 74 < 76
}

// Stamps compare as unsigned: 0x80000000 on sub-chunk 4 is the newest, whereas a signed comparison
// would make it the oldest. The free block's id never comes back as a candidate.
TEST_F(ChunkMaintTest, OldestSubChunks) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(10));
  lay_out(oc.c, {{1, 2, 0, 50},
                 {2, 2, layout::kScLocked, 10},
                 {3, 1, layout::kScSwapped, 20},
                 {4, 2, 0, 0x80000000u},
                 {-1, 3}});
  EXPECT_EQ(oldest_sub_chunk(oc.c), 2);
  EXPECT_EQ(oldest_unlocked_sub_chunk(oc.c), 3);  // a stub's stamp is its size
  free_oldest_unlocked_sub_chunk(oc.c);
  EXPECT_EQ(find_sub_chunk(oc.c, 3), nullptr);
  // This variant does not spare locks: with the stub gone, the locked sub-chunk 2 has the lowest
  // stamp, 10, and is freed.
  free_oldest_sub_chunk(oc.c);
  EXPECT_EQ(find_sub_chunk(oc.c, 2), nullptr);
  OwnedChunk empty("Pool", 1000);
  EXPECT_EQ(oldest_sub_chunk(empty.c), -1);
  // With no sub-chunk to choose, the call must simply return.
  free_oldest_sub_chunk(empty.c);
}

// Growing 9 from 20 to 200 bytes takes it from 4 to 17 units, and 10 blocks the space directly
// behind it. The new place must take over both the bytes and the full lock count.
TEST_F(ChunkMaintTest, ResizeKeepsLocksAndData) {
  OwnedChunk oc("Pool", 2000);
  std::uint8_t* p = alloc_chunk_units(oc.c, 9, 20);
  std::memcpy(p, "resize-me", 10);
  alloc_chunk_units(oc.c, 10, 20);  // behind it, so growing must move
  lock_chunk(oc.c, 9);
  lock_chunk(oc.c, 9);
  std::uint8_t* q = resize_sub_chunk(oc.c, 9, 200);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_STREQ(reinterpret_cast<char*>(q), "resize-me");
  EXPECT_EQ(chunk_lock_count(oc.c, 9), 2);
  EXPECT_GE(chunk_data_size(oc.c, 9), 200);
  // The resize works under a temporary id, which must be gone once the sub-chunk has its own id
  // again.
  EXPECT_EQ(fetch_chunk(oc.c, kResizeId), nullptr);
  // Compaction does not move it now that it is locked.
  free_chunk(oc.c, 10);
  // The old place of 9 and the freed 10 form a gap in front of the new place, so an unlocked
  // sub-chunk would move here.
  crunch_chunks(oc.c);
  EXPECT_EQ(fetch_chunk(oc.c, 9), q);
  // Two locks were carried over, so it takes two unlocks to reach zero.
  unlock_chunk(oc.c, 9);
  unlock_chunk(oc.c, 9);
  EXPECT_EQ(chunk_lock_count(oc.c, 9), 0);
  check_chunks(oc.c);
  EXPECT_TRUE(log_lines().empty());  // units add up, signatures intact
}

// The request for 10 bytes needs 38 with overhead, which rounds up to 3 units and leaves 14 usable
// bytes. The lock cache must hold no entry for 9 either, not just a zero count.
TEST_F(ChunkMaintTest, ResizeUnlockedLeavesNoLock) {
  OwnedChunk oc("Pool", 2000);
  alloc_chunk_units(oc.c, 9, 20);
  std::uint8_t* q = resize_sub_chunk(oc.c, 9, 10);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(chunk_lock_count(oc.c, 9), 0);
  EXPECT_EQ(lock_cache_find(oc.c, 9), nullptr);
  EXPECT_EQ(chunk_data_size(oc.c, 9), 14);
}

// The data is parked outside the chunk while the old sub-chunk is freed: 8 free units cannot hold
// 18, but the 12 given back make 20.
TEST_F(ChunkMaintTest, ResizeThroughTemporaryBlockWhenChunkIsTight) {
  // 20 units: the sub-chunk of 12 units cannot get 18 beside itself, but can
  // once it is freed.
  OwnedChunk oc("Pool", chunk_bytes_for_units(20));
  library_settings().quiet_alloc = 1;
  std::uint8_t* p = alloc_chunk_units(oc.c, 1, 10 * 14);
  std::memcpy(p, "tight", 6);
  std::uint8_t* q = resize_sub_chunk(oc.c, 1, 16 * 14);
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(q), "tight");
  EXPECT_EQ(chunk_data_size(oc.c, 1), 16 * 14);
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 0);
  // The temporary block comes from the Huge source, so zero in use shows that it was given back.
  EXPECT_EQ(dos::heap_in_use(dos::HeapSource::Huge), 0u);
}

// Here quiet_alloc is not set, so a report from the first attempt, 18 units into 8 free ones,
// would show up in the errors.
TEST_F(ChunkMaintTest, AResizeThatSucceedsReportsNothing) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(20));
  std::uint8_t* p = alloc_chunk_units(oc.c, 1, 10 * 14);
  std::memcpy(p, "tight", 6);
  lock_chunk(oc.c, 1);
  // The count must be back at zero before the resize, because a locked sub-chunk is not moved
  // through a temporary block to grow.
  unlock_chunk(oc.c, 1);
  ASSERT_NE(resize_sub_chunk(oc.c, 1, 16 * 14), nullptr);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(log_lines().empty());
  // One that fails is reported once.
  EXPECT_EQ(resize_sub_chunk(oc.c, 1, 40 * 14), nullptr);
  EXPECT_EQ(errors_with_code(165), 1);
  EXPECT_EQ(errors_with_code(166), 0);
  // The request needs 42 units in a chunk of 20, so even freeing the old sub-chunk cannot help,
  // and its data must survive the attempt.
  EXPECT_STREQ(reinterpret_cast<char*>(fetch_chunk(oc.c, 1)), "tight");
}

// Sub-chunk 1 takes 12 units and sub-chunk 2 takes 6, which leaves 2. Growing 1 to 16 units is
// refused and the locked pointer stays valid. Shrinking it to 4 units does not fit in the 2 free
// ones either, so it goes through the temporary block and the caller must use the returned
// pointer.
TEST_F(ChunkMaintTest, LockedSubChunkShrinksThroughTemporaryBlockButDoesNotMoveToGrow) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(20));
  library_settings().quiet_alloc = 1;
  std::uint8_t* p = alloc_chunk_units(oc.c, 1, 10 * 14);
  std::memcpy(p, "pinned", 7);
  alloc_chunk_units(oc.c, 2, 4 * 14);  // the rest: no room beside it
  lock_chunk(oc.c, 2);
  lock_chunk(oc.c, 1);
  EXPECT_EQ(resize_sub_chunk(oc.c, 1, 14 * 14), nullptr);
  EXPECT_EQ(errors_with_code(165), 1);
  EXPECT_EQ(fetch_chunk(oc.c, 1), p);  // the caller's pointer still holds
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 1);
  std::uint8_t* q = resize_sub_chunk(oc.c, 1, 2 * 14);
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(q), "pinned");
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 1);
  EXPECT_EQ(dos::heap_in_use(dos::HeapSource::Huge), 0u);
}

TEST_F(ChunkMaintTest, ResizeThatCannotGrowKeepsTheOldSubChunk) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(20));
  library_settings().quiet_alloc = 1;
  std::uint8_t* p = alloc_chunk_units(oc.c, 1, 10 * 14);
  std::memcpy(p, "keep", 5);
  EXPECT_EQ(resize_sub_chunk(oc.c, 1, 40 * 14), nullptr);
  EXPECT_EQ(errors_with_code(165), 1);
  // The address is fetched again instead of reusing p, since the failed attempt may have put the
  // data back elsewhere.
  std::uint8_t* now = fetch_chunk(oc.c, 1);
  ASSERT_NE(now, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(now), "keep");
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 0);
  EXPECT_EQ(chunk_data_size(oc.c, 1), 10 * 14);
  EXPECT_EQ(dos::heap_in_use(dos::HeapSource::Huge), 0u);
}

TEST_F(ChunkMaintTest, ResizeWithoutTemporaryBlockReportsAndKeepsState) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(20));
  library_settings().quiet_alloc = 1;
  // With no capacity in the Huge source the temporary block cannot be had, so the resize must give
  // up before it frees the old sub-chunk. That is why the same address p is expected below.
  dos::heap_set_capacity(dos::HeapSource::Huge, 0);
  std::uint8_t* p = alloc_chunk_units(oc.c, 1, 10 * 14);
  std::memcpy(p, "stay", 5);
  EXPECT_EQ(resize_sub_chunk(oc.c, 1, 16 * 14), nullptr);
  ASSERT_EQ(errors_with_code(165), 1);
  // The error values are the chunk name followed by the id label.
  EXPECT_EQ(errors[0].values, "Pool *            1 *");
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 0);  // no lock left behind
  EXPECT_EQ(fetch_chunk(oc.c, 1), p);
}

// Unflagged sub-chunks go first, here from the back of the chunk to the front, and the locked one
// follows in a later pass. The hook sees one call for each, and the 12 units end as a single free
// block.
TEST_F(ChunkMaintTest, FreeAllFreesUnflaggedFirstThenLocked) {
  std::vector<std::int32_t> order;
  static std::vector<std::int32_t>* sink;
  // The hook lambda captures nothing, so it reaches the local vector through this static pointer,
  // which is set before any free.
  sink = &order;
  OwnedChunk oc("Pool", chunk_bytes_for_units(12));
  lay_out(oc.c, {{1, 2, layout::kScLocked}, {2, 4}, {3, 3}, {-1, 3}});
  set_chunk_hook(oc.c, HookSlot::OnFree, [](Chunk*, std::int32_t id, std::uint8_t*) { sink->push_back(id); });
  free_all_sub_chunks(oc.c);
  EXPECT_EQ(order, (std::vector<std::int32_t>{3, 2, 1}));
  EXPECT_EQ(chunk_map(oc.c), "-1:12:E");
}

// Both profiles log the same four figures, although only the first chunk ever held a sub-chunk.
TEST_F(ChunkMaintTest, CloseChunkLogsAndReturnsMemory) {
  Chunk* c = create_chunk("Work", 2000);
  ASSERT_NE(c, nullptr);
  alloc_chunk_units(c, 1, 100);
  close_chunk(c);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"close_chunk(Work): total: 130 max: 0 outs: 0 ins: 0"}));
  EXPECT_EQ(dos::heap_in_use(dos::HeapSource::Huge), 0u);
  set_profile(Profile::MemberImport);
  clear_log();
  c = create_chunk("Work", 2000);
  close_chunk(c);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"CLC(Work): 130 0 0 0"}));
}

// Only sub-chunk 2 qualifies for freeing: 1 has content, 3 is too small for the 138 bytes in front
// of a chunk's first sub-chunk, -20 is a reserved id and 4 is empty but locked.
TEST_F(ChunkMaintTest, FreeEmptyNestedChunksSkipsUnformattedAndReserved) {
  OwnedChunk oc("SchemaCache", 4000);
  // The hooks go in before the allocations, so that large enough sub-chunks are formatted as
  // chunks when they are made and as_chunk can be used on them.
  nested_chunk_hooks(oc.c);
  std::uint8_t* full = alloc_chunk_units(oc.c, 1, 400);
  alloc_chunk_units(oc.c, 2, 400);    // empty nested chunk
  alloc_chunk_units(oc.c, 3, 40);     // too small: unformatted
  alloc_chunk_units(oc.c, -20, 400);  // reserved id, kept
  std::uint8_t* locked = alloc_chunk_units(oc.c, 4, 400);
  lock_chunk(oc.c, 4);
  alloc_chunk_units(as_chunk(full), 77, 10);
  (void)locked;
  free_empty_nested_chunks(oc.c);
  EXPECT_NE(find_sub_chunk(oc.c, 1), nullptr);
  EXPECT_EQ(find_sub_chunk(oc.c, 2), nullptr);
  EXPECT_NE(find_sub_chunk(oc.c, 3), nullptr);
  EXPECT_NE(find_sub_chunk(oc.c, -20), nullptr);
  EXPECT_NE(find_sub_chunk(oc.c, 4), nullptr);
}

TEST_F(ChunkMaintTest, Labels) {
  EXPECT_EQ(id_number_label(42), "*           42 *");
  EXPECT_EQ(sub_chunk_label(-1), "** FREE    **");
  // Application ids count down from -20, so -24 is number 5.
  EXPECT_EQ(sub_chunk_label(-24), "** APP #5  **");
  // kind 1, number 3030, subtype 2
  std::int32_t schema_id = static_cast<std::int32_t>((1u << 29) | (3030u << 14) | 2u);
  // The id packs three fields: the kind from bit 29 up, the number from bit 14 and the subtype in
  // the low 14 bits.
  EXPECT_EQ(sub_chunk_label(schema_id), "1/ 3030/    2");
  // Four flags give three letters, because kScLast has none; the closing rows of the dumps below
  // show no flag either.
  EXPECT_EQ(
      sub_chunk_flags_text(layout::kScLocked | layout::kScSwapped | layout::kScLast | layout::kScResident),
      "LSZ");
  set_profile(Profile::MemberImport);
  EXPECT_EQ(id_number_label(42), "*         42 *");
  EXPECT_EQ(sub_chunk_label(-1), "*** FREE ****");
  // System ids count down from -2 under this profile, so -7 is number 6.
  EXPECT_EQ(sub_chunk_label(-7), "** (sys6) ***");
  EXPECT_EQ(sub_chunk_label(-20), "** (app1) ***");
  EXPECT_EQ(sub_chunk_label(-50), "*** (ms1) ***");
  EXPECT_EQ(sub_chunk_label(schema_id), "1/ 3030/    2");
}

// The number after the size is an age, the use counter minus the stamp. The counter stands at 3,
// so 7 shows 3 - 0 = 3 and 8 shows 3 - 2 = 1, while free blocks show 0. Text is cut at 16
// characters.
TEST_F(ChunkMaintTest, DumpChunksExactLines) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(12));
  std::uint8_t* p = alloc_chunk_units(oc.c, 7, 20);  // stamp 0
  // The percent sign must come through the log formatting unchanged, and the control byte is shown
  // as a dot.
  std::memcpy(p, "HELLO%\x01world!!!!!!!!", 20);
  alloc_chunk_units(oc.c, 8, 0);  // stamp 1, one unit
  lock_chunk(oc.c, 8);            // stamp 2
  library_settings().log_echo = 1;
  dump_chunks(oc.c);
  // The dump switches the echo off while it runs and must restore the caller's setting.
  EXPECT_EQ(library_settings().log_echo, 1);
  EXPECT_TRUE(debug.empty());  // the dump is not echoed
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "dump_chunks(Pool):",
                             "0000008A *            7 *    4      3     HELLO%.world!!!!",
                             "000000C2 *            8 *    1      1    L",
                             "000000D0 *           -1 *    7      0     ",
                         }));
}

// The layout covers 5 of the chunk's 6 units on purpose, which brings out the mismatch line. A
// stub shows its former size, 9, in the age column.
TEST_F(ChunkMaintTest, DumpChunksMemberImportColumnsAndMismatch) {
  set_profile(Profile::MemberImport);
  OwnedChunk oc("Pool", chunk_bytes_for_units(6));
  lay_out(oc.c, {{5, 1, layout::kScSwapped, 9}, {-1, 4}});
  dump_chunks(oc.c);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "dump_chunks(Pool):",
                             "0000008A *          5 *    1      9 S     ",
                             "00000098 *         -1 *    4      0       ",
                             "DC: Size mis-match 5 (6)",
                         }));
}

// The chunk name Cache selects the columns for class and subtype. Object 13 is unknown to the
// table and shows -1 for both, and the reserved id -20 shows its label instead.
TEST_F(ChunkMaintTest, DumpCacheChunkAsksTheObjectTable) {
  pool_seams().object_class_of = [](std::int32_t obj, std::int32_t* cls, std::int32_t* sub) {
    if (obj != 12) return false;
    *cls = 3070;
    *sub = 1;
    return true;
  };
  OwnedChunk oc("Cache", chunk_bytes_for_units(10));
  lay_out(oc.c, {{12, 2}, {13, 2}, {-20, 2}, {-1, 4}});
  // The laid-out sub-chunks have stamp 0, so a counter of 5 gives each of them age 5.
  pool_state().use_counter = 5;
  dump_chunks(oc.c);
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "0000008A  12  3070    1    2      5     ");
  EXPECT_EQ(lines[2], "000000A6  13    -1   -1    2      5     ");
  EXPECT_EQ(lines[3], "000000C2  ** APP #1  **    2      5     ");
}

// The inner dump is indented and its offsets start again at the nested chunk's own base. Sub-chunk
// 103 has 42 data bytes, too few for a chunk, so it only gets its own row.
TEST_F(ChunkMaintTest, DumpOfNestedChunkIndentsAndSkipsUnformatted) {
  OwnedChunk oc("SchemaCache", chunk_bytes_for_units(40));
  nested_chunk_hooks(oc.c);
  std::uint8_t* n = alloc_chunk_units(oc.c, 102, 15 * 14 - 28 + 28);  // 17 units
  alloc_chunk_units(oc.c, 103, 40);                                   // 5 units, unformatted
  ASSERT_NE(n, nullptr);
  // One row of 2 units and no free row in the inner dump mean that this empty sub-chunk took all
  // the nested space.
  alloc_chunk_units(as_chunk(n), 1, 0);
  dump_chunks(oc.c);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "dump_chunks(SchemaCache):",
                             "0000008A *          102 *   17      3     SchemaCache:102.",
                             "     dump_chunks(SchemaCache:102):",
                             "     0000008A  0/    0/    1    2      1     ",
                             "00000178 *          103 *    5      2     ................",
                             "000001BE *           -1 *   18      0     ",
                         }));
}

TEST_F(ChunkMaintTest, DumpWithoutChunk) {
  dump_chunks(nullptr);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"Attempt to dump_chunks(NULL)"}));
  EXPECT_EQ(errors_with_code(0), 1);
  set_profile(Profile::MemberImport);
  clear_log();
  dump_chunks(nullptr);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"dump_chunks(NULL)"}));
}

// The target lies 2 bytes behind the source, so a plain forward copy would reread bytes it had
// just written and give ababababij.
TEST_F(ChunkMaintTest, HugeCopyOverlaps) {
  char buf[] = "abcdefghij";
  huge_copy(buf + 2, buf, 6);
  EXPECT_STREQ(buf, "ababcdefij");
  // A length of zero leaves the buffer as it was.
  huge_copy(buf, buf + 2, 0);
  EXPECT_STREQ(buf, "ababcdefij");
}

}  // namespace
