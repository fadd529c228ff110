/*
 * Checks the allocator that works inside one chunk: sizing, best fit, merging, locks, use stamps,
 * consistency checks, failure reports and hooks. A request in bytes becomes a number of 14-byte
 * units, a free block is chosen and cut, and from then on the sub-chunk is addressed by its id.
 * Freeing turns it into a block with id -1 and joins it with free neighbours. Most tests build a
 * starting map with lay_out or a few allocations and compare chunk_map's id:units text afterwards.
 * The profile changes some messages and what a full lock cache does.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_hooks.h"
#include "dblib/pool/chunk_memory.h"
#include "platform/dos/dos_clock.h"
#include "testsupport/pool_test_support.h"

namespace {

using namespace dblib;
using pooltest::chunk_bytes_for_units;
using pooltest::chunk_map;
using pooltest::lay_out;
using pooltest::OwnedChunk;
using pooltest::PoolTest;

using ChunkTest = PoolTest;

// A request is rounded up to units of 14 bytes, plus one unit for the header and one for the
// signature: 15 bytes need 2 + 2 = 4. Zero bytes take the header unit alone. A result of 0 means
// the count does not fit in 16 bits, so a caller must treat it as a refusal and not as a size.
TEST(ChunkUnits, Table) {
  struct Case {
    std::uint32_t n;
    std::uint16_t units;
  } cases[] = {{0, 1},
               {1, 3},
               {14, 3},
               {15, 4},
               {28, 4},
               {29, 5},
               // the largest request a 16-bit unit count holds, and beyond
               {65533u * 14, 65535},
               {65533u * 14 + 1, 0},
               {0xFFFFFFFFu, 0}};
  for (const Case& c : cases) EXPECT_EQ(chunk_units(c.n), c.units) << c.n;
}

TEST_F(ChunkTest, FreshChunkIsOneFreeBlock) {
  OwnedChunk oc("Pool", 1000);
  // 1000 bytes less the 138 of the header are 862, or 61 whole units, and 3 taken off gives 58.
  EXPECT_EQ(chunk_total_units(oc.c), 58);
  EXPECT_EQ(chunk_map(oc.c), "-1:58:E");
  EXPECT_EQ(check_chunks(oc.c), 58 * 14 - 28);
}

TEST_F(ChunkTest, ZeroBytesMakeAHeaderOnlySubChunk) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(6));
  lay_out(oc.c, {{-1, 1}, {5, 2}, {-1, 3}});
  // Zero bytes need 1 unit. The first request fits the 1-unit block exactly; the second finds only
  // the 3-unit block and splits it into 1 and 2.
  std::uint8_t* p = alloc_chunk_units(oc.c, 7, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(chunk_map(oc.c), "7:1: 5:2: -1:3:E");
  std::uint8_t* q = alloc_chunk_units(oc.c, 8, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(chunk_map(oc.c), "7:1: 5:2: 8:1: -1:2:E");
  EXPECT_EQ(chunk_data_size(oc.c, 8), 0);  // no data, not a negative count
}

TEST_F(ChunkTest, BlockOneUnitLargerIsTakenWhole) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(5));
  std::uint8_t* p = alloc_chunk_units(oc.c, 3, 20);  // needs 4 units of 5
  ASSERT_NE(p, nullptr);
  // A single spare unit is not split off, so the sub-chunk offers 42 bytes where 28 would have
  // done. Its signature has to move to the end of the enlarged block, because that is where
  // check_chunks looks for it.
  EXPECT_EQ(chunk_map(oc.c), "3:5:E");
  EXPECT_EQ(chunk_data_size(oc.c, 3), 5 * 14 - 28);
  EXPECT_EQ(std::memcmp(p + 5 * 14 - 28, layout::kSignature, 14), 0);
  EXPECT_EQ(check_chunks(oc.c), 0);
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(ChunkTest, BestFitTakesSmallestAndFirstOfEqual) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(20));
  lay_out(oc.c, {{-1, 6}, {1, 2}, {-1, 4}, {2, 2}, {-1, 4}, {3, 2}});
  // The 6-unit block comes first and would be large enough, but the two 4-unit blocks fit exactly
  // and the earlier of them wins.
  alloc_chunk_units(oc.c, 9, 20);  // 4 units
  EXPECT_EQ(chunk_map(oc.c), "-1:6: 1:2: 9:4: 2:2: -1:4: 3:2:E");
}

TEST_F(ChunkTest, AllocatingAnExistingIdFreesTheOldOne) {
  OwnedChunk oc("Pool", 1000);
  std::uint8_t* a = alloc_chunk_units(oc.c, 4, 10);
  std::memcpy(a, "old", 4);
  // The second request replaces the first, so the pointer a is dead after this line. 40 bytes take
  // 5 units, and chunk_data_size reports the room in them, 5 * 14 - 28 = 42, not the size asked
  // for.
  alloc_chunk_units(oc.c, 4, 40);
  int count = 0;
  for (std::uint8_t* h = first_sub_chunk(oc.c); h; h = next_sub_chunk(oc.c, h)) count += sc_id(h) == 4;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(chunk_data_size(oc.c, 4), 42);
}

// The nine cases of freeing, each followed by the consistency check.
TEST_F(ChunkTest, FreeMergeCases) {
  // P and N are the neighbours before and after sub-chunk 5. Each layout adds up to 10 units, and
  // merging must not lose any: with P used and N free, 3 + 4 become one block of 7.
  struct Case {
    const char* name;
    std::vector<pooltest::Layout> before;
    const char* after;
  } cases[] = {
      {"no P, no N", {{5, 10}}, "-1:10:E"},
      {"P free, no N", {{-1, 4}, {5, 6}}, "-1:10:E"},
      {"P used, no N", {{1, 4}, {5, 6}}, "1:4: -1:6:E"},
      {"no P, N free", {{5, 4}, {-1, 6}}, "-1:10:E"},
      {"no P, N used", {{5, 4}, {1, 6}}, "-1:4: 1:6:E"},
      {"both used", {{1, 3}, {5, 3}, {2, 4}}, "1:3: -1:3: 2:4:E"},
      {"P free, N used", {{-1, 3}, {5, 3}, {2, 4}}, "-1:6: 2:4:E"},
      {"P used, N free", {{1, 3}, {5, 3}, {-1, 4}}, "1:3: -1:7:E"},
      {"both free", {{-1, 3}, {5, 3}, {-1, 4}}, "-1:10:E"},
  };
  for (const Case& c : cases) {
    OwnedChunk oc("Pool", chunk_bytes_for_units(10));
    lay_out(oc.c, c.before);
    free_chunk(oc.c, 5);
    EXPECT_EQ(chunk_map(oc.c), c.after) << c.name;
    check_chunks(oc.c);
  }
  EXPECT_TRUE(log_lines().empty());  // every map added up
}

TEST_F(ChunkTest, FreeOfLockedAndAbsentIds) {
  OwnedChunk oc("Pool", 1000);
  alloc_chunk_units(oc.c, 1, 10);
  lock_chunk(oc.c, 1);
  // A lock does not hold off free_chunk. The cache entry has to go with the sub-chunk, or a later
  // lock of id 1 could be answered with the old address.
  free_chunk(oc.c, 1);
  EXPECT_EQ(chunk_map(oc.c), "-1:58:E");
  EXPECT_EQ(lock_cache_find(oc.c, 1), nullptr);
  free_chunk(oc.c, 99);
  free_chunk(oc.c, -1);  // a free block is not "freed" again
  EXPECT_EQ(chunk_map(oc.c), "-1:58:E");
}

TEST_F(ChunkTest, LockCountsAndUnlock) {
  OwnedChunk oc("Pool", 1000);
  std::uint8_t* p = alloc_chunk_units(oc.c, 1, 10);
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 0);
  // Locks nest: each call adds one to the count, and the cache entry goes when the last lock is
  // undone. Both calls return the data address, and null means that the id is not in the chunk.
  EXPECT_EQ(lock_chunk(oc.c, 1), p);
  EXPECT_EQ(lock_chunk(oc.c, 1), p);
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 2);
  EXPECT_EQ(unlock_chunk(oc.c, 1), p);
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 1);
  unlock_chunk(oc.c, 1);
  EXPECT_EQ(chunk_lock_count(oc.c, 1), 0);
  EXPECT_EQ(lock_cache_find(oc.c, 1), nullptr);
  EXPECT_EQ(unlock_chunk(oc.c, 1), p);  // not locked: nothing changes
  EXPECT_EQ(unlock_chunk(oc.c, 2), nullptr);
  EXPECT_EQ(lock_chunk(oc.c, 2), nullptr);
  EXPECT_EQ(fetch_chunk(oc.c, 2), nullptr);
  EXPECT_EQ(chunk_data_size(oc.c, 2), 0);
}

TEST_F(ChunkTest, StampsMoveWithUse) {
  OwnedChunk oc("Pool", 1000);
  alloc_chunk_units(oc.c, 1, 10);  // stamp 0
  alloc_chunk_units(oc.c, 2, 10);  // stamp 1
  fetch_chunk(oc.c, 1);            // stamp 2
  // Looking a sub-chunk up with find_sub_chunk does not count as use, while fetch_chunk and
  // chunk_data_size each take a new stamp.
  std::uint8_t* h1 = find_sub_chunk(oc.c, 1);
  EXPECT_EQ(sc_stamp(h1), 2u);
  chunk_data_size(oc.c, 1);
  EXPECT_EQ(sc_stamp(h1), 3u);
  // This pair leaves the counter at 4 but lifts sub-chunk 2 from stamp 1 to 3, the newest stamp
  // given out, so it now ties with sub-chunk 1.
  lock_chunk(oc.c, 2);
  unlock_chunk(oc.c, 2);
  EXPECT_EQ(sc_stamp(find_sub_chunk(oc.c, 2)), 3u);
  EXPECT_EQ(pool_state().use_counter, 4u);
}

TEST_F(ChunkTest, EleventhLockPushesOldestEntryOut) {
  OwnedChunk oc("Pool", 2000);
  for (int id = 0; id < 11; ++id) alloc_chunk_units(oc.c, id, 4);
  for (int id = 0; id < 11; ++id) lock_chunk(oc.c, id);
  // Entries 0 to 8 moved one place towards the end and the last entry
  // (id 9) dropped out; the eleventh went into entry 0.
  EXPECT_EQ(lock_cache_find(oc.c, 9), nullptr);
  for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}) EXPECT_NE(lock_cache_find(oc.c, id), nullptr) << id;
  // The count is kept with the sub-chunk and not in the cache, so a lost entry costs a walk
  // through the chunk but never the lock.
  EXPECT_EQ(chunk_lock_count(oc.c, 9), 1);  // still locked
  EXPECT_NE(lock_chunk(oc.c, 9), nullptr);  // found by walking, entered again
  EXPECT_EQ(chunk_lock_count(oc.c, 9), 2);
  EXPECT_EQ(lock_cache_find(oc.c, 8), nullptr);  // pushed out by it
}

TEST_F(ChunkTest, MemberImportFullLockCacheTakesNothing) {
  set_profile(Profile::MemberImport);
  OwnedChunk oc("Pool", 2000);
  for (int id = 0; id < 11; ++id) alloc_chunk_units(oc.c, id, 4);
  // Under this profile a full cache stays as it is. The eleventh lock is counted like the others
  // and merely gets no entry.
  for (int id = 0; id < 11; ++id) lock_chunk(oc.c, id);
  for (int id = 0; id < 10; ++id) EXPECT_NE(lock_cache_find(oc.c, id), nullptr) << id;
  EXPECT_EQ(lock_cache_find(oc.c, 10), nullptr);
  EXPECT_EQ(chunk_lock_count(oc.c, 10), 1);
}

TEST_F(ChunkTest, LockCacheMismatchMessageByProfile) {
  for (Profile p : {Profile::Deltas, Profile::MemberImport}) {
    debug.clear();
    set_profile(p);
    OwnedChunk oc("Pool", 1000);
    std::uint8_t* a = alloc_chunk_units(oc.c, 1, 4);
    std::uint8_t* b = alloc_chunk_units(oc.c, 2, 4);
    lock_cache_enter(oc.c, 1, a);
    // Entering the same address again is silent. A different address replaces the stored one under
    // both profiles, and just the debug message depends on the profile.
    lock_cache_enter(oc.c, 1, a);
    EXPECT_TRUE(debug.empty());
    lock_cache_enter(oc.c, 1, b);
    EXPECT_EQ(lock_cache_find(oc.c, 1), b);
    if (p == Profile::Deltas)
      EXPECT_EQ(debug, (std::vector<std::string>{"Lock of Previously Locked chunk Address MIS-MATCH"}));
    else
      EXPECT_TRUE(debug.empty());
  }
}

TEST_F(ChunkTest, DumpLockCachePrintsOffsets) {
  OwnedChunk oc("Pool", 1000);
  alloc_chunk_units(oc.c, 7, 4);
  lock_chunk(oc.c, 7);
  dump_lock_cache(oc.c);
  // 0x98 is 152: the 138 header bytes of the chunk and the 14 of the first sub-chunk's header. The
  // printed value is therefore an offset from the start of the chunk, which makes it the same on
  // every run.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"ID:         7 PTR: 00000098"}));
}

TEST_F(ChunkTest, CheckChunksResults) {
  OwnedChunk full("Pool", chunk_bytes_for_units(6));
  lay_out(full.c, {{1, 3}, {2, 3}});
  // The result is the data room of the free block, units * 14 - 28, or 0 when nothing is free. One
  // free unit gives 14 - 28 = -14, so a negative result is not an error code.
  EXPECT_EQ(check_chunks(full.c), 0);
  OwnedChunk one("Pool", chunk_bytes_for_units(6));
  lay_out(one.c, {{1, 3}, {-1, 1}, {2, 2}});
  EXPECT_EQ(check_chunks(one.c), -14);
  // The used units are 3 + 2; the free unit between them does not count.
  EXPECT_EQ(chunk_max_used(one.c), 5);
}

TEST_F(ChunkTest, CheckChunksRepairsSignature) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(6));
  lay_out(oc.c, {{1, 3}, {-1, 3}});
  std::uint8_t* h = first_sub_chunk(oc.c);
  // The signature fills the last unit of a sub-chunk, here the third, which starts at 2 * 14. One
  // changed byte is enough to have it reported and written anew.
  h[2 * 14 + 3] = 'X';
  check_chunks(oc.c);
  EXPECT_EQ(std::memcmp(h + 2 * 14, layout::kSignature, 14), 0);
  auto lines = log_lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "check_chunks(Pool,00000098): corrupt signature '*            1 *'");
  EXPECT_EQ(lines[1].substr(0, 5), "0000 ");
  EXPECT_EQ(lines[3].substr(0, 5), "0020 ");  // 42 bytes: three hex-dump lines
  EXPECT_EQ(lines[4], "dump_chunks(Pool):");
}

TEST_F(ChunkTest, CheckChunksReportsUnitTotalByProfile) {
  for (Profile p : {Profile::Deltas, Profile::MemberImport}) {
    clear_log();
    set_profile(p);
    OwnedChunk oc("Pool", chunk_bytes_for_units(6));
    lay_out(oc.c, {{1, 3}, {-1, 2}});  // one unit short of the total
    check_chunks(oc.c);
    EXPECT_EQ(log_lines()[0],
              p == Profile::Deltas ? "check_chunks(Pool): 5 found, 6 total" : "CC(Pool): 5 6");
  }
}

TEST_F(ChunkTest, CheckChunksWithoutChunk) {
  // A full chunk gives 0 as well, so only the log line and the error tell a null chunk apart from
  // it.
  EXPECT_EQ(check_chunks(nullptr), 0);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"check_chunks(NULL)"}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 0);
  EXPECT_EQ(errors[0].flag, 2);
}

TEST_F(ChunkTest, AllocationFailureIsReportedUnlessQuiet) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(6));
  // 20 bytes take 4 of the 6 units and leave 2, while the 40 bytes asked for below need 5. With
  // sub-chunk 1 locked, no number of attempts can find them.
  alloc_chunk_units(oc.c, 1, 20);
  lock_chunk(oc.c, 1);  // nothing can be swapped
  library_settings().quiet_alloc = 1;
  EXPECT_EQ(alloc_chunk_units(oc.c, 2, 40), nullptr);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(log_lines().empty());
  library_settings().quiet_alloc = 0;
  EXPECT_EQ(alloc_chunk_units(oc.c, 2, 40), nullptr);
  EXPECT_EQ(errors_with_code(166), 99);  // every attempt after the compaction
  EXPECT_EQ(errors[0].routine, "alloc_chunk_units");
  // The values are the chunk's name, the bytes asked for and the units they need.
  EXPECT_EQ(errors[0].values, "Pool 40 5");
}

TEST_F(ChunkTest, ErrorHookThatFreesMemoryLetsALaterAttemptSucceed) {
  OwnedChunk oc("Pool", chunk_bytes_for_units(6));
  alloc_chunk_units(oc.c, 1, 20);
  lock_chunk(oc.c, 1);
  Chunk* c = oc.c;
  HostHooks hooks;
  int calls = 0;
  hooks.ProcessError = [&](int, const char*, int, const std::string&) {
    // The hook changes the chunk in the middle of alloc_chunk_units, so the allocator must search
    // afresh after each report. The third call frees 4 units, which join the 2 free ones; the
    // request for 5 then takes all 6, as one spare unit is not split off.
    if (++calls == 3) free_chunk(c, 1);
  };
  set_host_hooks(hooks);
  EXPECT_NE(alloc_chunk_units(oc.c, 2, 40), nullptr);
  EXPECT_EQ(calls, 3);
}

TEST_F(ChunkTest, RequestTooLargeForUnitCountsIsRefused) {
  OwnedChunk oc("Pool", 1000);
  // chunk_units gives 0 for this size, so the request ends after one report instead of going
  // through the long row of attempts.
  EXPECT_EQ(alloc_chunk_units(oc.c, 1, 0xFFFFFFF0u), nullptr);
  EXPECT_EQ(errors_with_code(166), 1);
  EXPECT_EQ(chunk_map(oc.c), "-1:58:E");
}

namespace hooklog {
// The hooks are plain function pointers and cannot capture a test's locals. The log therefore sits
// at namespace scope, and a test has to clear it before use.
std::vector<std::string> calls;
void on_alloc(Chunk*, std::int32_t id, std::uint8_t*) { calls.push_back("alloc " + std::to_string(id)); }
void on_free(Chunk*, std::int32_t id, std::uint8_t*) { calls.push_back("free " + std::to_string(id)); }
}  // namespace hooklog

TEST_F(ChunkTest, HooksAreCalledButNeverForSystemIds) {
  hooklog::calls.clear();
  OwnedChunk oc("Pool", 1000);
  set_chunk_hook(oc.c, HookSlot::OnAllocate, hooklog::on_alloc);
  set_chunk_hook(oc.c, HookSlot::OnFree, hooklog::on_free);
  EXPECT_EQ(chunk_hook(oc.c, HookSlot::OnAllocate), hooklog::on_alloc);
  alloc_chunk_units(oc.c, 5, 10);
  // A negative id alone does not silence the hooks: -7 is allocated and freed without a call, but
  // -20 is announced.
  alloc_chunk_units(oc.c, -7, 10);
  alloc_chunk_units(oc.c, -20, 10);
  free_chunk(oc.c, -7);
  free_chunk(oc.c, 5);
  EXPECT_EQ(hooklog::calls, (std::vector<std::string>{"alloc 5", "alloc -20", "free 5"}));
}

TEST_F(ChunkTest, NestedChunksAreFormattedOnlyWhenLargeEnough) {
  OwnedChunk oc("SchemaCache", 2000);
  nested_chunk_hooks(oc.c);
  EXPECT_TRUE(chunk_is_nested_parent(oc.c));
  // A chunk needs at least 180 bytes. 15 units hold 182 and are formatted; 14 units hold 168 and
  // stay plain data.
  std::uint8_t* big = alloc_chunk_units(oc.c, 102, 15 * 14 - 28);    // 15 units
  std::uint8_t* small = alloc_chunk_units(oc.c, 103, 14 * 14 - 28);  // 14 units
  std::memset(small, 'q', 14 * 14 - 28);
  ASSERT_NE(big, nullptr);
  Chunk* nested = as_chunk(big);
  EXPECT_EQ(chunk_name(nested), "SchemaCache:102");
  EXPECT_EQ(chunk_total_units(nested), 0);  // 182 bytes: (182 - 138) / 14 - 3
  EXPECT_EQ(small[0], 'q');                 // left unformatted, data untouched
  free_chunk(oc.c, 103);
  free_chunk(oc.c, 102);
  // Only the formatted one is traced.
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{
                "free_chunk(SchemaCache): sub-chunk: SchemaCache:102 total: 0 max: 0 outs: 0 ins: 0"}));
}

TEST_F(ChunkTest, NestedFreeTraceByProfile) {
  set_profile(Profile::MemberImport);
  OwnedChunk oc("SchemaCache", 4000);
  nested_chunk_hooks(oc.c);
  alloc_chunk_units(oc.c, 5, 1000);
  free_chunk(oc.c, 5);
  // 1000 bytes take 74 units, which hold 1,008 bytes. Less the 138 of the nested header that is 62
  // whole units, and 3 taken off gives the 59 in the trace.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"FC(SchemaCache): sub: SchemaCache:5 59 0 0 0"}));
}

TEST_F(ChunkTest, NestedNameIsCutTo19Characters) {
  OwnedChunk oc("ABCDEFGHIJKLMNOP", 4000);
  nested_chunk_hooks(oc.c);
  std::uint8_t* p = alloc_chunk_units(oc.c, 123456, 500);
  // 16 letters and the colon leave room for two digits, so ids such as 123456 and 129999 would get
  // the same nested name.
  EXPECT_EQ(chunk_name(as_chunk(p)), "ABCDEFGHIJKLMNOP:12");
}

TEST_F(ChunkTest, TraceListedByZul) {
  EXPECT_EQ(trace_listed("SchemaCache:102"), 0);  // ZUL unset
  dos::set_env("ZUL", "cache;schemacache:1");
  // Entries are parted by semicolons and compared with the start of a name, ignoring case.
  // schemacache:1 therefore covers SchemaCache:102, while cache does not cover Flat_Cache, where
  // it stands at the end.
  EXPECT_EQ(trace_listed("SchemaCache:102"), 1);
  EXPECT_EQ(trace_listed("Cache"), 1);
  EXPECT_EQ(trace_listed("Flat_Cache"), 0);
  set_profile(Profile::MemberImport);
  EXPECT_EQ(trace_listed("SchemaCache:102"), 0);  // no trace filter there
  set_profile(Profile::Deltas);
  dos::set_env("ZUL", ";");
  // The pool state goes back to its defaults before the second list is looked up. The step from no
  // list to the first one needed no such reset.
  pool_state() = PoolState{};
  EXPECT_EQ(trace_listed("anything"), 1);  // an empty entry matches every name
  dos::set_env("ZUL", "");
}

}  // namespace
