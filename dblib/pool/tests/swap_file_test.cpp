/*
 * Tests how sub-chunks leave a full pool for the swap file and come back. The first tests work on
 * the file itself: sizes in units, the bitmap of taken units, the directory of entries, and the
 * file's creation and removal. The SwapRoundTrip tests fill a 42-unit pool until something is
 * swapped out, then fetch or lock it back. Meanwhile a stub stands in the pool and an entry leads
 * to the data; both give way when the data returns. Profile, settings and seams are shared program
 * state, set before the calls that depend on them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_hooks.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/pool/swap_file.h"
#include "testsupport/pool_test_support.h"

namespace {

using namespace dblib;
using pooltest::chunk_bytes_for_units;
using pooltest::chunk_map;
using pooltest::OwnedChunk;
using pooltest::PoolTest;

using SwapFileTest = PoolTest;

TEST_F(SwapFileTest, PieceSizesInUnits) {
  ASSERT_EQ(open_swap_file(), 1);
  // A piece takes size / 32 + 1 units, so an exact multiple gets one extra: 98 gives 3 + 1 = 4,
  // and 224 gives 7 + 1 = 8.
  EXPECT_EQ(swap_units(98), 4u);
  EXPECT_EQ(swap_units(84), 3u);
  EXPECT_EQ(swap_units(224), 8u);
  EXPECT_EQ(swap_units(31), 1u);
  EXPECT_EQ(swap_units(32), 2u);
  OwnedChunk oc("Pool", 1000);
  std::uint8_t data[224] = {};
  ASSERT_TRUE(write_disk_chunk(oc.c, 1, data, 98));
  ASSERT_TRUE(write_disk_chunk(oc.c, 2, data, 224));
  EXPECT_EQ(swap_entry(1).file_offset, 4 * 32);
  // The two pieces take 4 and 8 units, that is units 0 to 11 without a gap.
  for (std::uint32_t u = 0; u < 12; ++u) EXPECT_TRUE(swap_unit_taken(u)) << u;
  EXPECT_FALSE(swap_unit_taken(12));
}

TEST_F(SwapFileTest, MemberImportGeometry) {
  set_profile(Profile::MemberImport);
  ASSERT_EQ(open_swap_file(), 1);
  SwapGeometry g = swap_geometry();
  EXPECT_EQ(g.unit_bytes * g.bitmap_bytes * 8, 1048576u);
  EXPECT_EQ(g.max_entries, 128u);
  // Units are 256 bytes under this profile, with the same rule of one extra unit for an exact
  // multiple.
  EXPECT_EQ(swap_units(255), 1u);
  EXPECT_EQ(swap_units(256), 2u);
  OwnedChunk oc("Pool", 1000);
  std::uint8_t data[16] = {};
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(write_disk_chunk(oc.c, i, data, 16));
  // The directory is what runs out here: 128 one-unit pieces use a small part of the file's 4096
  // units.
  EXPECT_FALSE(write_disk_chunk(oc.c, 500, data, 16));
  EXPECT_EQ(errors_with_code(0), 1);
}

TEST_F(SwapFileTest, RewriteKeepsOneEntryAndFreedSpaceIsReused) {
  ASSERT_EQ(open_swap_file(), 1);
  OwnedChunk oc("Pool", 1000);
  std::uint8_t data[100] = {};
  write_disk_chunk(oc.c, 1, data, 40);
  write_disk_chunk(oc.c, 1, data, 40);
  EXPECT_EQ(swap_entry_count(), 1);
  // The old copy's units are released before space is sought for the new one; otherwise the
  // rewrite would land at 64.
  EXPECT_EQ(swap_entry(0).file_offset, 0);  // the first copy's space came free
  write_disk_chunk(oc.c, 2, data, 40);
  write_disk_chunk(oc.c, 3, data, 40);
  EXPECT_EQ(swap_entry(2).file_offset, 128);
  EXPECT_EQ(release_swap_entry(oc.c, 2), 2);  // the middle one
  EXPECT_EQ(release_swap_entry(oc.c, 2), -1);
  // 40 and 50 bytes both take 2 units, or 64 bytes, so the new piece fits exactly into the gap at
  // 64 between the entries of 1 and 3.
  write_disk_chunk(oc.c, 4, data, 50);
  EXPECT_EQ(swap_entry(find_swap_entry(oc.c, 4)).file_offset, 64);
}

// Two chunks may use the same id, so an entry has to match on the chunk's serial as well, or one
// chunk would read back the other's data.
TEST_F(SwapFileTest, EntriesAreKeyedBySerialAndId) {
  ASSERT_EQ(open_swap_file(), 1);
  OwnedChunk a("A", 1000), b("B", 1000);
  std::uint8_t data[8] = {};
  write_disk_chunk(a.c, 1, data, 8);
  write_disk_chunk(b.c, 1, data, 8);
  EXPECT_EQ(find_swap_entry(a.c, 1), 0);
  EXPECT_EQ(find_swap_entry(b.c, 1), 1);
  EXPECT_EQ(swap_entry(1).chunk_serial, chunk_serial(b.c));
}

TEST_F(SwapFileTest, NoRoomIsReportedAndNothingOutsideTheBitmapIsTouched) {
  ASSERT_EQ(open_swap_file(), 1);
  OwnedChunk oc("Pool", 1000);
  // 1048576 bytes need 32769 units by the size / 32 + 1 rule, one more than the bitmap has;
  // 1048575 bytes need exactly all 32768.
  EXPECT_EQ(find_swap_space(1048576), -1);
  EXPECT_EQ(errors_with_code(0), 1);
  EXPECT_EQ(find_swap_space(1048575), 0);
  mark_swap_space(1048576 - 32, 1000, true);  // runs past the end: clipped
  EXPECT_TRUE(swap_unit_taken(32767));
  // 1048544 bytes also need all 32768 units, and with the last one now taken there is no such run.
  EXPECT_EQ(find_swap_space(1048575 - 31), -1);
}

TEST_F(SwapFileTest, FileIsPrivateNewAndRemovedAtClose) {
  std::string name = library_settings().swap_file_name;
  scratch.write("chunks.tmp", "stale data");
  ASSERT_EQ(open_swap_file(), 1);
  namespace fs = std::filesystem;
  fs::perms p = fs::status(name).permissions();
  EXPECT_EQ(p & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  // Size 0 shows that the leftover content was dropped and not kept under the new swap data.
  EXPECT_EQ(fs::file_size(name), 0u);
  close_swap_file();
  EXPECT_FALSE(scratch.exists("chunks.tmp"));
}

TEST_F(SwapFileTest, FileIsRemovedWhenTheProgramEnds) {
  // The statement runs in a child process, which exits with the swap file still open. std::exit
  // does run exit handlers and static destructors, so the removal has to hang on one of those; the
  // parent then looks for the file.
  EXPECT_EXIT(
      {
        open_swap_file();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(scratch.exists("chunks.tmp"));
}

TEST_F(SwapFileTest, SymbolicLinkIsNotFollowed) {
  scratch.write("target.txt", "precious");
  std::filesystem::create_symlink(scratch.file("target.txt"), scratch.file("chunks.tmp"));
  ASSERT_EQ(open_swap_file(), 1);
  // Emptying or writing the file through the link would have destroyed the target's text.
  EXPECT_EQ(scratch.read("target.txt"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(scratch.file("chunks.tmp")));
}

TEST_F(SwapFileTest, UnopenableFileGivesZeroAndIsTriedAgain) {
  library_settings().swap_file_name = scratch.file("missing-dir/chunks.tmp");
  EXPECT_EQ(open_swap_file(), 0);
  // A failed open is not remembered as final, and the name is read anew at each attempt, so the
  // corrected setting is enough for the next one to succeed.
  EXPECT_EQ(open_swap_file(), 0);
  library_settings().swap_file_name = scratch.file("chunks.tmp");
  EXPECT_EQ(open_swap_file(), 1);
}

// A pool under memory pressure: 42 units, sub-chunks of 10 units each; four
// fill it, a fifth needs a swap-out. Stamps start high enough that the
// victim score does not wrap.
class SwapRoundTrip : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    pool = std::make_unique<OwnedChunk>("Pool", chunk_bytes_for_units(42));
    pool_state().use_counter = 1000;
  }
  // 8 * 14 bytes of data plus 2 units of overhead make the 10 units. Returns null when the pool
  // finds no room, and then fills nothing.
  std::uint8_t* put(std::int32_t id, char fill) {
    std::uint8_t* p = alloc_chunk_units(pool->c, id, 8 * 14);
    if (p) std::memset(p, fill, 8 * 14);
    return p;
  }
  // Compares all 112 bytes of a sub-chunk made by put. The pointer must not be null, so tests
  // check it first where the read-back itself is in question.
  bool holds(std::uint8_t* p, char fill) {
    for (int i = 0; i < 8 * 14; ++i)
      if (p[i] != static_cast<std::uint8_t>(fill)) return false;
    return true;
  }
  bool logged(const char* part) {
    for (const std::string& l : log_lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::unique_ptr<OwnedChunk> pool;
};

TEST_F(SwapRoundTrip, DataAndIdSurviveSwapOutAndReadBack) {
  for (int i = 0; i < 4; ++i) ASSERT_NE(put(i, static_cast<char>('a' + i)), nullptr);
  ASSERT_NE(put(4, 'e'), nullptr);  // forces the oldest out
  // Each item is id, units and flags. Four times 10 units leave 2 free; swapping 0 out turns its
  // 10 units into a 2-unit stub, and the 8 gained plus the 2 free make just the 10 that sub-chunk
  // 4 needs.
  EXPECT_EQ(chunk_map(pool->c), "1:10: 2:10: 3:10: 0:2:S 4:10:E");
  EXPECT_EQ(chunk_swap_outs(pool->c), 1);
  std::uint8_t* stub = find_sub_chunk(pool->c, 0);
  ASSERT_NE(stub, nullptr);
  EXPECT_TRUE(sc_flags(stub) & layout::kScSwapped);
  EXPECT_EQ(chunk_data_size(pool->c, 0), 8 * 14);  // from the stub's former size
  EXPECT_EQ(swap_entry_count(), 1);
  std::uint8_t* back = fetch_chunk(pool->c, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(holds(back, 'a'));
  EXPECT_EQ(chunk_swap_ins(pool->c), 1);
  EXPECT_EQ(id_of_data(back), 0);
  // A fetch brings the data in without locking it, so the pointer holds only until something moves
  // or swaps the sub-chunk.
  EXPECT_EQ(chunk_lock_count(pool->c, 0), 0);
  EXPECT_GE(swap_entry_count(), 1);  // others went out to make room
  // The entry goes once the data is back, so the swap file holds no second, ageing copy.
  EXPECT_EQ(find_swap_entry(pool->c, 0), -1);
  check_chunks(pool->c);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SwapRoundTrip, LockReadBackLocksAndEntersCache) {
  for (int i = 0; i < 5; ++i) put(i, static_cast<char>('a' + i));
  std::uint8_t* p = lock_chunk(pool->c, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(holds(p, 'a'));
  EXPECT_EQ(chunk_lock_count(pool->c, 0), 1);
  EXPECT_EQ(lock_cache_find(pool->c, 0), p);
  // lock_chunk first writes every other swappable sub-chunk out.
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(sc_flags(find_sub_chunk(pool->c, i)) & layout::kScSwapped) << i;
  // Sub-chunk 0 stays locked on 10 of the 42 units, so the other four cannot all be resident at
  // once: reading the later ones back sends earlier ones out again, and each must still be whole.
  for (int i = 1; i < 5; ++i) {
    std::uint8_t* q = fetch_chunk(pool->c, i);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(holds(q, static_cast<char>('a' + i)));
  }
  unlock_chunk(pool->c, 0);
}

TEST_F(SwapRoundTrip, ReallocatingASwappedIdReleasesItsEntry) {
  for (int i = 0; i < 5; ++i) put(i, 'x');
  ASSERT_NE(find_swap_entry(pool->c, 0), -1);
  // The id is allocated anew while its old data lies in the swap file. If that entry stayed, a
  // later read-back could bring the old 'x' bytes in place of the new ones.
  put(0, 'y');
  EXPECT_EQ(find_swap_entry(pool->c, 0), -1);
  free_chunk(pool->c, 1);
  free_chunk(pool->c, 0);
  for (int i = 0; i < swap_entry_count(); ++i) EXPECT_NE(swap_entry(i).id, 0);
}

TEST_F(SwapRoundTrip, FreeingAStubReleasesItsEntry) {
  for (int i = 0; i < 5; ++i) put(i, 'x');
  int before = swap_entry_count();
  free_chunk(pool->c, 0);
  EXPECT_EQ(swap_entry_count(), before - 1);
}

TEST_F(SwapRoundTrip, FailedSwapWriteKeepsTheData) {
  for (int i = 0; i < 4; ++i) put(i, static_cast<char>('a' + i));
  // The failure is switched on only after the four puts; these fit without swapping, so the fifth
  // is the first to need a write.
  set_swap_write_failure(true);
  library_settings().quiet_alloc = 1;
  EXPECT_EQ(put(4, 'e'), nullptr);
  for (int i = 0; i < 4; ++i) {
    std::uint8_t* h = find_sub_chunk(pool->c, i);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(sc_flags(h) & layout::kScSwapped);
    // The data is read straight from the pool, not through fetch_chunk, which could hide a
    // swap-out by reading it back.
    EXPECT_TRUE(holds(sc_data(h), static_cast<char>('a' + i)));
  }
  EXPECT_EQ(chunk_swap_outs(pool->c), 0);
  EXPECT_EQ(swap_entry_count(), 0);
  set_swap_write_failure(false);
  // The same request succeeds once writes work again, so a failed one leaves no lasting mark on
  // the pool.
  EXPECT_NE(put(4, 'e'), nullptr);
}

TEST_F(SwapRoundTrip, UnopenableSwapFileKeepsTheDataAndReports) {
  for (int i = 0; i < 4; ++i) put(i, 'k');
  // The four puts needed no swap-out, so the file is not open yet and the bad name still takes
  // effect.
  library_settings().swap_file_name = scratch.file("no-such-dir/x.tmp");
  EXPECT_EQ(put(4, 'e'), nullptr);
  EXPECT_EQ(errors_with_code(166), 1);  // once, not in every attempt
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(holds(fetch_chunk(pool->c, i), 'k'));
}

namespace undo {
// The hooks carry no state of their own and count here; the test resets both counters before it
// starts.
int outs = 0, ins = 0;
void on_out(Chunk*, std::int32_t, std::uint8_t*) { ++outs; }
void on_in(Chunk*, std::int32_t, std::uint8_t*) { ++ins; }
}  // namespace undo

TEST_F(SwapRoundTrip, FailedSwapOutUndoesOnSwapOut) {
  undo::outs = undo::ins = 0;
  set_chunk_hook(pool->c, HookSlot::OnSwapOut, undo::on_out);
  set_chunk_hook(pool->c, HookSlot::OnSwapIn, undo::on_in);
  for (int i = 0; i < 4; ++i) put(i, 'k');
  set_swap_write_failure(true);
  library_settings().quiet_alloc = 1;
  put(4, 'e');
  // OnSwapOut has already run when the write fails, so OnSwapIn has to run to put the data back in
  // working order. Both count 1, not 4: one failed write does not set off the hooks of the other
  // three.
  EXPECT_EQ(undo::outs, 1);
  EXPECT_EQ(undo::ins, 1);
}

TEST_F(SwapRoundTrip, ReadBackIsNotAFree) {
  static int frees;
  frees = 0;
  set_chunk_hook(pool->c, HookSlot::OnFree, [](Chunk*, std::int32_t, std::uint8_t*) { ++frees; });
  for (int i = 0; i < 5; ++i) put(i, 'f');
  ASSERT_NE(fetch_chunk(pool->c, 0), nullptr);
  // A hook that releases what the data refers to would do so too early if the internal moves of a
  // read-back counted as a free.
  EXPECT_EQ(frees, 0);
}

TEST_F(SwapRoundTrip, WithAFlatCacheTheFirstMissSwapsEverythingOut) {
  OwnedChunk flat("Flat_Cache", 1000);
  pool_seams().flat_cache = flat.c;
  for (int i = 0; i < 5; ++i) put(i, 'c');
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(sc_flags(find_sub_chunk(pool->c, i)) & layout::kScSwapped) << i;
  // Without a flat cache the same five puts send out one sub-chunk; with it all four residents go
  // at the first miss.
  EXPECT_EQ(chunk_swap_outs(pool->c), 4);
}

TEST_F(SwapRoundTrip, NestedChunkWorksAfterSwapOutAndReadBackElsewhere) {
  OwnedChunk parent("SchemaCache", chunk_bytes_for_units(60));
  nested_chunk_hooks(parent.c);
  // The nested chunk takes 22 units and the three fillers 12 each, 58 of 60. The 17 units of
  // sub-chunk 300 then force a swap-out.
  auto* inner = as_chunk(alloc_chunk_units(parent.c, 102, 20 * 14));
  ASSERT_NE(inner, nullptr);
  std::uint8_t* rec = alloc_chunk_units(inner, 7, 30);
  // 13 bytes are the 12 letters and the terminator, which the string comparison after the
  // read-back needs.
  std::memcpy(rec, "class record", 13);
  // Fill the parent so that the nested chunk is swapped out, then bring it
  // back at another address.
  for (int i = 0; i < 3; ++i) alloc_chunk_units(parent.c, 200 + i, 10 * 14);
  alloc_chunk_units(parent.c, 300, 15 * 14);
  ASSERT_TRUE(sc_flags(find_sub_chunk(parent.c, 102)) & layout::kScSwapped);
  free_chunk(parent.c, 200);
  auto* back = as_chunk(lock_chunk(parent.c, 102));
  ASSERT_NE(back, nullptr);
  // `inner` and `rec` are stale from here on. The new address proves that the nested chunk was
  // made usable again where it landed, not merely found in its old place.
  EXPECT_NE(back, inner);
  EXPECT_EQ(chunk_name(back), "SchemaCache:102");
  std::uint8_t* again = fetch_chunk(back, 7);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(again), "class record");
  clear_log();
  check_chunks(back);
  EXPECT_TRUE(log_lines().empty());
  unlock_chunk(parent.c, 102);
}

TEST_F(SwapRoundTrip, MissingEntryKeepsTheStub) {
  for (int i = 0; i < 5; ++i) put(i, 'm');
  release_swap_entry(pool->c, 0);  // the directory lost it
  EXPECT_EQ(fetch_chunk(pool->c, 0), nullptr);
  auto lines = log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, 22), "find_disk_chunk(Pool,0");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 12), "): NOT FOUND");
  EXPECT_EQ(lines[1], "dump_chunks(Pool):");
  EXPECT_EQ(errors_with_code(0), 1);
  std::uint8_t* stub = find_sub_chunk(pool->c, 0);
  ASSERT_NE(stub, nullptr);
  EXPECT_TRUE(sc_flags(stub) & layout::kScSwapped);
  // No read buffer may stay behind after the failure, or it would go on taking room in the pool.
  EXPECT_EQ(find_sub_chunk(pool->c, kFetchReadId), nullptr);
}

TEST_F(SwapRoundTrip, ReadBackWithoutBufferKeepsStubAndEntry) {
  for (int i = 0; i < 5; ++i) put(i, 'n');
  // Lock everything resident, so no buffer can be made for a read-back.
  for (int i = 1; i < 5; ++i) lock_chunk(pool->c, i);
  library_settings().quiet_alloc = 1;
  // Four locked sub-chunks of 10 units and the 2-unit stub fill all 42 units. The stub and the
  // entry have to survive this, because the data is in the swap file alone and the fetch after the
  // unlocks depends on both.
  EXPECT_EQ(fetch_chunk(pool->c, 0), nullptr);
  EXPECT_NE(find_swap_entry(pool->c, 0), -1);
  EXPECT_NE(log_lines()[0].find("!px NOT SUPPORTED"), std::string::npos);
  for (int i = 1; i < 5; ++i) unlock_chunk(pool->c, i);
  std::uint8_t* p = fetch_chunk(pool->c, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(holds(p, 'n'));
}

TEST_F(SwapRoundTrip, ReadFailureKeepsStubAndEntry) {
  for (int i = 0; i < 5; ++i) put(i, 'r');
  free_chunk(pool->c, 4);  // room for the read-back without another swap-out
  // Cutting the file to nothing makes the read itself fail, while the directory still lists the
  // entry.
  std::filesystem::resize_file(library_settings().swap_file_name, 0);
  EXPECT_EQ(fetch_chunk(pool->c, 0), nullptr);
  EXPECT_NE(log_lines()[0].find("read failed"), std::string::npos);
  EXPECT_NE(find_swap_entry(pool->c, 0), -1);
  EXPECT_TRUE(sc_flags(find_sub_chunk(pool->c, 0)) & layout::kScSwapped);
}

TEST_F(SwapRoundTrip, EntryOfWrongSizeIsNotReadBack) {
  for (int i = 0; i < 5; ++i) put(i, 'w');
  release_swap_entry(pool->c, 0);
  std::uint8_t dummy[8] = {};
  ASSERT_TRUE(write_disk_chunk(pool->c, 0, dummy, 8));
  // The entry now describes 8 bytes, but the stub remembers 112. Reading it would leave most of
  // the sub-chunk without its data, so the fetch refuses.
  EXPECT_EQ(fetch_chunk(pool->c, 0), nullptr);
  EXPECT_NE(find_swap_entry(pool->c, 0), -1);
}

// The swap file taken whole: every unit but those of the entries already
// in it marked as taken.
void fill_swap_file() { mark_swap_space(0, 1048576 - 1, true); }

TEST_F(SwapRoundTrip, AFullSwapFileStillGivesSwappedDataBack) {
  for (bool lock : {false, true}) {
    SCOPED_TRACE(lock ? "lock_chunk" : "fetch_chunk");
    for (int i = 0; i < 5; ++i) ASSERT_NE(put(i, static_cast<char>('a' + i)), nullptr);
    ASSERT_TRUE(sc_flags(find_sub_chunk(pool->c, 0)) & layout::kScSwapped);
    // Sub-chunk 0's 112 bytes hold 4 swap units, exactly what another sub-chunk of the same size
    // needs. The read-back can succeed only if it gives up that space before the victim is
    // written.
    fill_swap_file();
    clear_log();
    // Making room needs a swap-out, which only the entry's own space can take.
    std::uint8_t* p = lock ? lock_chunk(pool->c, 0) : fetch_chunk(pool->c, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(holds(p, 'a'));
    EXPECT_EQ(find_swap_entry(pool->c, 0), -1);
    EXPECT_EQ(chunk_lock_count(pool->c, 0), lock ? 1 : 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(logged("dump_chunks"));
    // What went out in its place comes back as well once there is room.
    if (lock) unlock_chunk(pool->c, 0);
    free_chunk(pool->c, 0);
    for (int i = 1; i < 5; ++i) {
      std::uint8_t* q = fetch_chunk(pool->c, i);
      ASSERT_NE(q, nullptr) << i;
      EXPECT_TRUE(holds(q, static_cast<char>('a' + i))) << i;
    }
    for (int i = 0; i < 5; ++i) free_chunk(pool->c, i);
    EXPECT_EQ(swap_entry_count(), 0);
    // Closing drops the marks set by fill_swap_file; the second round needs a file with free space
    // for its own first swap-out.
    close_swap_file();
  }
}

TEST_F(SwapRoundTrip, AVictimTooLargeForTheSwapFileMakesWayForOneThatFits) {
  // [1: 20 units][2: 10][3: 10][stub of 0]: the best victim (1) needs twice
  // the swap space that 0's data frees; 2 fits.
  ASSERT_NE(put(0, 'a'), nullptr);
  std::uint8_t* big = alloc_chunk_units(pool->c, 1, 18 * 14);
  ASSERT_NE(big, nullptr);
  std::memset(big, 'b', 18 * 14);
  ASSERT_NE(put(2, 'c'), nullptr);
  // Swapped out by hand, so that it is 0 and not a victim of the pool's choosing that leaves
  // before 3 is put in.
  ASSERT_TRUE(swap_out_one(pool->c, find_sub_chunk(pool->c, 0)));
  ASSERT_NE(put(3, 'd'), nullptr);
  ASSERT_EQ(chunk_map(pool->c), "1:20: 2:10: 0:2:S 3:10:E");
  // From here on only the 4 swap units of 0 can come free. Victim 1 has 252 bytes and needs 8;
  // victim 2 has 112 and needs 4.
  fill_swap_file();
  std::uint8_t* p = fetch_chunk(pool->c, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(holds(p, 'a'));
  EXPECT_TRUE(sc_flags(find_sub_chunk(pool->c, 2)) & layout::kScSwapped);
  EXPECT_FALSE(sc_flags(find_sub_chunk(pool->c, 1)) & layout::kScSwapped);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SwapRoundTrip, AReadBackThatStaysImpossibleKeepsTheDataAndReportsOnce) {
  // Locked sub-chunks between small victims: swapping the victims out uses
  // the space 0's data freed, yet no block of 10 units forms.
  OwnedChunk tight("Tight", chunk_bytes_for_units(42));
  Chunk* c = tight.c;
  pool_state().use_counter = 1000;
  std::uint8_t* d = alloc_chunk_units(c, 0, 8 * 14);
  std::memset(d, 'z', 8 * 14);
  ASSERT_TRUE(swap_out_one(c, find_sub_chunk(c, 0)));
  const std::int32_t small[] = {10, 11, 12}, locked[] = {20, 21, 22};
  for (int i = 0; i < 3; ++i) {
    std::uint8_t* v = alloc_chunk_units(c, small[i], 2 * 14);
    std::memset(v, 'v' + i, 2 * 14);
    alloc_chunk_units(c, locked[i], 7 * 14);
    lock_chunk(c, locked[i]);
  }
  // The pool now holds the 2-unit stub, three victims of 4 units and three locked sub-chunks of 9,
  // 41 of 42 units. Turning the victims into stubs gains 2 units each, so at most 7 are free where
  // 10 are needed.
  fill_swap_file();
  clear_log();
  errors.clear();
  EXPECT_EQ(fetch_chunk(c, 0), nullptr);
  EXPECT_EQ(errors_with_code(166), 0);
  EXPECT_EQ(errors_with_code(0), 1);  // the read-back's one report
  ASSERT_NE(find_sub_chunk(c, 0), nullptr);
  EXPECT_TRUE(sc_flags(find_sub_chunk(c, 0)) & layout::kScSwapped);
  // The victims took the space its data left in the swap file: the swap
  // file holds it in memory.
  ASSERT_NE(find_swap_entry(c, 0), -1);
  // Offset -1 marks an entry with no place in the file. Code that reads file_offset has to expect
  // it.
  EXPECT_EQ(swap_entry(find_swap_entry(c, 0)).file_offset, -1);
  // Once the pool can hold it, it comes back whole.
  for (std::int32_t id : locked) unlock_chunk(c, id);
  std::uint8_t* p = fetch_chunk(c, 0);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 8 * 14; ++i) ASSERT_EQ(p[i], 'z') << i;
  // The victims that took its space come back once there is room.
  free_chunk(c, 0);
  for (int i = 0; i < 3; ++i) {
    std::uint8_t* v = fetch_chunk(c, small[i]);
    ASSERT_NE(v, nullptr);
    // Each victim was filled with a letter of its own, so a mix-up of their entries would show in
    // the first byte.
    EXPECT_EQ(v[0], 'v' + i);
  }
}

TEST_F(SwapRoundTrip, MemberImportSwapsEverythingOnFirstMissAndUsesShortTexts) {
  set_profile(Profile::MemberImport);
  for (int i = 0; i < 5; ++i) put(i, 'm');
  // This profile clears the whole pool at the first miss even without a flat cache.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(sc_flags(find_sub_chunk(pool->c, i)) & layout::kScSwapped) << i;
  release_swap_entry(pool->c, 0);
  clear_log();
  EXPECT_EQ(fetch_chunk(pool->c, 0), nullptr);
  auto lines = log_lines();
  ASSERT_FALSE(lines.empty());
  // The start and end of the line are compared on their own, which leaves the figures between them
  // open.
  EXPECT_EQ(lines[0].substr(0, 12), "FDC(Pool,0,0");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 7), "): gone");
}

}  // namespace
