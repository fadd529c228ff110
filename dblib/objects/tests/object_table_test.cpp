/*
 * Checks the table that hands out object numbers: how numbers are given and reused, how entries
 * fill pages of a chunk pool, and what class, subtype and position an entry reports. The tests
 * take a number with its instance through DMNewObject, or the number alone through
 * DMReserveObject, then read it back through the getters or inspect chunk sizes and lock counts in
 * the pools underneath. Many expected numbers are absolute, so the tests rely on starting with an
 * empty table.
 */
#include <gtest/gtest.h>

#include "dblib/base/profile.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/object_table.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/schema/schema_cache.h"
#include "testsupport/objects_test_support.h"

namespace dblib {
namespace {

using objtest::ObjectsTest;

constexpr std::int16_t kCd = 3105;  // record length 56

TEST_F(ObjectsTest, NumbersStartAtZeroAndFreedOnesAreReused) {
  ObjectNumber first = DMNewObject(kCd);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(object_count(), 1);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(DMNewObject(kCd), i);
  DMRelease(2);
  EXPECT_EQ(DMObjectClass(2), kCd);  // the class of a free entry stays readable
  EXPECT_EQ(DMNewObject(kCd), 2);
  // Releasing 2 did not lower the count and reusing it did not raise it: numbers 0 to 5 make six.
  EXPECT_EQ(object_count(), 6);
}

TEST_F(ObjectsTest, TheFortyFirstNumberMakesTheSecondPage) {
  Chunk* pages = schema_state().object_pages;
  for (int i = 0; i < 40; ++i) ASSERT_EQ(DMReserveObject(kCd, -1), i);
  // Numbers 0 to 39 fill page 0, and page 1 gets no chunk until number 40 is asked for.
  EXPECT_EQ(chunk_data_size(pages, 1), 0);
  SetObjectPosition(7, 1234);
  EXPECT_EQ(DMReserveObject(kCd, 3), 40);
  EXPECT_GT(chunk_data_size(pages, 1), 0);
  EXPECT_EQ(GetObjectSubtype(40), 3);
  EXPECT_EQ(GetObjectPosition(7), 1234);  // page 0 untouched
  ObjectTableEntry e;
  // Making the page for number 40 also sets up its neighbours, so 41 is readable but free.
  ASSERT_TRUE(ReadObjectEntry(41, &e));
  EXPECT_EQ(e.flags, objtab::kFlagFree);

  // Page 1 holds the object count (41): it stays when its last object goes.
  release_object_entry(40);
  EXPECT_GT(chunk_data_size(pages, 1), 0);
  // With the count on page 2, an all-free page 1 goes.
  for (int i = 40; i < 81; ++i) ASSERT_EQ(DMReserveObject(kCd, -1), i);
  // Number 80 stays taken; 40 to 79 are exactly the entries of page 1.
  for (int i = 40; i < 80; ++i) release_object_entry(i);
  EXPECT_EQ(chunk_data_size(pages, 1), 0);
  // A released number keeps its class only while its page exists; here the page is gone, so the
  // answer is -1.
  EXPECT_EQ(DMObjectClass(45), -1);
  EXPECT_EQ(GetObjectPosition(45), -1);
  // The next number is the first of the missing page.
  EXPECT_EQ(DMReserveObject(kCd, -1), 40);
}

TEST_F(ObjectsTest, PositionsAreKnownOnlyOnceSet) {
  ObjectNumber n = DMNewObject(kCd);
  EXPECT_EQ(GetObjectPosition(n), -1);
  // Position 0 is valid, so an unset position must be told apart from it and reads as -1.
  SetObjectPosition(n, 0);
  EXPECT_EQ(GetObjectPosition(n), 0);
  ObjectTableEntry e;
  ASSERT_TRUE(ReadObjectEntry(n, &e));
  EXPECT_EQ(e.flags, objtab::kFlagPositioned);
  EXPECT_EQ(e.subtype, -1);
  EXPECT_EQ(GetObjectPosition(-1), -1);
  EXPECT_EQ(GetObjectSubtype(-1), -1);
  EXPECT_EQ(DMObjectClass(-1), -1);
  EXPECT_EQ(GetObjectPage(-1), nullptr);
}

TEST_F(ObjectsTest, InstancesAreZeroFilledAndCarryTheirClass) {
  ObjectNumber n = DMNewObject(kCd);
  std::uint8_t* inst = DMObjectInstance(n);
  ASSERT_NE(inst, nullptr);
  // The instance opens with a four-byte header, the class in its first two bytes; the record's 56
  // bytes follow from offset 4.
  EXPECT_EQ(le::get_i16(inst), kCd);
  EXPECT_EQ(le::get_i16(inst + 2), 0);
  EXPECT_GE(chunk_data_size(schema_state().cache_pool, n), 56 + 6);
  for (int i = 0; i < 56; ++i) EXPECT_EQ(inst[4 + i], 0) << i;
  DMUnlockObject(n);

  // A sized instance in mode 0 is zero-filled too.
  ObjectNumber big = DMNewObjectSized(kCd, 300, 0);
  std::uint8_t* p = DMObjectData(big);
  ASSERT_NE(p, nullptr);
  EXPECT_GE(chunk_data_size(schema_state().cache_pool, big), 300);
  for (int i = 0; i < 290; ++i) EXPECT_EQ(p[i], 0) << i;
  DMUnlockObject(big);
  EXPECT_EQ(chunk_lock_count(schema_state().cache_pool, big), 0);
}

TEST_F(ObjectsTest, ReleasedAndMissingObjectsReportTheirErrors) {
  ObjectNumber n = DMNewObject(kCd);
  DMRelease(n);
  EXPECT_EQ(DMObjectData(n), nullptr);
  EXPECT_EQ(errors_with_code(108), 1);
  // A number taken without an instance.
  ObjectNumber bare = DMReserveObject(kCd, -1);
  EXPECT_EQ(DMObjectData(bare), nullptr);
  EXPECT_EQ(errors_with_code(109), 1);
  // A class the schema lacks makes no object.
  EXPECT_EQ(DMNewObject(4242), -1);
  // Still 1: the bare number reused the released one, and the refused class took none.
  EXPECT_EQ(object_count(), 1);
}

TEST_F(ObjectsTest, TheCacheDumpShowsClassAndSubtype) {
  ObjectNumber n = DMNewObject(kCd);
  SetObjectSubtype(n, 4);
  clear_log();
  dump_chunks(schema_state().cache_pool);
  bool seen = false;
  // The match is literal, so the dump's column widths matter as well as its values.
  for (const std::string& line : log_lines()) seen = seen || line.find("  0  3105    4") != std::string::npos;
  EXPECT_TRUE(seen);
  clear_log();
  DumpObjectPage(0);
  auto lines = log_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "*** Page 0 ***");
  EXPECT_EQ(lines[1], " 3105          0    4     4");
}

TEST_F(ObjectsTest, MemberImportPagesHoldThirtyTwoAndStayCached) {
  set_profile(Profile::MemberImport);
  // Starts the table over under the new profile, where 0 to 31 fill page 0 and 32 opens page 1.
  reset_object_table();
  for (int i = 0; i < 33; ++i) ASSERT_EQ(DMReserveObject(kCd, -1), i);
  Chunk* pages = schema_state().object_pages;
  EXPECT_GT(chunk_data_size(pages, 1), 0);
  // The page used last stays locked once; the other is unlocked.
  EXPECT_EQ(chunk_lock_count(pages, 1), 1);
  EXPECT_EQ(chunk_lock_count(pages, 0), 0);
  // Reading number 3 needs page 0, so the single kept lock moves there from page 1.
  EXPECT_EQ(DMObjectClass(3), kCd);
  EXPECT_EQ(chunk_lock_count(pages, 0), 1);
  EXPECT_EQ(chunk_lock_count(pages, 1), 0);
  set_profile(Profile::Deltas);
}

}  // namespace
}  // namespace dblib
