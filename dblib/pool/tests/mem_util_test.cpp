/*
 * Tests the string and memory helpers at their limits, then the opening and closing of the
 * Currents chunk. The heap capacities decide where that chunk comes from: the near heap,
 * create_chunk when the near heap is short, or nowhere. They and the profile have to be set before
 * OpenCurrents, which makes the chunk once and hands out the same one until CloseCurrents. The
 * bytes in use per heap and the log show which way was taken.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/currents.h"
#include "dblib/pool/mem_util.h"
#include "dblib/pool/swap_file.h"
#include "testsupport/pool_test_support.h"

namespace {

using namespace dblib;
using dos::HeapSource;
using pooltest::PoolTest;

using MemUtilTest = PoolTest;

// The count is the target's whole size, terminator included: with 8, at most 7 characters of the
// source arrive.
TEST(CopyString, Cases) {
  struct Case {
    std::size_t n;
    const char* source;
    const char* expect;
  } cases[] = {{8, "ABCDEFGHIJKL", "ABCDEFG"}, {8, "abc", "abc"}, {1, "abc", ""}, {4, "", ""}};
  for (const Case& c : cases) {
    char target[16];
    std::memset(target, 'z', sizeof target);
    copy_string(target, c.source, c.n);
    EXPECT_STREQ(target, c.expect) << c.n << " " << c.source;
    // The target's last byte becomes zero even for a short source: "abc" with size 8 ends at index
    // 3, yet index 7 is cleared too.
    EXPECT_EQ(target[c.n - 1], '\0');
    EXPECT_EQ(target[c.n], 'z');  // nothing written past the target's size
  }
  char untouched[4] = {'q', 'q', 'q', 'q'};
  // With size 0 there is no room even for a terminator, so nothing is written.
  copy_string(untouched, "abc", 0);
  EXPECT_EQ(std::string(untouched, 4), "qqqq");
}

TEST(CopyMemory, OverlapAndMissingAreas) {
  char buf[] = "0123456789";
  // The source comes first, the target second. The areas overlap by two bytes; a plain forward
  // copy would read bytes it had already overwritten and give "0120120189".
  EXPECT_EQ(copy_memory(buf, buf + 3, 5), 1);
  EXPECT_STREQ(buf, "0120123489");
  EXPECT_EQ(copy_memory(nullptr, buf, 3), 0);
  EXPECT_EQ(copy_memory(buf, nullptr, 3), 0);
  // The size stands before the fill value, the reverse of memset.
  EXPECT_EQ(set_memory(buf, 3, 'x'), 1);
  EXPECT_EQ(std::string(buf, 4), "xxx0");
}

TEST_F(MemUtilTest, AllocZeroedAndFree) {
  auto* p = static_cast<std::uint8_t*>(alloc_zeroed(300));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(free_memory(p), 0);
  EXPECT_EQ(dos::heap_in_use(HeapSource::Huge), 0u);
  // All three sources are emptied, so that no other heap can serve the request.
  for (HeapSource s : {HeapSource::Huge, HeapSource::Far, HeapSource::Near}) dos::heap_set_capacity(s, 0);
  EXPECT_EQ(alloc_zeroed(10), nullptr);
}

TEST_F(MemUtilTest, CurrentsFromTheNearHeap) {
  Chunk* c = OpenCurrents();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(currents_chunk(), c);
  EXPECT_EQ(currents_from_near_heap(), 1);
  EXPECT_EQ(chunk_name(c), "Currents");
  EXPECT_EQ(dos::heap_in_use(HeapSource::Near), 6144u);
  EXPECT_NE(alloc_chunk_units(c, kDeltaWorkAreaId, 1000), nullptr);
  ASSERT_EQ(open_swap_file(), 1);
  std::uint8_t* victim = find_sub_chunk(c, kDeltaWorkAreaId);
  ASSERT_TRUE(swap_out_one(c, victim));
  EXPECT_EQ(swap_entry_count(), 1);
  CloseCurrents();  // the whole block, its sub-chunks with it
  // Freeing the block as a whole must still release the swap entry of its swapped-out work area,
  // or the entry would outlive its chunk.
  EXPECT_EQ(swap_entry_count(), 0);
  EXPECT_EQ(currents_chunk(), nullptr);
  EXPECT_EQ(dos::heap_in_use(HeapSource::Near), 0u);
  EXPECT_TRUE(log_lines().empty());  // no close_chunk line: not freed one by one
}

TEST_F(MemUtilTest, CurrentsFromCreateChunkWhenNearHeapIsShort) {
  // 6000 bytes are less than the 6144 needed, so the block comes from the huge heap and closing
  // goes through close_chunk, which logs.
  dos::heap_set_capacity(HeapSource::Near, 6000);
  Chunk* c = OpenCurrents();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(currents_from_near_heap(), 0);
  EXPECT_EQ(dos::heap_in_use(HeapSource::Huge), 6144u);
  CloseCurrents();
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{"close_chunk(Currents): total: 426 max: 0 outs: 0 ins: 0"}));
  EXPECT_EQ(dos::heap_in_use(HeapSource::Huge), 0u);
}

TEST_F(MemUtilTest, CurrentsWithoutMemory) {
  for (HeapSource s : {HeapSource::Huge, HeapSource::Far, HeapSource::Near}) dos::heap_set_capacity(s, 0);
  EXPECT_EQ(OpenCurrents(), nullptr);
  EXPECT_EQ(errors_with_code(160), 1);
  // Closing after a failed open has to cope with there being no chunk.
  CloseCurrents();
}

TEST_F(MemUtilTest, MemberImportCurrentsIsLargerAndMadeOnce) {
  set_profile(Profile::MemberImport);
  Chunk* c = OpenCurrents();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(OpenCurrents(), c);
  // Twice the 6144 bytes of the other profile, and still one block after two calls.
  EXPECT_EQ(dos::heap_in_use(HeapSource::Near), 12288u);
  CloseCurrents();
}

}  // namespace
