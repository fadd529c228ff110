/*
 * Pins down the formats that the schema code depends on: the packed id of a record, the record
 * sizes by kind, the bit fields of key segments and locators, and the byte positions in stored and
 * raw records. Values are packed or encoded, compared with literal bits or offsets, and then
 * decoded again, so that an error shared by both directions would still show. The id tests need a
 * fixture because the packing writes to the log and depends on the profile; the others call plain
 * functions.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dblib/schema/schema_entries.h"
#include "dblib/schema/schema_file.h"
#include "dblib/schema/schema_id.h"
#include "dblib/schema/schema_layout.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/schema_test_support.h"

namespace dblib {
namespace {

using schematest::SchemaTest;

// One packing example: the three words that go in, the three parts that dmSchemaSplit should give
// back, and the log line expected on the way.
struct PackCase {
  std::int16_t kind, number, subtype;
  int code, packed_number, packed_subtype;
  const char* log;  // "" when nothing is logged
};

class SchemaIdTest : public SchemaTest {};

// The parts come back as a kind code, a number of 15 bits and a subtype of 14 bits. So -2 as a
// number becomes 32766, and -1 as a subtype becomes 16383. That is silent for 9000, 9040 and 9050,
// but logged for 9010. For kind 9030, subtype 20000 is lowered by 9000 to 11000 without a log
// line, while 17000 loses its high bit, 17000 - 16384 = 616, and is logged. An unknown kind gets
// code 6.
TEST_F(SchemaIdTest, PacksKindNumberAndSubtype) {
  const PackCase cases[] = {
      {9010, 3070, 0, 0, 3070, 0, ""},
      {9000, 1, -1, 2, 1, 16383, ""},
      {9040, 13070, -2, 4, 13070, 16382, ""},
      {9050, 3080, -1, 5, 3080, 16383, ""},
      {9020, 5, 7, 3, 5, 7, ""},
      {9030, 7, 20000, 1, 7, 11000, ""},
      {9030, 7, 17000, 1, 7, 616, "? SubType 17000 mapped to 616"},
      {9010, -2, 0, 0, 0x7FFE, 0, "? Type -2 mapped to 32766"},
      {9010, 1, -1, 0, 1, 16383, "? SubType -1 mapped to 16383"},
      {9999, 1, 2, 6, 1, 2, "dmSchemaType(9999,1,2): invalid class"},
  };
  for (const PackCase& c : cases) {
    clear_log();
    SchemaId id = dmSchemaType(c.kind, c.number, c.subtype);
    SchemaIdParts p = dmSchemaSplit(id);
    EXPECT_EQ(p.kind_code, c.code) << c.kind << " " << c.number << " " << c.subtype;
    EXPECT_EQ(p.number, c.packed_number) << c.kind << " " << c.number;
    EXPECT_EQ(p.subtype, c.packed_subtype) << c.kind << " " << c.subtype;
    auto lines = log_lines();
    if (*c.log) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], c.log);
    } else {
      // The message is evaluated only when the check fails, and then there is a first line to
      // show.
      EXPECT_TRUE(lines.empty()) << lines[0];
    }
  }
}

// Kind codes 4, 5 and 6 make the id negative. The sign alone therefore cannot mark a work area id,
// and the test tries the smallest and largest number and subtype to show that the ranges stay
// apart.
TEST_F(SchemaIdTest, HighKindCodesAreNegativeButNeverWorkAreaIds) {
  for (std::int16_t kind : {9040, 9050, 9999}) {
    for (std::int16_t number : {0, 1, 32767}) {
      for (std::int16_t subtype : {0, 1, 16383}) {
        SchemaId id = dmSchemaType(kind, number, subtype);
        EXPECT_LT(id, 0);
        EXPECT_FALSE(is_work_area_id(id)) << id;
      }
    }
  }
}

// An invalid kind does not end the checks: the first call logs both its class and its number, in
// that order, and the second call adds the subtype line.
TEST_F(SchemaIdTest, MemberImportLogsShortTexts) {
  set_profile(Profile::MemberImport);
  dmSchemaType(9999, -1, 0);
  dmSchemaType(9030, 1, 17000);
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ST(9999,-1,0): class");
  EXPECT_EQ(lines[1], "ST(9999,-1,0): type");
  EXPECT_EQ(lines[2], "ST(9030,1,17000): subType");
}

// Kind 9030 is the one row where the sizes differ: it is read with 2002 bytes and written with 12.
// An unknown kind gets the size of a class record.
TEST(SchemaSizes, ReadAndWriteSizesByKind) {
  struct {
    std::int16_t kind;
    int read, write;
  } const cases[] = {{9000, 108, 108}, {9010, 2002, 2002}, {9020, 50, 50},    {9030, 2002, 12},
                     {9040, 562, 562}, {9050, 76, 76},     {1234, 2002, 2002}};
  for (const auto& c : cases) {
    EXPECT_EQ(schema_read_size(c.kind), c.read) << c.kind;
    EXPECT_EQ(SchemaBufferSize(c.kind), c.write) << c.kind;
  }
  std::uint8_t rec[2002] = {};
  le::put_i16(rec + schema::kRecKindOff, 9010);
  le::put_i16(rec + schema::kRecordView + schema::kClsAttrCountOff, 7);
  // A class record takes up only its used attributes: 922 + 12 * 7 = 1006 bytes. With all 90
  // attributes this would be 2002, the full size. For kind 9040 the same bytes count as a fixed
  // 562, whatever stands in the attribute count.
  EXPECT_EQ(SchemaRecordSize(rec + schema::kKindView), 922 + 12 * 7);
  le::put_i16(rec + schema::kRecKindOff, 9040);
  EXPECT_EQ(SchemaRecordSize(rec + schema::kKindView), 562);
}

TEST(SchemaEntries, KeySegmentAndLocatorWordsRoundTrip) {
  KeySegmentParts s{3, 2047, true, 63, 2047};
  std::uint32_t w = pack_key_segment(s);
  // Offset, element length and element count are at the largest values of their 11, 6 and 11 bits,
  // so a field that is too narrow or overlaps its neighbour would change the word. All 32 bits are
  // in use.
  EXPECT_EQ(w, 3u | (2047u << 3) | (1u << 14) | (63u << 15) | (2047u << 21));
  KeySegmentParts back = split_key_segment(w);
  EXPECT_EQ(back.type, 3);
  EXPECT_EQ(back.offset, 2047);
  EXPECT_TRUE(back.record_number);
  EXPECT_EQ(back.element_length, 63);
  EXPECT_EQ(back.element_count, 2047);

  LocatorParts l{6, 2, 1000, 2000};
  std::uint32_t lw = pack_locator(l);
  EXPECT_EQ(lw, 6u | (2u << 3) | (1000u << 5) | (2000u << 16));
  // Unlike a key segment, a locator leaves its top five bits zero.
  EXPECT_EQ(lw >> 27, 0u);
  LocatorParts lb = split_locator(lw);
  EXPECT_EQ(lb.type, 6);
  EXPECT_EQ(lb.dims, 2);
  EXPECT_EQ(lb.offset, 1000);
  EXPECT_EQ(lb.length, 2000);
}

// Filling the last segment of an index and the last of the 90 attributes checks the size of the
// entries as well as the start of the tables. An index entry has 4 + 10 * 4 = 44 bytes, so 20 of
// them from offset 36 end at 916, where the attributes begin.
TEST(SchemaEntries, ClassRecordBytesStandWhereTheLayoutSays) {
  ClassRecord c;
  c.cls = 3070;
  c.attribute_count = 2;
  c.index_count = 1;
  c.record_number_attribute = 10001;
  c.file_name = "fund.btr";
  c.type = 1;
  c.default_subtype = 3;
  c.object_type = 8;
  c.record_length = 400;
  c.extra_length = 12;
  c.indexes[0].id = 5;
  c.indexes[0].key_bits = make_key_bits(2, 3, true);
  c.indexes[0].segments[9] = 0xA1B2C3D4;
  c.attributes[89].id = 77;
  c.attributes[89].locator = 0x01020304;
  std::uint8_t b[schema::kClassRecordSize];
  ASSERT_TRUE(encode_class(b, c));
  EXPECT_EQ(le::get_i16(b + 0), 3070);
  EXPECT_EQ(le::get_i16(b + 4), 2);
  EXPECT_EQ(le::get_i16(b + 8), 1);
  EXPECT_EQ(le::get_i16(b + 10), 10001);
  EXPECT_EQ(std::memcmp(b + 12, "fund.btr\0\0\0\0\0\0", 14), 0);
  EXPECT_EQ(le::get_i16(b + 26), 1);
  EXPECT_EQ(le::get_i16(b + 28), 3);
  EXPECT_EQ(b[30], 8);
  EXPECT_EQ(le::get_u16(b + 32), 400);
  EXPECT_EQ(le::get_u16(b + 34), 12);
  EXPECT_EQ(le::get_i16(b + 36), 5);
  // The key number fills the low five bits, the segment count starts at bit 5, and 0x400 marks a
  // unique key.
  EXPECT_EQ(le::get_u16(b + 38), 2 | (3 << 5) | 0x400);
  EXPECT_EQ(le::get_u32(b + 36 + 4 + 36), 0xA1B2C3D4u);
  EXPECT_EQ(le::get_i16(b + 916 + 89 * 12), 77);
  EXPECT_EQ(le::get_u32(b + 916 + 89 * 12 + 8), 0x01020304u);
  ClassRecord back = decode_class(b);
  EXPECT_EQ(back.file_name, "fund.btr");
  EXPECT_EQ(back.indexes[0].segment_count(), 3);
  EXPECT_EQ(back.indexes[0].key_number(), 2);
  EXPECT_TRUE(back.indexes[0].unique());

  c.file_name = "fourteen.chars";  // 14 characters: no room for the NUL
  EXPECT_FALSE(encode_class(b, c));
}

TEST(SchemaEntries, SchemaFileCreateDefinition) {
  std::uint8_t d[schema::kSchemaDefSize];
  // The buffer starts out nonzero, so a byte that the function leaves unwritten fails the
  // comparison, even where zero is expected.
  std::memset(d, 0xCC, sizeof d);
  fill_schema_create_def(d);
  const std::uint8_t expected[64] = {
      10, 0, 0x00, 0x08, 1,    0,    0, 0, 0, 0, 0x45, 0, 0, 0, 32, 0,  // file
      5,  0, 2,    0,    0x12, 0x01, 0, 0, 0, 0, 1,    0, 0, 0, 0,  0,  // kind
      7,  0, 2,    0,    0x12, 0x01, 0, 0, 0, 0, 1,    0, 0, 0, 0,  0,  // number
      9,  0, 2,    0,    0x02, 0x01, 0, 0, 0, 0, 1,    0, 0, 0, 0,  0,  // subtype
  };
  EXPECT_EQ(std::memcmp(d, expected, sizeof d), 0);
}

TEST(SchemaEntries, RawRecordsRoundTrip) {
  RawAttributeRecord a{3080, 12, 3, 1, 0, 282, 40, 10, 0};
  std::uint8_t ab[schema::kRawAttributeSize];
  encode_raw_attribute(ab, a);
  EXPECT_EQ(le::get_i16(ab + 8), 282);
  EXPECT_EQ(ab[4], 3);
  EXPECT_EQ(ab[5], 1);
  RawAttributeRecord a2 = decode_raw_attribute(ab);
  EXPECT_EQ(a2.length, 40);
  EXPECT_EQ(a2.dim1, 10);

  RawIndexRecord r;
  r.cls = 3100;
  r.id = 2;
  r.key_number = 1;
  r.segment_count = 1;
  r.paths[0] = make_path({3, 1});
  r.paths[9].subscripts[3][3] = 7;
  r.segments[9] = 0xDEADBEEF;
  std::uint8_t rb[schema::kRawIndexSize];
  encode_raw_index(rb, r);
  EXPECT_EQ(le::get_i16(rb + 24), 3);
  EXPECT_EQ(le::get_i16(rb + 26), 1);
  EXPECT_EQ(le::get_i16(rb + 28), -1);
  // A path has 40 bytes: four ids and then four levels of four subscripts, 2 bytes each. The last
  // subscript of path 9 is therefore at 24 + 9 * 40 + 38 = 422, directly before the segments at
  // 424.
  EXPECT_EQ(le::get_i16(rb + 24 + 9 * 40 + 38), 7);
  EXPECT_EQ(le::get_u32(rb + 424 + 36), 0xDEADBEEFu);
  RawIndexRecord r2 = decode_raw_index(rb);
  EXPECT_EQ(r2.paths[0].ids[1], 1);
  EXPECT_EQ(r2.segments[9], 0xDEADBEEFu);
}

}  // namespace
}  // namespace dblib
