/*
 * Searches classes that are stored in flat ".dat" files. The fixture builds a file image from a
 * list of slots, writes it under the name derived from the class's own file and lists the class as
 * flat; the first search then opens it. Open files sit in a small set of slots and share one page
 * cache, and several tests look into both directly, so what they find there depends on the
 * searches made just before. Settings and hooks that a test changes are put back by the test or by
 * TearDown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dblib/base/profile.h"
#include "dblib/flat/flat_cache.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/search.h"
#include "dblib/objects/tests/flat_bond_records.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_records.h"
#include "dblib/schema/startup.h"
#include "platform/dos/dos_clock.h"
#include "testsupport/flat_writer.h"
#include "testsupport/objects_test_support.h"

namespace dblib {
namespace {

using flatbond::kBond;
using flatbond::kBondLength;
using flatbond::stored_bond;

class FlatFileTest : public objtest::ObjectsTest {
 protected:
  // Empties the cache settings here and not in the test that sets them, so that a failed assertion
  // which leaves that test early cannot pass them on to the next one.
  void TearDown() override {
    dos::set_env("VKFC", "");
    dos::set_env("VKKP", "");
    objtest::ObjectsTest::TearDown();
  }
  // Writes the class's ".dat" (named after its class file) and lists it flat.
  void write_flat(std::int16_t cls, const std::vector<flattest::Slot>& slots) {
    const std::uint8_t* rec = DMGetClass(cls);
    ASSERT_NE(rec, nullptr);
    std::string name = flat_file_name(BuildClassFileName(rec, 0));
    // The image needs the length from the class record, so it is read before the release.
    std::uint16_t length = class_record_length(rec);
    DMReleaseClass(cls);
    scratch.write(name, flattest::build_flat_file(length, flattest::class_indexes(cls), slots));
    ASSERT_GE(AddFlatClass(cls, 0), 1);
  }
  void write_bonds(const std::vector<int>& numbers) {
    std::vector<flattest::Slot> slots;
    for (int n : numbers) slots.push_back(stored_bond(n, name_of(n)));
    write_flat(kBond, slots);
  }
  // Names descend as numbers ascend.
  static std::string name_of(int n) {
    // Number 123 gives 9000 - 123 = 8877, so "BOND8877"; number 299 gives "BOND8701", the lowest
    // name of a 300-record file.
    char name[16];
    std::snprintf(name, sizeof name, "BOND%04d", 9000 - n);
    return name;
  }
  // Reads the number and releases the object in one go. A search without a result comes out as -1,
  // so tables of cases can hold -1 as an expected value.
  int number(ObjectNumber n) {
    int v = n < 0 ? -1 : i16_at(n, 0);
    if (n >= 0) DMRelease(n);
    return v;
  }
  ObjectNumber by_number(int type, int value) {
    return DMSearchNew(kBond, 1, type, -1, SearchArgs{{KeyArg(value)}, -1, nullptr});
  }
  bool logged(const char* part) {
    for (const std::string& l : log_lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(FlatFileTest, AnEmptyFileAnswersNothing) {
  write_bonds({});
  for (int type : {kSearchEqual, kSearchGreater, kSearchGreaterOrEqual, kSearchLess, kSearchLessOrEqual,
                   kSearchFirst, kSearchLast, kSearchDirect, kSearchKeyBuffer}) {
    // One set of arguments serves all search types in the loop: a key value, a zero and a ready
    // key buffer.
    SearchArgs args{{KeyArg(5)}, 0, nullptr};
    std::uint8_t ready[80] = {};
    args.key_buffer = ready;
    EXPECT_EQ(DMSearchNew(kBond, 1, type, -1, args), -1) << type;
    EXPECT_EQ(flat_slots()[0].current, -1);
  }
  // Opening a file without records is not an error, and neither is finding nothing in it.
  EXPECT_TRUE(errors.empty());
}

TEST_F(FlatFileTest, KeySearchesAroundTenTwentyThirty) {
  // The slots are deliberately not in key order, so right answers can come only from the index.
  write_bonds({30, 10, 20});
  struct Case {
    int type, key, expected;
  };
  const Case cases[] = {
      {kSearchGreater, 20, 30},     {kSearchGreater, 30, -1}, {kSearchGreaterOrEqual, 25, 30},
      {kSearchLessOrEqual, 25, 20}, {kSearchLess, 10, -1},    {kSearchEqual, 25, -1},
      {kSearchEqual, 20, 20},       {kSearchLess, 20, 10},    {kSearchGreaterOrEqual, 31, -1},
      {kSearchLessOrEqual, 5, -1},  {kSearchGreater, 5, 10},  {kSearchLess, 99, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number(by_number(c.type, c.key)), c.expected) << c.type << " " << c.key;
  }
  // A miss remembers the position below the insertion point.
  EXPECT_EQ(by_number(kSearchEqual, 25), -1);
  EXPECT_EQ(flat_slots()[0].current, -1);
  // In the sorted order 10, 20, 30 the key 25 would go in at position 2, so the position below it
  // is 1, that of 20. No record is current after a miss.
  EXPECT_EQ(flat_slots()[0].position, 1);
}

TEST_F(FlatFileTest, ASwitchOfIndexDropsTheSlotsPages) {
  // Numbers ascend while names descend: the two indexes differ throughout.
  std::vector<int> numbers;
  // Since 7 and 300 share no factor, this yields each number from 0 to 299 exactly once, in
  // scattered order.
  for (int i = 0; i < 300; ++i) numbers.push_back((i * 7) % 300);
  write_bonds(numbers);
  EXPECT_EQ(number(by_number(kSearchEqual, 123)), 123);
  Chunk* cache = flat_cache();
  ASSERT_NE(cache, nullptr);
  // The search by number has left the first index page of slot 0 in the cache. The searches by
  // name that follow must not read such pages as their own.
  EXPECT_NE(fetch_chunk(cache, flat_index_page_id(0, 0)), nullptr);
  // By name on index 2: "BOND8877" belongs to number 123.
  ObjectNumber n = DMFind(kBond, 2, {"bond8877"});
  EXPECT_EQ(number(n), 123);
  EXPECT_EQ(number(DMFirst(kBond, 2)), 299);
  EXPECT_EQ(number(DMFirst(kBond, 1)), 0);
  EXPECT_EQ(number(DMFind(kBond, 2, {"BOND8701"})), 299);
  // Key numbers in the slot count from 0, so index 2 of the last search shows as 1.
  EXPECT_EQ(flat_slots()[0].key_number, 1);
}

TEST_F(FlatFileTest, ATinyCacheStillAnswersEverySearch) {
  dos::set_env("VKFC", "1");
  dos::set_env("VKKP", "200");  // key pages of 200 x 41 bytes cannot be cached at all
  std::vector<int> numbers;
  for (int i = 0; i < 500; ++i) numbers.push_back(499 - i);
  write_bonds(numbers);
  for (int k = 0; k < 500; k += 37) {
    EXPECT_EQ(number(by_number(kSearchEqual, k)), k);
    // Switches to the name index after each search by number, so neither index can live on what
    // the last search has loaded.
    EXPECT_EQ(number(DMFind(kBond, 2, {name_of(k).c_str()})), k);
  }
  EXPECT_NE(flat_cache(), nullptr);
}

TEST_F(FlatFileTest, AThirdFlatClassClosesTheLessRecentlyUsed) {
  write_bonds({1, 2});
  write_flat(3112, {std::string(48 + 4, '\0')});
  write_flat(3130, {std::string(48 + 4, '\0')});
  EXPECT_GE(DMFirst(kBond, 1), 0);
  EXPECT_GE(DMFirst(3112, 1), 0);
  // This use makes 3112 the one unused for longest. Without it the bonds would have to give way to
  // 3130.
  EXPECT_GE(DMFirst(kBond, 1), 0);  // the bonds are used again
  EXPECT_GE(DMFirst(3130, 1), 0);
  EXPECT_NE(FlatFileSlotOf(kBond, 0), 0);
  EXPECT_EQ(FlatFileSlotOf(3112, 0), 0);
  EXPECT_NE(FlatFileSlotOf(3130, 0), 0);
  // The closed file must also leave the class file table, or a lookup would still lead to its
  // slot.
  for (const ClassFileEntry& e : class_file_table()) EXPECT_NE(e.cls, 3112);
  EXPECT_GE(DMFirst(3112, 1), 0);  // opened again
  EXPECT_EQ(CloseFlatFiles(), 1);
  // Flat files are entered with negative slots; after closing them, only slots of the record
  // manager may remain.
  for (const ClassFileEntry& e : class_file_table()) EXPECT_GE(e.slot, 0);
}

TEST_F(FlatFileTest, MissingAndDamagedFilesAreErrors) {
  // The result 2 means newly listed. Listing does not need the file; only the search below tries
  // to open it.
  ASSERT_EQ(AddFlatClass(kBond, 0), 2);
  EXPECT_EQ(DMFirst(kBond, 1), -1);
  EXPECT_FALSE(scratch.exists("bond.dat"));  // never made up empty
  EXPECT_TRUE(logged("OpenFlatFile(bond.dat): cannot open"));

  // A header that promises more than the file holds.
  std::vector<flattest::Slot> slots = {stored_bond(1, "A"), stored_bond(2, "B")};
  std::string file = flattest::build_flat_file(kBondLength, flattest::class_indexes(kBond), slots);
  scratch.write("bond.dat", file.substr(0, file.size() - 1));
  EXPECT_EQ(DMFirst(kBond, 1), -1);
  EXPECT_TRUE(logged("the header needs"));

  // An index entry naming a slot outside the file: the file is refused at
  // open, its sound index with it.
  FlatFileHeader h = decode_flat_header(reinterpret_cast<const std::uint8_t*>(file.data()));
  // Overwrites the first entry of the number index. The file has just two slots, so slot 999
  // cannot exist, and the name index is refused too although nothing in it has changed.
  le::put_i16(reinterpret_cast<std::uint8_t*>(file.data()) + flat_index_block_offset(h, 0), 999);
  scratch.write("bond.dat", file);
  EXPECT_EQ(DMFirst(kBond, 1), -1);
  EXPECT_EQ(DMFirst(kBond, 2), -1);
  EXPECT_TRUE(logged("index 0 position 0 names slot 999"));
}

TEST_F(FlatFileTest, TheFlatClassListAndShutDown) {
  // AddFlatClass answers 2 for a class it adds, 1 for one already listed and 0 when the list is
  // full.
  for (int i = 0; i < kMaxFlatClasses; ++i) EXPECT_EQ(AddFlatClass(static_cast<std::int16_t>(100 + i), 0), 2);
  EXPECT_EQ(AddFlatClass(100, 0), 1);
  EXPECT_EQ(AddFlatClass(999, 0), 0);
  EXPECT_EQ(IsFlatClass(101, 0), 2);
  EXPECT_EQ(RemoveFlatClass(101, 0), 0);
  EXPECT_EQ(RemoveFlatClass(101, 0), 1);
  // Class 102 had place 3 and moves up when 101 goes, since the list keeps no gaps.
  EXPECT_EQ(IsFlatClass(102, 0), 2);
  EXPECT_EQ(flat_file_name("C:\\DATA\\BOND.BTR"), "C:\\DATA\\BOND.dat");
  EXPECT_EQ(flat_file_name("BOND.X"), "BOND.X");

  // The list was full; the bonds fit only because the removal of class 101 has freed one place.
  write_bonds({5});
  EXPECT_EQ(number(DMFirst(kBond, 1)), 5);
  // Forgetting a flat class closes the flat files and the cache.
  DMForgetClass(kBond);
  EXPECT_EQ(FlatFileSlotOf(kBond, 0), 0);
  EXPECT_EQ(flat_cache(), nullptr);
  // The class remains listed as flat, so the next search opens the file and makes the cache again.
  EXPECT_EQ(number(DMFirst(kBond, 1)), 5);
  EXPECT_NE(flat_cache(), nullptr);
  DMShutdown();
  EXPECT_EQ(flat_slots()[0].cls, -1);
  EXPECT_EQ(flat_cache(), nullptr);
}

TEST_F(FlatFileTest, MemberImportTakesTheCacheFromItsAllocator) {
  write_bonds({3, 1, 2});
  set_profile(Profile::MemberImport);
  reset_object_table();
  std::vector<std::uint8_t*> handed;
  int given_back = 0;
  // Both hooks refer to local variables of this test, so they must be cleared before it returns.
  pool_seams().get_chunk_memory = [&](std::uint32_t size) {
    handed.push_back(new std::uint8_t[size]);
    return handed.back();
  };
  pool_seams().release_chunk_memory = [&](void* block) {
    ++given_back;
    delete[] static_cast<std::uint8_t*>(block);
  };
  EXPECT_EQ(number(by_number(kSearchGreater, 1)), 2);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(flat_cache()), handed[0]);
  // The cache is the block handed out by the hook itself, so the cache pool holds no chunk for it.
  EXPECT_EQ(chunk_data_size(schema_state().cache_pool, kFlatCacheId), 0);
  // The cache is closed while the release hook is still set, so the block goes back to the side
  // that allocated it.
  EXPECT_EQ(CloseFlatCache(), 1);
  EXPECT_EQ(given_back, 1);
  pool_seams().get_chunk_memory = nullptr;
  pool_seams().release_chunk_memory = nullptr;
  // The profile is a global setting, so it is put back for the tests that follow.
  set_profile(Profile::Deltas);
}

}  // namespace
}  // namespace dblib
