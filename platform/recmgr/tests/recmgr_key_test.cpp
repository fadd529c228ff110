/*
 * Checks how key values become bytes that sort in key order, and which file definitions the parser
 * accepts. Each test lays out a definition as a FileLayout and passes its bytes through
 * parse_file_def; the key tests then encode values under the parsed FileDef and compare the
 * results as plain strings. The order and equality tests go through one_key, which builds a
 * one-segment definition, and enc, which places a value in a record and encodes it. The tests keep
 * no state between them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/recmgr_key.h"
#include "platform/recmgr/tests/recmgr_test_util.h"

namespace {

using recmgr::FileDef;
using recmgr::KeyDef;

// Copies the float's own bytes, so the record holds it in the machine's representation, sign bit
// included.
std::string bytes_of_float(float f) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &f, 4);
  return s;
}
std::string bytes_of_double(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}

// The single segment starts at position 1, which is offset 0 of an 80-byte record. A refused
// definition is reported by EXPECT, since ASSERT cannot be used in a function that returns a
// value.
FileDef one_key(std::uint16_t length, std::uint16_t flags, std::uint8_t type) {
  recmgr_test::FileLayout s;
  s.record_length = 80;
  s.keys = {{{1, length, static_cast<std::uint16_t>(flags | recmgr_test::kExt), type}}};
  std::vector<std::uint8_t> b = s.bytes();
  FileDef f;
  EXPECT_EQ(recmgr::parse_file_def(b.data(), b.size(), &f), 0);
  return f;
}

// A value shorter than the segment is followed by zero bytes: "B" under a 4-byte key is encoded
// from 42 00 00 00.
std::string enc(const FileDef& f, const std::string& v) {
  std::string rec(80, '\0');
  rec.replace(0, v.size(), v);
  return recmgr::encode_record_key(f, f.keys[0], reinterpret_cast<const std::uint8_t*>(rec.data()));
}

struct OrderCase {
  const char* what;
  std::uint16_t length;
  std::uint16_t flags;
  std::uint8_t type;
  // For a descending key this means key order, so the largest value stands first.
  std::vector<std::string> ascending;  // each strictly before the next
};

// Raw little-endian bytes would fail here: 1 is 01 00 and 256 is 00 01, so 256 would sort first.
// std::string compares its characters as unsigned bytes, which is also how SQLite orders BLOBs.
TEST(RecmgrKey, EncodedBytesSortInKeyOrder) {
  using recmgr_test::le16;
  using recmgr_test::le32;
  const std::vector<OrderCase> cases = {
      {"int16",
       2,
       0,
       recmgr::kTypeInteger,
       {le16(-32768), le16(-2), le16(-1), le16(0), le16(1), le16(256), le16(32767)}},
      {"int32",
       4,
       0,
       recmgr::kTypeInteger,
       {le32(INT32_MIN), le32(-70000), le32(0), le32(65536), le32(INT32_MAX)}},
      {"autoinc", 4, 0, recmgr::kTypeAutoIncrement, {le32(-5), le32(0), le32(7), le32(1 << 20)}},
      {"unsigned", 2, 0, recmgr::kTypeUnsigned, {le16(0), le16(1), le16(0x7FFF), le16(0x8000), le16(0xFFFF)}},
      {"float",
       4,
       0,
       recmgr::kTypeFloat,
       {bytes_of_float(-1e30f), bytes_of_float(-2.5f), bytes_of_float(-1e-30f), bytes_of_float(0.0f),
        bytes_of_float(1e-30f), bytes_of_float(3.0f), bytes_of_float(1e30f)}},
      {"double",
       8,
       0,
       recmgr::kTypeFloat,
       {bytes_of_double(-1e300), bytes_of_double(-0.5), bytes_of_double(0.0), bytes_of_double(0.25),
        bytes_of_double(1e300)}},
      {"string whole bytes",
       4,
       0,
       recmgr::kTypeString,
       {std::string("AB\0\0", 4), std::string("AB\0x", 4), "ABa", "B", "a"}},
      {"string collated", 4, recmgr_test::kAcs, recmgr::kTypeString, {"ABC", "abd", "ABE", "b"}},
      {"descending int16",
       2,
       recmgr::segdef::kFlagDescending,
       recmgr::kTypeInteger,
       {le16(5), le16(0), le16(-5)}},
  };
  for (const OrderCase& c : cases) {
    FileDef f = one_key(c.length, c.flags, c.type);
    // Comparing neighbours is enough, because a strict order carries over: a < b and b < c give a
    // < c.
    for (std::size_t i = 1; i < c.ascending.size(); ++i)
      EXPECT_LT(enc(f, c.ascending[i - 1]), enc(f, c.ascending[i])) << c.what << " at " << i;
  }
}

TEST(RecmgrKey, EqualKeys) {
  FileDef fl = one_key(4, 0, recmgr::kTypeFloat);
  // The two zeros differ in the sign bit but are equal as numbers, so their encodings must not
  // differ.
  EXPECT_EQ(enc(fl, bytes_of_float(-0.0f)), enc(fl, bytes_of_float(0.0f)));
  FileDef up = one_key(5, recmgr_test::kAcs, recmgr::kTypeString);
  EXPECT_EQ(enc(up, "smith"), enc(up, "SMITH"));
  FileDef plain = one_key(5, 0, recmgr::kTypeString);
  EXPECT_NE(enc(plain, "smith"), enc(plain, "SMITH"));
}

// A key buffer holds the segments packed one after another, while a record holds them at their own
// positions. Both routes must give the same sortable bytes, or a search would miss the stored key.
TEST(RecmgrKey, BufferKeyMatchesRecordKeyAndExtractGivesRawBytes) {
  recmgr_test::FileLayout s;
  s.record_length = 20;
  s.keys = {{{5, 2, recmgr_test::kExt, recmgr::kTypeInteger}, {10, 3, recmgr_test::kAcs, 0}}};
  std::vector<std::uint8_t> b = s.bytes();
  FileDef f;
  ASSERT_EQ(recmgr::parse_file_def(b.data(), b.size(), &f), 0);
  std::string rec(20, '.');
  // Positions count from 1, so segments at 5 and 10 start at offsets 4 and 9; packed, they take 2
  // + 3 = 5 bytes.
  rec.replace(4, 2, recmgr_test::le16(-3));
  rec.replace(9, 3, "abc");
  std::uint8_t key[5];
  recmgr::extract_key(f.keys[0], reinterpret_cast<const std::uint8_t*>(rec.data()), key);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 5), recmgr_test::le16(-3) + "abc");
  EXPECT_EQ(recmgr::encode_buffer_key(f, f.keys[0], key),
            recmgr::encode_record_key(f, f.keys[0], reinterpret_cast<const std::uint8_t*>(rec.data())));
}

struct BadDefinition {
  const char* what;
  recmgr_test::FileLayout def;
  std::size_t cut;  // bytes taken off the end
  std::int16_t status;
};

TEST(RecmgrFileDef, RefusedDefinitions) {
  using recmgr_test::kExt;
  // The cases that cut bytes off pass acs = false, so that the cut falls in the file or segment
  // part and not in a collating sequence behind it.
  auto def = [](std::uint16_t reclen, std::vector<std::vector<recmgr_test::Seg>> keys, bool acs = true) {
    recmgr_test::FileLayout s;
    s.record_length = reclen;
    s.keys = std::move(keys);
    s.collating = acs;
    return s;
  };
  // Each case breaks one rule. A 4-byte segment at 9 would end at 12 in a 10-byte record; segments
  // of 50 and 40 bytes fit their 100-byte record but make a 90-byte key, over the limit of 80.
  const std::vector<BadDefinition> cases = {
      {"short file def", def(10, {}, false), 10, recmgr::kStatusDataBufferShort},
      {"short segments", def(10, {{{1, 2, 0}}}, false), 4, recmgr::kStatusDataBufferShort},
      {"record length 0", def(0, {}), 0, recmgr::kStatusInvalidRecordLength},
      {"segment past fixed part", def(10, {{{9, 4, 0}}}), 0, recmgr::kStatusInvalidKeyPosition},
      {"position 0", def(10, {{{0, 2, 0}}}), 0, recmgr::kStatusInvalidKeyPosition},
      {"integer of 3 bytes", def(10, {{{1, 3, kExt, 1}}}), 0, recmgr::kStatusInvalidKeyType},
      {"unknown type", def(10, {{{1, 2, kExt, 7}}}), 0, recmgr::kStatusInvalidKeyType},
      {"null key", def(10, {{{1, 2, recmgr::segdef::kFlagNull}}}), 0, recmgr::kStatusInvalidKeyType},
      {"key longer than 80", def(100, {{{1, 50, 0}, {51, 40, 0}}}), 0, recmgr::kStatusInvalidKeyLength},
      {"collating asked, none given", def(10, {{{1, 4, recmgr_test::kAcs}}}, false), 0,
       recmgr::kStatusInvalidCollating},
  };
  for (const BadDefinition& c : cases) {
    std::vector<std::uint8_t> b = c.def.bytes();
    b.resize(b.size() - c.cut);
    recmgr::FileDef f;
    EXPECT_EQ(recmgr::parse_file_def(b.data(), b.size(), &f), c.status) << c.what;
  }
}

TEST(RecmgrFileDef, SchemaFileDefification) {
  // Three 16-bit integer segments, modifiable, the last ending the key.
  recmgr_test::FileLayout s;
  s.record_length = 10;
  s.file_flags = 0x45;
  const std::uint16_t f = recmgr_test::kExt | recmgr_test::kMod;
  s.keys = {{{5, 2, f, 1}, {7, 2, f, 1}, {9, 2, f, 1}}};
  std::vector<std::uint8_t> b = s.bytes();
  // 16 bytes of file definition, three segments of 16 bytes each, and 265 bytes of collating
  // sequence.
  ASSERT_EQ(b.size(), 16u + 48u + 265u);
  recmgr::FileDef out;
  ASSERT_EQ(recmgr::parse_file_def(b.data(), b.size(), &out), 0);
  EXPECT_TRUE(out.variable);
  // The three segments form one key, whose length is their sum, 3 * 2 = 6.
  ASSERT_EQ(out.keys.size(), 1u);
  EXPECT_EQ(out.keys[0].segments.size(), 3u);
  EXPECT_EQ(out.keys[0].length, 6);
  EXPECT_FALSE(out.keys[0].duplicates);
  EXPECT_TRUE(out.keys[0].modifiable);
  EXPECT_TRUE(out.has_collating);
  EXPECT_EQ(out.collating_table['q'], 'Q');
  EXPECT_EQ(recmgr::file_def_length(b.data(), b.size() + 0), b.size());
}

}  // namespace
