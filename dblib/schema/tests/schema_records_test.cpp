/*
 * Edits and reads class records in a started sample schema. Attributes and indexes go in through
 * the update calls, attribute paths become packed key segments, and the results are decoded from
 * the cached record or from one read again. A class record has fixed tables of 20 indexes and 90
 * attributes, and the pointers to entries lead into it. Getting an entry therefore locks the whole
 * class record and needs its own release, even after a null answer. Many tests end by checking
 * that no lock is left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dblib/pool/chunk.h"
#include "dblib/schema/attribute_locator.h"
#include "dblib/schema/key_compare.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_dump.h"
#include "dblib/schema/schema_entries.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/schema_test_support.h"

namespace dblib {
namespace {

using schematest::SampleSchemaTest;

// Writes the given subscripts over those that make_path has set; levels and places not named keep
// its values. Nothing here checks the bounds, so the lists have to fit the arrays of the path.
AttributePath with_subscripts(std::initializer_list<std::int16_t> ids,
                              std::initializer_list<std::initializer_list<std::int16_t>> subs) {
  AttributePath p = make_path(ids);
  std::size_t level = 0;
  for (const auto& level_subs : subs) {
    std::size_t k = 0;
    for (std::int16_t s : level_subs) p.subscripts[level][k++] = s;
    ++level;
  }
  return p;
}

// Adds helpers for making small classes, so that a test can fill or damage a class without
// touching the sample ones, and for reading how often a class record is locked.
class SchemaRecordsTest : public SampleSchemaTest {
 protected:
  // A new class of the given record length, without entries.
  void insert_class(std::int16_t cls, std::uint16_t record_length) {
    ClassRecord c;
    c.cls = cls;
    c.file_name = "test.btr";
    c.record_length = record_length;
    std::uint8_t b[schema::kClassRecordSize];
    ASSERT_TRUE(encode_class(b, c));
    // A failed ASSERT leaves this helper only, not the test that called it, so the test would go
    // on and fail at its first use of the class.
    ASSERT_EQ(DMInsertClass(b), 1);
  }
  AttributeEntry attribute(std::int16_t id, int type, int offset, int length, int dims = 0, int d1 = 0,
                           int d2 = 0) {
    AttributeEntry e;
    e.id = id;
    e.dim1 = static_cast<std::int16_t>(d1);
    e.dim2 = static_cast<std::int16_t>(d2);
    e.locator = pack_locator({static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(dims),
                              static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(length)});
    return e;
  }
  // Counts the locks on the cached class record. Index and attribute holds are included, because
  // they lock the same chunk.
  int locks(std::int16_t cls) {
    return chunk_lock_count(schema_state().record_pool, dmSchemaType(9010, cls, 0));
  }
};

// Subscripts count from 0. Subscript 2 of the floats at 346 gives 346 + 2 * 4 = 354. In the grid
// at 72, a row has four elements of 2 bytes, so row 1 starts at 80 and its element 2 is at 84. A
// subscript of -1 counts as not given, and the segment then covers all the elements below that
// level: 12 for the whole grid, 4 for a row.
TEST_F(SchemaRecordsTest, AttributePathLocators) {
  struct Case {
    const char* what;
    std::int16_t cls;
    AttributePath path;
    int type, offset, length, count;
    bool record_number;
  };
  const Case cases[] = {
      {"character array, no subscript", 3080, make_path({2}), 0, 8, 1, 40, false},
      {"float array, no subscript", 3070, make_path({15}), 3, 346, 4, 12, false},
      {"float array, subscript 2", 3070, with_subscripts({15}, {{2}}), 3, 354, 4, 1, false},
      {"plain integer", 3070, make_path({1}), 1, 0, 2, 1, false},
      {"structure member", 3100, make_path({3, 1}), 2, 50, 4, 1, false},
      {"member of a structure array element", 3100, with_subscripts({4, 2}, {{2}}), 3, 78, 4, 1, false},
      {"record-number attribute", 3100, make_path({10001}), 2, 100, 4, 1, true},
      {"grid, no subscript", 3110, make_path({4}), 1, 72, 2, 12, false},
      {"grid, one subscript: a row", 3110, with_subscripts({4}, {{1, -1}}), 1, 80, 2, 4, false},
      {"grid, two subscripts: one element", 3110, with_subscripts({4}, {{1, 2}}), 1, 84, 2, 1, false},
      {"double", 3130, make_path({3}), 4, 40, 8, 1, false},
  };
  for (const Case& c : cases) {
    std::uint32_t word = 0;
    ASSERT_EQ(AttributeLocator(c.cls, c.path, &word), 1) << c.what;
    KeySegmentParts s = split_key_segment(word);
    EXPECT_EQ(s.type, c.type) << c.what;
    EXPECT_EQ(s.offset, c.offset) << c.what;
    EXPECT_EQ(s.element_length, c.length) << c.what;
    EXPECT_EQ(s.element_count, c.count) << c.what;
    EXPECT_EQ(s.record_number, c.record_number) << c.what;
    EXPECT_EQ(locks(c.cls), 0) << c.what;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(SchemaRecordsTest, SubscriptsOutOfRangeAreReportedAndBuiltWhileInsideTheRecord) {
  std::uint32_t word = 0;
  // Element 12 of 12 floats at 346 still ends inside the 400-byte record.
  ASSERT_EQ(AttributeLocator(3070, with_subscripts({15}, {{12}}), &word), 1);
  // The last valid subscript is 11, so 12 is reported, but the segment is still built at 346 + 12
  // * 4 = 394 and ends at 398.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 136);
  EXPECT_EQ(errors[0].flag, 3);
  EXPECT_EQ(errors[0].values, "12");
  EXPECT_EQ(split_key_segment(word).offset, 394);
  // Element 14 would end at 406: refused, the word untouched.
  word = 0x12345678;
  errors.clear();
  EXPECT_EQ(AttributeLocator(3070, with_subscripts({15}, {{14}}), &word), 0);
  EXPECT_EQ(word, 0x12345678u);
  EXPECT_EQ(errors_with_code(136), 2);
  // A negative subscript other than -1.
  errors.clear();
  EXPECT_EQ(AttributeLocator(3070, with_subscripts({15}, {{-3}}), &word), 0);
  EXPECT_GE(errors_with_code(136), 1);
}

// A dimension of size 0 gives no element length, so the locator call reports it and leaves the
// word alone. In the second half, all 90 places are used, and an unknown id can no longer be
// answered with a free entry.
TEST_F(SchemaRecordsTest, ADimensionOfSizeZeroOrAFullTableIsAnError) {
  insert_class(4000, 200);
  ASSERT_EQ(DMUpdateAttribute(4000, attribute(1, 1, 0, 8, 1, 0)), 1);
  std::uint32_t word = 0x55;
  EXPECT_EQ(AttributeLocator(4000, make_path({1}), &word), 0);
  EXPECT_EQ(word, 0x55u);
  EXPECT_EQ(errors_with_code(136), 1);
  EXPECT_EQ(locks(4000), 0);

  insert_class(4001, 200);
  for (int i = 1; i <= 90; ++i)
    ASSERT_EQ(DMUpdateAttribute(4001, attribute(static_cast<std::int16_t>(i), 0, i, 1)), 1);
  EXPECT_EQ(DMUpdateAttribute(4001, attribute(91, 0, 91, 1)), 0);
  EXPECT_EQ(DMClassAttribute(4001, 91), nullptr);
  // The null answer above still left the class record locked, so it needs this release like a
  // successful one.
  DMReleaseAttribute(4001, 91);
  errors.clear();
  EXPECT_EQ(AttributeLocator(4001, make_path({91}), &word), 0);
  EXPECT_EQ(errors_with_code(136), 1);
  EXPECT_EQ(locks(4001), 0);
  // A present id is still found in the full table.
  std::uint8_t* e = DMClassAttribute(4001, 90);
  ASSERT_NE(e, nullptr);
  // The attributes were added with their id as their offset, so 90 shows that the right entry was
  // found.
  EXPECT_EQ(split_locator(decode_attribute(e).locator).offset, 90);
  DMReleaseAttribute(4001, 90);
}

// For an unknown id the caller gets the first free place in the table, not null. It is cleared on
// each such call, which the 0xEE bytes make visible, and the count is not raised. A caller
// therefore has to look at the id in the entry to know whether the attribute exists.
TEST_F(SchemaRecordsTest, AnAbsentEntryIsTheZeroedOneBehindTheUsedOnes) {
  std::uint8_t* rec = DMGetClass(3090);
  ASSERT_NE(rec, nullptr);
  int count = class_attribute_count(rec);
  std::memset(rec + schema::kClsAttributesOff + 12 * count, 0xEE, 12);
  std::uint8_t* e = DMClassAttribute(3090, 999);
  EXPECT_EQ(e, rec + schema::kClsAttributesOff + 12 * count);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(e[i], 0);
  EXPECT_EQ(class_attribute_count(rec), count);
  DMReleaseAttribute(3090, 999);
  DMReleaseClass(3090);
}

// Searches are limited by the table sizes and not just by the stored counts. A count of 300
// indexes or 1000 attributes ends in a null answer after the last real place, and -4 leads to the
// first place.
TEST_F(SchemaRecordsTest, DamagedCountsNeverReachPastTheTables) {
  std::uint8_t* rec = DMGetClass(3090);
  ASSERT_NE(rec, nullptr);
  le::put_i16(rec + schema::kClsIndexCountOff, 300);
  le::put_i16(rec + schema::kClsAttrCountOff, -4);
  EXPECT_EQ(DMGetIndex(3090, 77), nullptr);
  DMReleaseIndex(3090, 77);
  std::uint8_t* e = DMClassAttribute(3090, 1);  // a count below 0 counts as none used
  EXPECT_EQ(e, rec + schema::kClsAttributesOff);
  DMReleaseAttribute(3090, 1);
  le::put_i16(rec + schema::kClsAttrCountOff, 1000);
  EXPECT_EQ(DMClassAttribute(3090, 999), nullptr);
  DMReleaseAttribute(3090, 999);
  DMReleaseClass(3090);
  // Throws away the damaged copy, which was changed in the cache only. The releases come first
  // because a locked record is kept.
  DMDropClass(3090);
}

TEST_F(SchemaRecordsTest, TheTwentyFirstIndexIsRefused) {
  insert_class(4002, 100);
  ASSERT_EQ(DMUpdateAttribute(4002, attribute(1, 1, 0, 2)), 1);
  std::uint32_t word = 0;
  ASSERT_EQ(AttributeLocator(4002, make_path({1}), &word), 1);
  for (int i = 1; i <= 20; ++i) {
    IndexEntry x;
    x.id = static_cast<std::int16_t>(i);
    // Index ids run from 1 to 20 and key numbers from 0 to 19, so index 7 has key number 6 and is
    // the entry at 6 * 44 in the table.
    x.key_bits = make_key_bits(i - 1, 1, true);
    x.segments[0] = word;
    ASSERT_EQ(DMUpdateIndex(4002, x), 1) << i;
  }
  IndexEntry replacement;
  replacement.id = 7;
  replacement.key_bits = make_key_bits(6, 1, false);
  replacement.segments[0] = word;
  // An id that is already present is replaced in its place, so this works with a full table. Only
  // a new id needs a free place.
  EXPECT_EQ(DMUpdateIndex(4002, replacement), 1);
  clear_log();
  IndexEntry extra;
  extra.id = 21;
  EXPECT_EQ(DMUpdateIndex(4002, extra), 0);
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "DMUpdateIndex(4002,21): attempt to add more than 20 indexes");
  EXPECT_EQ(locks(4002), 0);
  // The stored record: 20 indexes, the replaced one not unique.
  DMDropClass(4002);
  std::uint8_t* rec = DMGetClass(4002);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(class_index_count(rec), 20);
  EXPECT_FALSE(decode_index(rec + schema::kClsIndexesOff + 6 * 44).unique());
  EXPECT_EQ(DMGetIndex(4002, 21), nullptr);
  DMReleaseIndex(4002, 21);
  DMReleaseClass(4002);
  EXPECT_EQ(locks(4002), 0);
}

// Attribute 10001 is entered in the class record as the record-number attribute, and 11000 does
// not take its place, though both go into the attribute table. Segments built later carry the
// record-number flag for 10001 alone.
TEST_F(SchemaRecordsTest, TheRecordNumberAttributeIsSetByItsId) {
  insert_class(4003, 20);
  ASSERT_EQ(DMUpdateAttribute(4003, attribute(10001, 2, 4, 4)), 1);
  ASSERT_EQ(DMUpdateAttribute(4003, attribute(11000, 2, 8, 4)), 1);
  std::uint8_t* rec = DMGetClass(4003);
  EXPECT_EQ(le::get_i16(rec + schema::kClsRecNumAttrOff), 10001);
  EXPECT_EQ(class_attribute_count(rec), 2);
  DMReleaseClass(4003);
  std::uint32_t word = 0;
  ASSERT_EQ(AttributeLocator(4003, make_path({10001}), &word), 1);
  EXPECT_TRUE(split_key_segment(word).record_number);
  ASSERT_EQ(AttributeLocator(4003, make_path({11000}), &word), 1);
  EXPECT_FALSE(split_key_segment(word).record_number);
}

// PackIndex turns the paths of the used segments into segment words and copies the remaining words
// as they are. The markers 0xA0000000 + i show which were which: the first three are replaced and
// the other seven survive.
TEST_F(SchemaRecordsTest, PackIndexFillsTheUsedSegmentsAndKeepsTheOthers) {
  RawIndexRecord r;
  r.cls = 3115;
  r.id = 9;
  r.key_number = 3;
  r.segment_count = 3;
  r.unique = 1;
  for (auto& p : r.paths) p = make_path({});
  r.paths[0] = make_path({1});
  r.paths[1] = make_path({2});
  r.paths[2] = make_path({3});
  for (std::size_t i = 0; i < 10; ++i) r.segments[i] = 0xA0000000u + static_cast<std::uint32_t>(i);
  std::uint8_t raw[schema::kRawIndexSize];
  encode_raw_index(raw, r);
  EXPECT_EQ(PackIndex(raw), 1);
  std::uint8_t* e = DMGetIndex(3115, 9);
  ASSERT_NE(e, nullptr);
  IndexEntry x = decode_index(e);
  DMReleaseIndex(3115, 9);
  EXPECT_EQ(x.key_number(), 3);
  EXPECT_EQ(x.segment_count(), 3);
  EXPECT_TRUE(x.unique());
  EXPECT_EQ(split_key_segment(x.segments[0]).offset, 0);
  EXPECT_EQ(split_key_segment(x.segments[1]).offset, 2);
  EXPECT_EQ(split_key_segment(x.segments[2]).element_count, 30);
  for (std::size_t i = 3; i < 10; ++i) EXPECT_EQ(x.segments[i], 0xA0000000u + i);

  // Eleven segments, or a key of more than 80 bytes: nothing is written.
  r.id = 10;
  r.segment_count = 11;
  encode_raw_index(raw, r);
  EXPECT_EQ(PackIndex(raw), 0);
  r.segment_count = 3;
  // Attribute 3 has 30 elements, so three segments of it make a key of at least 90 bytes, over the
  // limit of 80. Index 10 is refused both times and the class still has three indexes.
  r.paths[0] = make_path({3});
  r.paths[1] = make_path({3});
  r.paths[2] = make_path({3});
  encode_raw_index(raw, r);
  EXPECT_EQ(PackIndex(raw), 0);
  std::uint8_t* rec = DMGetClass(3115);
  EXPECT_EQ(class_index_count(rec), 3);
  DMReleaseClass(3115);
}

// A record kind used as a class gives its write size, and the two negative numbers give 2048. An
// ordinary class gives its record length plus 4, so 3070 has 400 + 4 = 404.
TEST_F(SchemaRecordsTest, ClassRecordSizes) {
  struct {
    std::int16_t cls;
    int bytes;
  } const cases[] = {{9000, 108}, {9010, 2002}, {9020, 50}, {9030, 12},  {9040, 562},
                     {9050, 76},  {-1, 2048},   {-7, 2048}, {3070, 404}, {5100, 668}};
  for (const auto& c : cases) EXPECT_EQ(ClassRecordSize(c.cls), c.bytes) << c.cls;
  insert_class(4004, 2040);
  std::uint8_t* rec = DMGetClass(4004);
  // The extra length is changed only in the cached record, which the lock keeps in place for the
  // next call. The sum would be 2040 + 4 + 100 = 2144 and is limited to 2048.
  le::put_u16(rec + schema::kClsExtraLengthOff, 100);
  EXPECT_EQ(ClassRecordSize(4004), 2048);
  DMReleaseClass(4004);
  EXPECT_EQ(locks(4004), 0);
}

TEST_F(SchemaRecordsTest, HoldsGiveTheClassRecordBackOnce) {
  insert_class(4005, 40);
  {
    ClassHold held(4005);
    ASSERT_TRUE(held);
    EXPECT_EQ(locks(4005), 1);
    // Moving the hold moves the duty: one give-back in all.
    ClassHold moved = std::move(held);
    EXPECT_FALSE(held);
    // The class has no index 1, but the hold still locks the class record. The second reset has
    // nothing left to give back.
    IndexHold index(4005, 1);
    EXPECT_EQ(locks(4005), 2);
    index.reset();
    index.reset();
    EXPECT_EQ(locks(4005), 1);
  }
  EXPECT_EQ(locks(4005), 0);
  // A hold forgotten leaves the lock to whoever took over the record.
  {
    ClassHold held(4005);
    held.forget();
  }
  EXPECT_EQ(locks(4005), 1);
  DMReleaseClass(4005);
  // Assigning a new hold gives back the old one first.
  ClassHold a(4005);
  // The new hold is taken before the old one is given up, so the count is briefly 2 and then 1
  // again.
  a = ClassHold(4005);
  EXPECT_EQ(locks(4005), 1);
  a.reset();
  // An attribute entry holds its class record as an index entry does.
  {
    AttributeHold entry(4005, 1);
    // True although the class has no attributes: the entry is the cleared free place of the table,
    // which is not null.
    EXPECT_TRUE(entry);
    EXPECT_EQ(locks(4005), 1);
  }
  EXPECT_EQ(locks(4005), 0);
}

// Runs the calls with one outside lock on the class. A count of 2 afterwards would mean that a
// call kept its lock, 0 that it gave back one it did not own. The failing cases matter most, as an
// early return is where a release is easily missed.
TEST_F(SchemaRecordsTest, EveryCallThatReadsAClassRecordGivesItBack) {
  insert_class(4006, 40);
  ASSERT_EQ(DMUpdateAttribute(4006, attribute(1, 1, 0, 2)), 1);
  ASSERT_EQ(DMUpdateAttribute(4006, attribute(3, 1, 4, 8, 1, 0)), 1);  // a dimension of size 0
  std::uint32_t word = 0;
  ASSERT_EQ(AttributeLocator(4006, make_path({1}), &word), 1);
  IndexEntry first;
  first.id = 1;
  first.key_bits = make_key_bits(0, 1, true);
  first.segments[0] = word;
  ASSERT_EQ(DMUpdateIndex(4006, first), 1);
  const std::uint8_t a[2] = {1, 0}, b[2] = {2, 0};
  struct Case {
    const char* what;
    std::function<void()> call;
  } const cases[] = {
      {"DMUpdateIndex", [&] { EXPECT_EQ(DMUpdateIndex(4006, first), 1); }},
      {"DMUpdateAttribute", [&] { EXPECT_EQ(DMUpdateAttribute(4006, attribute(2, 1, 2, 2)), 1); }},
      {"ClassRecordSize", [] { EXPECT_EQ(ClassRecordSize(4006), 44); }},
      {"DMCompareKeys", [&] { EXPECT_LT(DMCompareKeys(4006, 1, a, b), 0); }},
      {"DMCompareKeys of no index", [&] { EXPECT_EQ(DMCompareKeys(4006, 9, a, b), 0); }},
      {"AttributeLocator", [&] { EXPECT_EQ(AttributeLocator(4006, make_path({1}), &word), 1); }},
      {"AttributeLocator of a bad dimension",
       [&] { EXPECT_EQ(AttributeLocator(4006, make_path({3}), &word), 0); }},
      {"DumpClass", [] { DumpClass(4006); }},
  };
  for (const Case& c : cases) {
    // A hold of the test's own shows that a call gives back only its own.
    ClassHold own(4006);
    c.call();
    EXPECT_EQ(locks(4006), 1) << c.what;
  }
  EXPECT_EQ(locks(4006), 0);
}

}  // namespace
}  // namespace dblib
