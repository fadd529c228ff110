/*
 * Checks the block counts and size limits of the tagged heap, then the block cache built for
 * several clients. The cache tests use a FakeFile as owner, with fake_read and fake_write as its
 * callbacks; each call is logged, so a hit shows as a missing entry and a write-back by its place
 * in the log. Blocks are 4 bytes long, and an unwritten block holds its own number as a digit four
 * times. x_cache_free can still write dirty blocks, so the FakeFile must outlive the cache.
 */
#include <gtest/gtest.h>

#include "dbase/table/tests/table_support.h"

#include <map>
#include <string>
#include <vector>

#include "dbase/table/block_cache.h"
#include "dbase/table/exceptions.h"
#include "dbase/table/tagged_heap.h"

namespace dbase {

namespace {

using testdbf::code_of;

TEST(TaggedHeap, ZeroedBlocksAndTheirLimits) {
  auto* p = static_cast<unsigned char*>(x_calloc(1, 205, 40));
  for (int i = 0; i < 205; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(x_tag_stats(40).blocks, 1);
  // The count is of the bytes asked for, without any overhead of the heap.
  EXPECT_EQ(x_tag_stats(40).bytes, 205);
  x_free(p);
  EXPECT_EQ(x_tag_stats(40).blocks, 0);
  EXPECT_EQ(x_tag_stats(40).bytes, 0);
  // The product, 80000 bytes, is over the limit even though neither factor is.
  EXPECT_EQ(code_of([] { x_calloc(2, 40000, 40); }), kXNoMemory);
  // 65533 bytes is the largest request accepted, as the next line shows; one more is refused. The
  // refused calls leave nothing counted under the tag.
  EXPECT_EQ(code_of([] { x_alloc(65534, 40); }), kXNoMemory);
  x_free(x_alloc(65533, 40));
  EXPECT_EQ(x_tag_stats(40).blocks, 0);
}

TEST(TaggedHeap, SecondReleaseRaisesTheXfreeAssertion) {
  void* p = x_alloc(16, 41);
  x_free(p);
  try {
    x_free(p);
    // Ends the test as failed if x_free returns, so passing requires the raise.
    FAIL();
  } catch (const XException& e) {
    EXPECT_EQ(e.code, kXAssert);
    EXPECT_EQ(e.message.value_or(""), "Source file xfree, Line 59");
  }
}

// A file of numbered blocks behind a cache client, with a log of calls.
struct FakeFile {
  std::map<int, std::string> blocks;
  std::vector<std::string> log;
  // Number of the block whose read raises; -1 matches no block. fail_write works the same way for
  // writes.
  int fail_read = -1;
  int fail_write = -1;
};

std::string entry(char kind, std::int32_t n) {
  std::string e(1, kind);
  e += std::to_string(n);
  return e;
}

void fake_read(void* owner, std::uint8_t* data, std::int32_t n) {
  auto* f = static_cast<FakeFile*>(owner);
  // Logged before the failure check, so failed attempts appear in the log as well.
  f->log.push_back(entry('r', n));
  if (n == f->fail_read) x_raise_code(kXShortRead);
  std::string& b = f->blocks[n];
  // Only a new block is filled with its digit; one written earlier already has four bytes and
  // keeps them.
  b.resize(4, static_cast<char>('0' + n));
  std::copy(b.begin(), b.end(), data);
}

void fake_write(void* owner, std::uint8_t* data, std::int32_t n) {
  auto* f = static_cast<FakeFile*>(owner);
  f->log.push_back(entry('w', n));
  // Raises before storing, so a failed write leaves the old contents of the file.
  if (n == f->fail_write) x_raise_code(28);
  f->blocks[n] = std::string(data, data + 4);
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + " ";
  return s;
}

TEST(BlockCache, OneBlockAlternatesAndWritesBackFirst) {
  FakeFile f;
  // A cache size of 0 still gives one block, so each change of block number evicts the one before.
  XCache* c = x_cache_new(4, 0, 0);
  XCacheClient* cl = x_cache_open(c, &f, fake_read, fake_write);
  x_cache_read(cl, 1);
  x_cache_read(cl, 1);
  // x_cache_write returns the block's data for changing and marks it dirty. The block is already
  // cached, so no read is logged, and the change must reach the file before block 2 takes its
  // place.
  x_cache_write(cl, 1)[0] = 'X';
  x_cache_read(cl, 2);
  x_cache_read(cl, 1);
  EXPECT_EQ(joined(f.log), "r1 w1 r2 r1 ");
  EXPECT_EQ(f.blocks[1], "X111");
  EXPECT_EQ(c->allocated, 1);
  EXPECT_TRUE(x_cache_changed(cl));
  // Asking clears the mark, so the second call reports no change.
  EXPECT_FALSE(x_cache_changed(cl));
  x_cache_free(c);
}

TEST(BlockCache, ThreeBlocksEvictTheLeastRecentlyUsed) {
  FakeFile f;
  XCache* c = x_cache_new(4, 12, 0);
  // 12 bytes hold three blocks of 4.
  ASSERT_EQ(c->max_blocks, 3);
  XCacheClient* cl = x_cache_open(c, &f, fake_read, fake_write);
  x_cache_read(cl, 1);
  // Block 2 is not cached yet, so it is read first; the log has r2 and the three untouched bytes
  // stay valid.
  x_cache_write(cl, 2)[0] = 'B';
  x_cache_read(cl, 3);
  x_cache_read(cl, 1);  // hit: order 1 3 2
  x_cache_read(cl, 4);  // evicts 2, which is dirty
  x_cache_read(cl, 3);  // hit
  x_cache_read(cl, 5);  // evicts 1, clean
  EXPECT_EQ(joined(f.log), "r1 r2 r3 w2 r4 r5 ");
  std::vector<int> order;
  // The list runs from the most to the least recently used, and eviction takes its tail.
  for (XCacheBlock* b = c->blocks; b; b = b->next) order.push_back(b->number);
  EXPECT_EQ(order, (std::vector<int>{5, 3, 4}));
  x_cache_free(c);
  EXPECT_EQ(f.blocks[2], "B222");
}

TEST(BlockCache, FlushReleaseAndCloseWriteBackDirtyBlocks) {
  FakeFile f;
  XCache* c = x_cache_new(4, 16, 2);
  XCacheClient* cl = x_cache_open(c, &f, fake_read, fake_write);
  x_cache_flush(cl);
  EXPECT_TRUE(x_cache_changed(cl));  // even with nothing dirty
  x_cache_write(cl, 7)[1] = 'Q';
  x_cache_flush(cl);
  EXPECT_EQ(f.blocks[7], "7Q77");
  // The first flush cleared the dirty mark, so this one writes nothing.
  x_cache_flush(cl);
  EXPECT_EQ(joined(f.log), "r7 w7 ");
  x_cache_write(cl, 7)[2] = 'R';
  // Writes the dirty block back and also detaches it from the client, unlike a flush.
  x_cache_release(cl);
  EXPECT_EQ(c->blocks->client, nullptr);
  x_cache_read(cl, 7);  // detached: read again
  EXPECT_EQ(joined(f.log), "r7 w7 w7 r7 ");
  x_cache_close(cl);
  EXPECT_EQ(c->clients, nullptr);
  x_cache_free(c);
}

TEST(BlockCache, AReadThatRaisesLeavesNoBlockClaimingData) {
  FakeFile f;
  f.fail_read = 2;
  XCache* c = x_cache_new(4, 0, 0);
  XCacheClient* cl = x_cache_open(c, &f, fake_read, fake_write);
  x_cache_read(cl, 1);
  EXPECT_EQ(code_of([&] { x_cache_read(cl, 2); }), kXShortRead);
  // The failed read may have overwritten part of the only buffer, so it no longer belongs to block
  // 1 or block 2. If it still claimed block 2, the retry would count as a hit and return bad data.
  EXPECT_EQ(c->blocks->client, nullptr);
  f.fail_read = -1;
  EXPECT_EQ(x_cache_read(cl, 2)[0], '2');  // read for real this time
  EXPECT_EQ(joined(f.log), "r1 r2 r2 ");
  x_cache_free(c);
}

TEST(BlockCache, AWriteBackThatRaisesKeepsTheDirtyBlock) {
  FakeFile f;
  f.fail_write = 1;
  XCache* c = x_cache_new(4, 0, 0);
  XCacheClient* cl = x_cache_open(c, &f, fake_read, fake_write);
  x_cache_write(cl, 1)[0] = 'Z';
  // Reading block 2 needs the only buffer, and writing block 1 back fails first. Block 1 must stay
  // cached and dirty, or the change would be lost.
  EXPECT_EQ(code_of([&] { x_cache_read(cl, 2); }), 28);
  EXPECT_EQ(c->blocks->number, 1);
  EXPECT_TRUE(c->blocks->dirty);
  EXPECT_EQ(x_cache_read(cl, 1)[0], 'Z');
  // Cleared before the cache is freed, because freeing writes the dirty block again.
  f.fail_write = -1;
  x_cache_free(c);
  EXPECT_EQ(f.blocks[1], "Z111");
}

TEST(BlockCache, ClientsShareBlocks) {
  FakeFile a, b;
  int before = x_tag_stats(kTagCache).blocks;
  XCache* c = x_cache_new(4, 8, 0);
  XCacheClient* ca = x_cache_open(c, &a, fake_read, fake_write);
  XCacheClient* cb = x_cache_open(c, &b, fake_read, fake_write);
  x_cache_read(ca, 1);
  // Both clients use block number 1, so a cached block is known by its client and number together.
  // The cache has room for two blocks.
  x_cache_read(cb, 1);
  x_cache_read(cb, 2);  // takes a's block
  EXPECT_TRUE(x_cache_changed(ca));
  x_cache_close(cb);
  x_cache_read(ca, 1);
  EXPECT_EQ(joined(a.log), "r1 r1 ");
  // Client a is still open here; the count below shows that freeing the cache releases its memory
  // too.
  x_cache_free(c);
  EXPECT_EQ(x_tag_stats(kTagCache).blocks, before);
}

}  // namespace

}  // namespace dbase
