/*
 * Exercises an allocator with three separate sources, each with its own capacity and its own count
 * of bytes and blocks in use. A block is freed by its pointer alone, so the allocator must know
 * which source it came from. Capacities are process-wide, and the tests free what they allocate so
 * that the counts start from zero again.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos_heap.h"

namespace {

using dos::HeapSource;

class DosHeapTest : public ::testing::Test {
 protected:
  // Runs even after a failed assertion, so a capacity lowered in one test cannot upset
  // DefaultCapacities.
  void TearDown() override { dos::heap_reset_capacities(); }
};

TEST_F(DosHeapTest, BlocksGoBackToTheirOwnHeap) {
  void* h = dos::heap_alloc(HeapSource::Huge, 100000);
  void* f = dos::heap_alloc(HeapSource::Far, 1000);
  void* n = dos::heap_alloc(HeapSource::Near, 500);
  EXPECT_EQ(dos::heap_source(h), HeapSource::Huge);
  EXPECT_EQ(dos::heap_source(f), HeapSource::Far);
  EXPECT_EQ(dos::heap_source(n), HeapSource::Near);
  EXPECT_EQ(dos::heap_block_size(f), 1000u);
  // The count is the requested size, without any overhead.
  EXPECT_EQ(dos::heap_in_use(HeapSource::Near), 500u);
  dos::heap_free(n);
  dos::heap_free(f);
  dos::heap_free(h);
  for (HeapSource s : {HeapSource::Huge, HeapSource::Far, HeapSource::Near}) {
    EXPECT_EQ(dos::heap_in_use(s), 0u);
    EXPECT_EQ(dos::heap_blocks_out(s), 0u);
  }
  int local = 0;
  EXPECT_EQ(dos::heap_source(&local), HeapSource::None);
  dos::heap_free(&local);  // not from here: ignored
  dos::heap_free(nullptr);
}

TEST_F(DosHeapTest, CapacityRunsDry) {
  dos::heap_set_capacity(HeapSource::Near, 1000);
  void* a = dos::heap_alloc(HeapSource::Near, 600);
  ASSERT_NE(a, nullptr);
  // 600 + 401 is one byte over the capacity of 1000; the 400 below fills it exactly.
  EXPECT_EQ(dos::heap_alloc(HeapSource::Near, 401), nullptr);
  void* b = dos::heap_alloc(HeapSource::Near, 400);
  ASSERT_NE(b, nullptr);
  dos::heap_free(a);
  // Freed bytes can be used again: 400 + 600 is 1000.
  void* c = dos::heap_alloc(HeapSource::Near, 600);
  EXPECT_NE(c, nullptr);
  dos::heap_free(b);
  dos::heap_free(c);
}

TEST_F(DosHeapTest, SegmentHeapsTakeNoBlockAbove64K) {
  // Raised to 1 MiB so that the refusal can come only from the limit on a single block.
  dos::heap_set_capacity(HeapSource::Far, 1 << 20);
  EXPECT_EQ(dos::heap_alloc(HeapSource::Far, dos::kSegmentBlockLimit + 1), nullptr);
  void* p = dos::heap_alloc(HeapSource::Far, dos::kSegmentBlockLimit);
  EXPECT_NE(p, nullptr);
  dos::heap_free(p);
  EXPECT_EQ(dos::heap_alloc(HeapSource::Huge, 0), nullptr);
  EXPECT_EQ(dos::heap_alloc(HeapSource::None, 10), nullptr);
}

TEST_F(DosHeapTest, DefaultCapacities) {
  EXPECT_EQ(dos::heap_capacity(HeapSource::Huge), dos::kDefaultHugeCapacity);
  EXPECT_EQ(dos::heap_capacity(HeapSource::Far), dos::kDefaultFarCapacity);
  EXPECT_EQ(dos::heap_capacity(HeapSource::Near), dos::kDefaultNearCapacity);
}

}  // namespace
