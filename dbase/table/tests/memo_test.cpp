/*
 * Checks how db_open finds the memo file beside a table, reads its next free block number and
 * cleans up when that fails. memo_table describes the table and memo_with_next_free builds a
 * matching memo file. Open tables share one block cache, which stays in place after the last of
 * them closes, so what one test reads can still be in its blocks later.
 */
#include "dbase/table/memo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "dbase/table/block_cache.h"
#include "dbase/table/table.h"
#include "dbase/table/tagged_heap.h"
#include "dbase/table/tests/table_support.h"

namespace dbase {

namespace {

using testdbf::code_of;
using testdbf::message_of;
using testdbf::Table;
using testdbf::write_table;

Table memo_table() {
  Table t;
  t.memo = true;
  t.fields = {{"NAME", 'C', 4}, {"NOTES", 'M', 10}};
  t.records = {{false, {"A", testdbf::memo_ref(1)}}};
  return t;
}

// Memos start at block 1 and each of these short texts takes one block, so adding n - 1 of them
// makes n the next free block. For n = 3, blocks 1 and 2 are used.
std::string memo_with_next_free(long n) {
  testdbf::MemoFile m;
  for (long i = 1; i < n; ++i) m.add("memo " + std::to_string(i));
  return m.bytes;
}

TEST(Memo, OpensBesideTheTableWhateverTheCaseOfItsName) {
  testsupport::ScratchDir dir;
  dir.write("X.DBT", memo_with_next_free(3));
  DbTable* t = db_open(write_table(dir, "x.dbf", memo_table()), 0);
  ASSERT_NE(t->memo, nullptr);
  EXPECT_EQ(t->memo->next_free, 3);
  // The path is built from the table's own name with .DBT, here x.DBT, yet it opens X.DBT: the
  // case of the name on disk does not matter.
  EXPECT_EQ(t->memo->path, t->path.substr(0, t->path.size() - 4) + ".DBT");
  db_close(t);
}

// The only dot is in the directory name. Taking it for the start of an extension would lead to
// workport.DBT instead of a file inside the directory.
TEST(Memo, ATableWithoutAnExtensionInADottedDirectory) {
  testsupport::ScratchDir dir;
  std::filesystem::create_directory(dir.file("workport.por"));
  dir.write("workport.por/KDZSEC.DBT", memo_with_next_free(2));
  dir.write("workport.por/kdzsec", testdbf::table_bytes(memo_table()));
  DbTable* t = db_open(dir.path() + "/workport.por\\kdzsec", 0);
  ASSERT_NE(t->memo, nullptr);
  std::string tail = "workport.por\\kdzsec.DBT";
  // Only the end of the path is compared, since the scratch directory in front differs from run to
  // run.
  EXPECT_EQ(t->memo->path.substr(t->memo->path.size() - tail.size()), tail);
  EXPECT_EQ(t->memo->next_free, 2);
  db_close(t);
}

TEST(Memo, MissingEmptyAndShortMemoFiles) {
  testsupport::ScratchDir dir;
  // Compared after the failed opens below: each must free what it allocated for the table before
  // raising.
  const int tables_before = x_tag_stats(kTagTable).blocks;
  std::string path = write_table(dir, "t.dbf", memo_table());
  EXPECT_EQ(code_of([&] { db_open(path, 0); }), ENOENT);
  std::string msg = message_of([&] { db_open(path, 0); });
  EXPECT_EQ(msg.substr(msg.size() - 6), "/t.DBT");
  dir.write("t.dbt", "");
  // An empty memo file is an error, while the two-byte file further down is accepted.
  EXPECT_EQ(code_of([&] { db_open(path, 0); }), kXShortRead);
  EXPECT_EQ(x_tag_stats(kTagTable).blocks, tables_before);
  // Fill a cache block with other bytes first, so that stale data would show.
  dir.write("full.dbt", std::string(512, '\xFF'));
  Table other = memo_table();
  DbTable* first = db_open(write_table(dir, "full.dbf", other), 0);
  // Four 0xFF bytes read as a signed number give -1, which shows that the block really holds them.
  EXPECT_EQ(first->memo->next_free, -1);
  // Use all 16 shared blocks, so that the next memo open reuses the least
  // recently used one: the 0xFF block 0 of this file.
  for (int n = 1; n < 16; ++n) x_cache_read(first->memo->client, n);
  db_close(first);
  // The length is given because the text contains a NUL. The file ends after two bytes of the
  // number, and the rest must count as zero; bytes left over from the 0xFF block would give
  // another value than 5.
  dir.write("t.dbt", std::string("\x05\x00", 2));
  DbTable* t = db_open(path, 0);
  EXPECT_EQ(t->memo->next_free, 5);
  db_close(t);
}

// A memo file is present, so the null pointer shows that the table's own kind decides, not the
// file beside it.
TEST(Memo, VersionThreeOpensNoMemoFile) {
  testsupport::ScratchDir dir;
  dir.write("t.dbt", memo_with_next_free(2));
  Table t = memo_table();
  t.memo = false;
  DbTable* table = db_open(write_table(dir, "t.dbf", t), 0);
  EXPECT_EQ(table->memo, nullptr);
  db_close(table);
}

TEST(Memo, TablesShareTheCacheAndKeepTheirBlocks) {
  testsupport::ScratchDir dir;
  dir.write("a.dbt", memo_with_next_free(2));
  dir.write("b.dbt", memo_with_next_free(4));
  DbTable* a = db_open(write_table(dir, "a.dbf", memo_table()), 0);
  DbTable* b = db_open(write_table(dir, "b.dbf", memo_table()), 0);
  XCache* cache = db_memo_cache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->max_blocks, 16);
  EXPECT_EQ(cache->block_size, 512);
  // Kept so that blocks in the shared cache can be matched to table b after a is closed.
  XCacheClient* bc = b->memo->client;
  db_close(a);
  // Closing a may give up only its own blocks; block 0 of b must still be in the list.
  bool b_block = false;
  for (XCacheBlock* blk = cache->blocks; blk; blk = blk->next)
    if (blk->client == bc && blk->number == 0) b_block = true;
  EXPECT_TRUE(b_block);
  // Blocks past the next free one read as blanks without touching the file.
  const std::uint8_t* data = x_cache_read(bc, 9);
  // The next free block of b is 4, so block 9 was never written and both ends of its 512 bytes
  // must be blank.
  EXPECT_EQ(data[0], ' ');
  EXPECT_EQ(data[511], ' ');
  db_close(b);
  // The same cache object remains once no table is open, ready for the next one.
  EXPECT_EQ(db_memo_cache(), cache);
}

}  // namespace

}  // namespace dbase
