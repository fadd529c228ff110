/*
 * Follows a class record from its encoded bytes to a file name, a file definition and an open
 * record-manager file, then checks that object writes, finds and deletes reach that file. Two
 * tests build the class record by hand with OwnClass and look at the pure results; the others go
 * through the DM calls on sample classes, whose first use creates the file in the scratch
 * directory. The fixture collects reported errors and the library keeps one table of class files,
 * so counts of errors or table entries depend on every earlier call in the same test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/search.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "testsupport/objects_test_support.h"

namespace dblib {
namespace {

using objtest::ObjectsTest;

constexpr std::int16_t kCd = 3105;  // bank chars(10) at 0, type i16 at 10, rate f32 at 12

// Element length and count multiply into the length of the segment: seg(1, 0, 2, 3) describes six
// bytes, three 16-bit integers. The casts keep only the low bits, so type and element length must
// fit 8 bits, offset and count 16.
std::uint32_t seg(int type, int offset, int element_length, int count, bool record_number = false) {
  return pack_key_segment({static_cast<std::uint8_t>(type), static_cast<std::uint16_t>(offset), record_number,
                           static_cast<std::uint8_t>(element_length), static_cast<std::uint16_t>(count)});
}

// A class record of our own (at its number word).
struct OwnClass {
  // rec() hands out a pointer into this array, so the object must outlive every use of the record.
  std::array<std::uint8_t, schema::kClassRecordSize> bytes{};
  ClassRecord c;
  OwnClass(std::int16_t cls, const char* file, std::int16_t type) {
    c.cls = cls;
    c.file_name = file;
    c.type = type;
    c.record_length = 20;
  }
  // Appends one index and returns the object, so calls can be chained. The count serves as the
  // subscript of the new entry; callers keep indexes and segments within the arrays of
  // ClassRecord.
  OwnClass& index(std::int16_t id, bool unique, std::initializer_list<std::uint32_t> segments) {
    IndexEntry& e = c.indexes[static_cast<std::size_t>(c.index_count)];
    e.id = id;
    int n = 0;
    for (std::uint32_t s : segments) e.segments[static_cast<std::size_t>(n++)] = s;
    // The key bits carry the zero-based place of the index, so they are made before the count goes
    // up.
    e.key_bits = make_key_bits(c.index_count, n, unique);
    ++c.index_count;
    return *this;
  }
  // Encodes afresh on each call, so indexes added since the last call are included.
  const std::uint8_t* rec() {
    encode_class(bytes.data(), c);
    return bytes.data();
  }
};

// The ten name bytes are cleared first because an index key covers all of them: leftovers after a
// short name would make equal names differ. A name may fill all ten bytes and then has no
// terminator.
void put_cd(std::uint8_t* p, const char* bank, int type, float rate) {
  std::memset(p, 0, 10);
  std::memcpy(p, bank, std::strlen(bank));
  le::put_i16(p + 10, static_cast<std::int16_t>(type));
  std::memcpy(p + 12, &rate, 4);
}

// Copies the rate out before the unlock, after which the pointer is no longer used. The result is
// -1 when there is no data, a value that none of the tests stores as a rate.
float rate_of(ObjectNumber n) {
  std::uint8_t* p = DMObjectData(n);
  float f = -1;
  if (p) std::memcpy(&f, p + 12, 4);
  DMUnlockObject(n);
  return f;
}

TEST_F(ObjectsTest, ClassFileNamesFollowTheDotRule) {
  ASSERT_EQ(DMSetType(7, 0, "data", "C:\\DATA\\", 0), 1);
  ASSERT_EQ(DMSetType(8, 0, "versioned", "C:\\V1.0\\", 0), 1);
  struct Case {
    std::int16_t cls;
    const char* file;
    std::int16_t type;
    const char* expected;
  };
  // The dot is looked for in the whole path, not just in the file name. In the third case the
  // directory "C:\V1.0\" already holds one, so STOCK gets no ".btr".
  const Case cases[] = {
      {4000, "STOCK", 7, "C:\\DATA\\STOCK.btr"},
      {4000, "STOCK.DAT", 7, "C:\\DATA\\STOCK.DAT"},
      {4000, "STOCK", 8, "C:\\V1.0\\STOCK"},
      {4000, "STOCK", 99, "STOCK.btr"},     // no TypeRecord: no directory
      {9010, "CLASSES", 7, "CLASSES.btr"},  // the schema's own kinds take none
  };
  for (const Case& c : cases) {
    OwnClass own(c.cls, c.file, c.type);
    EXPECT_EQ(BuildClassFileName(own.rec(), 0), c.expected) << c.file;
    // Subtype -1 must give the same name as subtype 0.
    EXPECT_EQ(BuildClassFileName(own.rec(), -1), c.expected) << c.file;
  }
}

TEST_F(ObjectsTest, TheFileDefinitionFlagsEachSegment) {
  OwnClass own(4000, "KEYS", 0);
  own.index(1, true, {seg(1, 0, 2, 1), seg(1, 2, 2, 1)})
      .index(2, false, {seg(1, 0, 2, 1), seg(1, 2, 2, 1)})
      .index(3, false, {seg(2, 4, 4, 1, true)})
      .index(4, false, {seg(0, 8, 1, 6), seg(3, 14, 4, 1)})
      .index(5, true, {seg(1, 0, 2, 3)});
  std::array<std::uint8_t, classspec::kMaxSpecSize> def{};
  // The five indexes have 2 + 2 + 1 + 2 + 1 = 8 segments, each a 16-byte block after the 16-byte
  // head.
  ASSERT_EQ(fill_class_create_spec(own.rec(), def.data()), 16u + 16u * 8u);
  // The record length of 20 plus the 4-byte instance prefix that is stored before each record.
  EXPECT_EQ(le::get_u16(def.data()), 24);
  EXPECT_EQ(le::get_u16(def.data() + 2), 2048);
  EXPECT_EQ(le::get_u16(def.data() + 4), 5);
  EXPECT_EQ(le::get_u16(def.data() + 10), 0x00C4);
  EXPECT_EQ(le::get_u16(def.data() + 14), 16);
  struct Want {
    int position, length, flags, type;
  };
  // Positions count from 1 and include the 4-byte prefix, so record offset 8 becomes 13. In the
  // flags, 0x10 marks a segment that another one of the same index follows, 0x01 an index that is
  // not unique, and 0x20 character data: 0x133 has all three, on top of 0x102. The record-number
  // segment goes without 0x01 although its index is declared not unique.
  const Want want[] = {
      {5, 2, 0x112, 1},  {7, 2, 0x102, 1},   // unique, two integer segments
      {5, 2, 0x113, 1},  {7, 2, 0x103, 1},   // the same, not unique
      {9, 4, 0x102, 15},                     // the record-number attribute
      {13, 6, 0x133, 0}, {19, 4, 0x103, 2},  // characters, then a float
      {5, 6, 0x122, 0},                      // an integer array is keyed as characters
  };
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t* s = def.data() + 16 + 16 * i;
    EXPECT_EQ(le::get_u16(s), want[i].position) << i;
    EXPECT_EQ(le::get_u16(s + 2), want[i].length) << i;
    EXPECT_EQ(le::get_u16(s + 4), want[i].flags) << i;
    EXPECT_EQ(s[10], want[i].type) << i;
  }
  // More than 24 segments do not fit the buffer.
  OwnClass wide(4001, "WIDE", 0);
  // Five indexes of five segments make 25, one too many; the result is 0 rather than a shortened
  // definition.
  for (int i = 0; i < 5; ++i)
    wide.index(static_cast<std::int16_t>(i + 1), true,
               {seg(1, 0, 2, 1), seg(1, 2, 2, 1), seg(1, 4, 2, 1), seg(1, 6, 2, 1), seg(1, 8, 2, 1)});
  EXPECT_EQ(fill_class_create_spec(wide.rec(), def.data()), 0u);
}

TEST_F(ObjectsTest, AnEighthTableEntryDropsTheOldest) {
  const std::uint8_t* rec = DMGetClass(kCd);
  ASSERT_NE(rec, nullptr);
  int slot = ClassFile(rec, 0);
  ASSERT_GE(slot, 0);
  // Code 100 reports a creation, so later tests count it to tell a created file from an opened
  // one.
  EXPECT_EQ(errors_with_code(100), 1);  // created on first use
  // Subtypes of one file group without a directory share the file.
  for (std::int16_t st = 1; st < 7; ++st) EXPECT_EQ(ClassFile(rec, st), slot);
  ASSERT_EQ(class_file_table().size(), 7u);
  std::int32_t calls = bt_call_counter();
  EXPECT_EQ(ClassFile(rec, 3), slot);
  EXPECT_EQ(bt_call_counter(), calls);  // found in the table: no second open
  // Subtypes 0 to 6 fill the table. Subtype 7 pushes out subtype 0, so subtype 1 moves to the
  // front, while the file keeps its slot.
  EXPECT_EQ(ClassFile(rec, 7), slot);
  ASSERT_EQ(class_file_table().size(), 7u);
  EXPECT_EQ(class_file_table().front().subtype, 1);
  EXPECT_EQ(class_file_table().back().subtype, 7);
  // The record pointer is used by every ClassFile call above, so the class is released last.
  DMReleaseClass(kCd);
}

TEST_F(ObjectsTest, WriteInsertsThenUpdatesThroughTheStoredPosition) {
  ObjectNumber a = DMNewObject(kCd);
  fill(a, [](std::uint8_t* p) { put_cd(p, "FIRST", 1, 4.5f); });
  EXPECT_EQ(DMWrite(a), a);
  std::int32_t position = GetObjectPosition(a);
  EXPECT_GE(position, 0);
  // Another write moves the file elsewhere.
  ObjectNumber b = DMNewObject(kCd);
  fill(b, [](std::uint8_t* p) { put_cd(p, "SECOND", 1, 3.0f); });
  EXPECT_EQ(DMWrite(b), b);
  fill(a, [](std::uint8_t* p) {
    float r = 5.25f;
    std::memcpy(p + 12, &r, 4);
  });
  // The file now stands on SECOND, so this write has to go back through the position kept for the
  // object. An insert would leave three records, and the walk below would not end after two.
  EXPECT_EQ(DMWrite(a), a);
  EXPECT_EQ(GetObjectPosition(a), position);
  ObjectNumber found = DMFind(kCd, 1, {"FIRST", 1});
  ASSERT_GE(found, 0);
  EXPECT_EQ(rate_of(found), 5.25f);
  EXPECT_EQ(GetObjectPosition(found), position);
  // Two records in all.
  ObjectNumber first = DMFirst(kCd, 1);
  ObjectNumber second = DMNext(first, kCd, 1);
  EXPECT_GE(second, 0);
  EXPECT_EQ(DMNext(second, kCd, 1), -1);
  // The one report is the creation of the file; neither the update nor the end of the walk counts
  // as an error.
  EXPECT_TRUE(errors.size() == 1u && errors[0].code == 100);
}

TEST_F(ObjectsTest, AnEmptyClassFileIsMadeAndFindsNothing) {
  EXPECT_EQ(DMFirst(3100, 1), -1);
  // The file exists by now, so this search opens or reuses it and code 100 stays at one.
  EXPECT_EQ(DMSearchNew(3100, 1, kSearchLast, -1, {}), -1);
  EXPECT_EQ(errors_with_code(100), 1);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(scratch.exists("bondrm.btr"));
}

TEST_F(ObjectsTest, WithoutTheHostsBufferRecordsAreStillLocated) {
  // Must come before the first write, so that every record operation below runs without the
  // buffer.
  library_settings().dmTempBuffer = nullptr;
  ObjectNumber a = DMNewObject(kCd);
  fill(a, [](std::uint8_t* p) { put_cd(p, "OWN", 1, 2.0f); });
  ASSERT_EQ(DMWrite(a), a);
  fill(a, [](std::uint8_t* p) {
    float r = 6.5f;
    std::memcpy(p + 12, &r, 4);
  });
  ASSERT_EQ(DMWrite(a), a);
  // A second update in a row shows that the first one left a usable position behind.
  ASSERT_EQ(DMWrite(a), a);
  EXPECT_NE(std::find(debug.begin(), debug.end(), "DMTEMP"), debug.end());
  ObjectNumber found = DMFind(kCd, 1, {"OWN", 1});
  EXPECT_EQ(rate_of(found), 6.5f);
  // Nothing follows the record, so both later writes were updates and not inserts.
  EXPECT_EQ(DMNext(found, kCd, 1), -1);
}

TEST_F(ObjectsTest, AStalePositionNeverChangesAnotherRecord) {
  ObjectNumber a = DMNewObject(kCd);
  fill(a, [](std::uint8_t* p) { put_cd(p, "GONE", 2, 1.0f); });
  ASSERT_EQ(DMWrite(a), a);
  ASSERT_EQ(DMDeleteObject(a), a);
  EXPECT_EQ(DMFind(kCd, 1, {"GONE", 2}), -1);
  // The entry still holds the deleted record's position: the write finds
  // nothing there and stores the record anew.
  EXPECT_GE(GetObjectPosition(a), 0);
  ASSERT_EQ(DMWrite(a), a);
  ObjectNumber found = DMFind(kCd, 1, {"GONE", 2});
  ASSERT_GE(found, 0);
  // The record was stored once: the write after the delete did not leave a second copy.
  EXPECT_EQ(DMNext(found, kCd, 1), -1);
  // Deleting an object that was never stored fails.
  ObjectNumber never = DMNewObject(kCd);
  fill(never, [](std::uint8_t* p) { put_cd(p, "NEVER", 1, 0); });
  // No write means no position to delete through. The count of one for code 107 also shows that
  // the earlier, successful delete reported nothing.
  EXPECT_EQ(DMDeleteObject(never), -1);
  EXPECT_EQ(errors_with_code(107), 1);
}

TEST_F(ObjectsTest, TheRecordManagerAssignsTheRecordNumber) {
  constexpr std::int16_t kBondRm = 3100;  // record-number attribute (32-bit) at 100
  ObjectNumber a = DMNewObject(kBondRm);
  ObjectNumber b = DMNewObject(kBondRm);
  fill(a, [](std::uint8_t* p) {
    std::memcpy(p, "AAA", 3);
    // The checks below do not rely on this number. They ask only for a positive number in the
    // first record and the next higher one in the second, which holds because a is written before
    // b.
    le::put_i32(p + 100, 777);
  });
  fill(b, [](std::uint8_t* p) { std::memcpy(p, "BBB", 3); });
  ASSERT_EQ(DMWrite(a), a);
  ASSERT_EQ(DMWrite(b), b);
  // The numbers are read from the objects in memory, without a new search, so the write itself
  // must have put them there.
  std::uint8_t* pa = DMObjectData(a);
  std::uint8_t* pb = DMObjectData(b);
  EXPECT_GT(le::get_i32(pa + 100), 0);
  EXPECT_EQ(le::get_i32(pb + 100), le::get_i32(pa + 100) + 1);
  std::int32_t number_b = le::get_i32(pb + 100);
  DMUnlockObject(a);
  DMUnlockObject(b);
  // Index 3 is keyed on the record number, so the assigned number leads back to the record with
  // text BBB.
  ObjectNumber found = DMFind(kBondRm, 3, {static_cast<int>(number_b)});
  ASSERT_GE(found, 0);
  EXPECT_EQ(text_at(found, 0, 10), "BBB");
}

TEST_F(ObjectsTest, AFileThatFailsToOpenIsNeverCreatedOver) {
  // cdrate.btr exists but is no record-manager file.
  const std::string junk = "not a class file";
  scratch.write("cdrate.btr", junk);
  ObjectNumber a = DMNewObject(kCd);
  fill(a, [](std::uint8_t* p) { put_cd(p, "X", 1, 1); });
  EXPECT_EQ(DMWrite(a), -1);
  // No creation was reported, and the unchanged content below confirms it. The codes are counted
  // before the delete and the search, which fail on the same file.
  EXPECT_EQ(errors_with_code(100), 0);
  EXPECT_EQ(errors_with_code(101), 1);
  EXPECT_EQ(errors_with_code(105), 1);
  EXPECT_EQ(scratch.read("cdrate.btr"), junk);
  EXPECT_EQ(DMDeleteObject(a), -1);
  EXPECT_EQ(DMFirst(kCd, 1), -1);
}

TEST_F(ObjectsTest, AFileThatCannotBeCreatedIsReported) {
  // The scratch directory has no such subdirectory, so the file is neither found nor can be made.
  // The type is set before the first use because the directory becomes part of the file name.
  ASSERT_EQ(DMSetType(1, 0, "research", "nowhere\\", 0), 1);
  EXPECT_EQ(DMFirst(kCd, 1), -1);
  EXPECT_EQ(errors_with_code(100), 1);
  EXPECT_EQ(errors_with_code(111), 1);
  EXPECT_EQ(errors_with_code(101), 1);
  // A failed open must leave no entry behind, or a later lookup would take it for an open file.
  EXPECT_TRUE(class_file_table().empty());
  ObjectNumber a = DMNewObject(kCd);
  EXPECT_EQ(DMWrite(a), -1);
  EXPECT_EQ(DMDeleteObject(a), -1);
}

TEST_F(ObjectsTest, CloseClassFilesKeepsSchemaEntriesAndEnds) {
  OwnClass schema_file(9999, "_Schema", 99);
  const std::uint8_t* srec = schema_file.rec();
  int schema_slot = ClassFile(srec, 0);
  // The hand-made record leads to the same file name as the schema's own file, so ClassFile
  // answers with the slot that is already open.
  ASSERT_EQ(schema_slot, schema_state().schema_slot);
  ASSERT_EQ(ClassFile(srec, 1), schema_slot);
  const std::uint8_t* rec = DMGetClass(kCd);
  int cd_slot = ClassFile(rec, 0);
  ASSERT_GE(cd_slot, 0);
  DMReleaseClass(kCd);
  ASSERT_EQ(class_file_table().size(), 3u);
  CloseClassFiles();
  // The two schema entries stand before the one to be closed, so the closing loop has to step past
  // entries it keeps and still come to an end.
  ASSERT_EQ(class_file_table().size(), 2u);
  EXPECT_EQ(class_file_table()[0].cls, 9999);
  EXPECT_EQ(class_file_table()[1].cls, 9999);
  EXPECT_EQ(bt_find_file("cdrate.btr"), -1);
  EXPECT_GE(bt_find_file("_Schema.btr"), 0);
}

}  // namespace
}  // namespace dblib
