/*
 * Checks how DMSetAttribute follows a path of numbers to a field and converts the given values
 * into it. The fixture creates one object, fills it with a marker byte and keeps a copy, so a test
 * can check both the values stored and which bytes were touched. Successful writes are read back
 * at fixed byte offsets, while refused ones are judged by return value, reported error and an
 * unchanged record. Tests that make several writes in a row take a new copy before they ask again
 * what changed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dblib/member/attribute_path.h"
#include "testsupport/member_db_test_support.h"

namespace dblib {
namespace {

using ext2test::Ext2Test;
using namespace ext2test;

// Reaches past the last field tested, the double at offset 148, which ends at 156.
constexpr std::size_t kRecord = 160;

// Holds one fresh object per test in the MemberImport profile; the base fixture must be set up
// before the library is started and the object made.
class AttributePathTest : public Ext2Test {
 protected:
  void SetUp() override {
    Ext2Test::SetUp();
    start(Profile::MemberImport);
    obj = DMNewObject(kPathClass);
    ASSERT_GE(obj, 0);
    // A record full of 0xEE shows every byte a call changes.
    std::uint8_t* p = DMObjectData(obj);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xEE, kRecord);
    DMUnlockObject(obj);
    // Taken after the fill, so it is the baseline that changed() compares with.
    before = record_of(obj, kRecord);
  }
  void TearDown() override {
    // The object goes back while the library state of the base fixture still stands.
    DMRelease(obj);
    Ext2Test::TearDown();
  }
  std::vector<std::uint8_t> now() { return record_of(obj, kRecord); }
  // Offsets whose bytes differ from the record before the call.
  std::vector<int> changed() {
    // A write that happens to store the byte already there does not show up, so the values in the
    // tests must differ from the old contents in each byte that is counted.
    std::vector<int> out;
    auto r = now();
    for (std::size_t i = 0; i < kRecord; ++i)
      if (r[i] != before[i]) out.push_back(static_cast<int>(i));
    return out;
  }
  // The vector returned by now() lives until the end of the full expression, so its data pointer
  // may be used here but must not be kept.
  std::int32_t i32_at(int off) { return le::get_i32(now().data() + off); }
  std::int16_t i16_at(int off) { return le::get_i16(now().data() + off); }
  double f64_at(int off) {
    auto r = now();
    double d;
    // Copied rather than read through a cast pointer, because an offset such as 10 need not be
    // aligned for a double.
    std::memcpy(&d, r.data() + off, 8);
    return d;
  }
  float f32_at(int off) {
    auto r = now();
    float f;
    std::memcpy(&f, r.data() + off, 4);
    return f;
  }
  std::string bytes_at(int off, int n) {
    auto r = now();
    // The explicit length keeps NUL bytes in the result, which the text tests compare.
    return std::string(reinterpret_cast<char*>(r.data() + off), static_cast<std::size_t>(n));
  }

  ObjectNumber obj = -1;
  std::vector<std::uint8_t> before;
};

TEST_F(AttributePathTest, IntegerSourcesConvertAsTheTableSays) {
  struct Case {
    std::int16_t attr;
    std::int16_t source;
    std::int32_t value;
    int offset;
    std::int32_t expected;
    bool wide;  // a 32-bit attribute
  };
  // 70000 is 0x11170, whose low 16 bits 0x1170 are 4464. The character 0xE9 must arrive as 233;
  // sign extension would make it -23.
  const Case cases[] = {
      {kI32, kSourceInt32, 123456789, 2, 123456789, true},
      {kI32, kSourceInt16, -1, 2, -1, true},        // sign-extended
      {kI16, kSourceInt32, 70000, 0, 4464, false},  // low 16 bits
      {kI16, kSourceInt16, -300, 0, -300, false},
      {kI32, kSourceChar, 0xE9, 2, 0xE9, true},  // zero-extended
  };
  for (const Case& c : cases) {
    // A character source carries its value as text, so it needs another factory than the integer
    // sources. The cast may give a negative char, which is what makes the 0xE9 case worth testing.
    AttributeValues v = c.source == kSourceChar
                            ? AttributeValues::inline_chars(std::string(1, static_cast<char>(c.value)))
                            : AttributeValues::inline_integers(c.source, {c.value});
    EXPECT_EQ(DMSetAttribute(obj, {0, c.attr}, v), 1) << c.attr << " " << c.source;
    EXPECT_EQ(c.wide ? i32_at(c.offset) : i16_at(c.offset), c.expected) << c.attr << " " << c.source;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(AttributePathTest, FloatSourcesKeepTheirPrecisionInADoubleAttribute) {
  // A float source comes as a double: a double attribute takes it as it is;
  // the other types round it to a float first.
  const double almost3 = 2.99999999;  // 3.0 once rounded to a float
  struct Case {
    std::int16_t attr, source;
    double value;
    double expected;
  };
  // 1e300 is far beyond the range of a float, so that row fails if a double attribute is ever
  // filled by way of a float. The integer rows show the order of steps: a float source rounds to
  // 3.0 and then truncates to 3, while a double source truncates directly to 2.
  const Case cases[] = {
      {kF64, kSourceFloat, 0.1, 0.1},     {kF64, kSourceDouble, 0.1, 0.1},
      {kF64, kSourceFloat, 1e300, 1e300}, {kF32, kSourceFloat, 0.1, static_cast<double>(0.1f)},
      {kI32, kSourceFloat, almost3, 3},   {kI32, kSourceDouble, almost3, 2},
      {kI16, kSourceFloat, -almost3, -3}, {kI16, kSourceDouble, -almost3, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.attr) + " from " + std::to_string(c.source) + " " +
                 std::to_string(c.value));
    ASSERT_EQ(DMSetAttribute(obj, {0, c.attr}, AttributeValues::inline_reals(c.source, {c.value})), 1);
    // The branches have a common type of double, which holds each of these integers and floats
    // exactly, so the plain equality below is sound.
    const double got = c.attr == kF64   ? f64_at(10)
                       : c.attr == kF32 ? f32_at(6)
                       : c.attr == kI32 ? i32_at(2)
                                        : i16_at(0);
    EXPECT_EQ(got, c.expected);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(AttributePathTest, RealSourcesRoundAndTruncate) {
  DMSetAttribute(obj, {0, kI32}, AttributeValues::inline_reals(kSourceDouble, {2.9}));
  EXPECT_EQ(i32_at(2), 2);
  // Truncation goes toward zero; rounding down would give -3.
  DMSetAttribute(obj, {0, kI32}, AttributeValues::inline_reals(kSourceDouble, {-2.9}));
  EXPECT_EQ(i32_at(2), -2);
  DMSetAttribute(obj, {0, kF32}, AttributeValues::inline_reals(kSourceDouble, {1.0 / 3.0}));
  EXPECT_EQ(f32_at(6), 1.0f / 3.0f);
  DMSetAttribute(obj, {0, kF32}, AttributeValues::inline_integers(kSourceInt32, {-7}));
  EXPECT_EQ(f32_at(6), -7.0f);
  DMSetAttribute(obj, {0, kF64}, AttributeValues::inline_integers(kSourceInt16, {-5}));
  EXPECT_EQ(f64_at(10), -5.0);
  // Far outside any integer: saturated, never undefined.
  DMSetAttribute(obj, {0, kI16}, AttributeValues::inline_reals(kSourceDouble, {1e300}));
  // The largest value of a wider signed integer has 0xFFFF as its low 16 bits, which read as -1.
  // Saturating to 16 bits would have given 32767.
  EXPECT_EQ(i16_at(0), -1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(AttributePathTest, SubscriptsAddressRowsAndElements) {
  // Row 2 of a 3 x 4 grid: elements 8 to 11.
  ASSERT_EQ(
      DMSetAttribute(obj, {0, kGrid, 1, 2}, AttributeValues::inline_integers(kSourceInt16, {1, 2, 3, 4})), 1);
  std::vector<int> expect;
  // The grid starts at offset 28 and a row is 4 elements of 2 bytes, so row 2 begins 2 x 4 x 2 =
  // 16 bytes in and covers offsets 44 to 51.
  for (int i = 28 + 16; i < 28 + 24; ++i) expect.push_back(i);
  EXPECT_EQ(changed(), expect);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(i16_at(28 + 16 + 2 * k), k + 1);
  // A new baseline, so that the next check sees the single element and not the row written before
  // it.
  before = now();
  // Element (2, 3) alone: element 11.
  ASSERT_EQ(DMSetAttribute(obj, {0, kGrid, 1, 2, 1, 3}, AttributeValues::inline_integers(kSourceInt16, {-2})),
            1);
  // Element 11 lies 22 bytes into the grid. It held 4 (04 00) and now holds -2 (FE FF), so both
  // bytes count as changed.
  EXPECT_EQ(changed(), (std::vector<int>{28 + 22, 28 + 23}));
  EXPECT_EQ(i16_at(28 + 22), -2);
  // A path end in place of a subscript marker, then one more path end.
  before = now();
  // The path names row 0 and then ends, so the four values fill that row: 8 bytes.
  ASSERT_EQ(DMSetAttribute(obj, {0, kGrid, 1, 0, -1, -1},
                           AttributeValues::inline_integers(kSourceInt16, {5, 6, 7, 8})),
            1);
  EXPECT_EQ(changed().size(), 8u);
  EXPECT_EQ(i16_at(28), 5);
  // Values through a pointer: all 4 elements of a one-dimensional array.
  const std::int32_t values[4] = {-1, 65536, 7, 8};
  ASSERT_EQ(DMSetAttribute(obj, {0, kI32s}, AttributeValues::from_pointer(kSourceInt32, values)), 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(i32_at(124 + 4 * k), values[k]);
  const double reals[2] = {1.5, -2.25};
  ASSERT_EQ(DMSetAttribute(obj, {0, kF64s}, AttributeValues::from_pointer(kSourceDouble, reals)), 1);
  EXPECT_EQ(f64_at(140), 1.5);
  EXPECT_EQ(f64_at(148), -2.25);
  EXPECT_TRUE(errors.empty());
}

TEST_F(AttributePathTest, TextsFillTheirLengthWithNuls) {
  ASSERT_EQ(DMSetAttribute(obj, {0, kChars10}, AttributeValues::inline_texts({"ABC"})), 1);
  // The length 10 is given because the literal contains NULs, at which a plain string would stop.
  EXPECT_EQ(bytes_at(18, 10), std::string("ABC\0\0\0\0\0\0\0", 10));
  // Too long: cut to the text length.
  DMSetAttribute(obj, {0, kChars10}, AttributeValues::inline_texts({"ABCDEFGHIJKLM"}));
  // A text that fills its field leaves no room for a terminator, so readers must go by the field
  // length.
  EXPECT_EQ(bytes_at(18, 10), "ABCDEFGHIJ");
  // One row of a grid of texts; then all three rows from texts inline.
  DMSetAttribute(obj, {0, kCharGrid, 1, 1}, AttributeValues::inline_texts({"HELLO"}));
  // Rows are 8 bytes long, so row 1 of the grid at 52 starts at 60.
  EXPECT_EQ(bytes_at(60, 8), std::string("HELLO\0\0\0", 8));
  DMSetAttribute(obj, {0, kCharGrid}, AttributeValues::inline_texts({"A", "BB", "CCC"}));
  EXPECT_EQ(bytes_at(52, 24), std::string("A\0\0\0\0\0\0\0BB\0\0\0\0\0\0CCC\0\0\0\0\0", 24));
  // Source 2 through a pointer: consecutive texts of the text length.
  const char block[24] = {'x', 'y', 0, 0, 0, 0, 0, 0, 'L', 'O', 'N', 'G', 'T', 'E', 'X', 'T', 'z', 0};
  DMSetAttribute(obj, {0, kCharGrid}, AttributeValues::from_pointer(kSourceChar, block));
  EXPECT_EQ(bytes_at(52, 24), std::string(block, 24));
  // An inline character stores one character; a number its low byte.
  DMSetAttribute(obj, {0, kChar}, AttributeValues::inline_chars("Q"));
  EXPECT_EQ(bytes_at(120, 1), "Q");
  // 0x141 has the low byte 0x41, the letter A.
  DMSetAttribute(obj, {0, kChar}, AttributeValues::inline_integers(kSourceInt16, {0x141}));
  EXPECT_EQ(bytes_at(120, 1), "A");
  DMSetAttribute(obj, {0, kChar}, AttributeValues::inline_texts({"Zed"}));
  EXPECT_EQ(bytes_at(120, 1), "Z");
  // A subscripted character of a text takes one character of the source.
  before = now();
  DMSetAttribute(obj, {0, kChars10, 1, 4}, AttributeValues::inline_texts({"!?"}));
  // Character 4 of the text at 18 is offset 22. Nothing behind it is cleared, unlike a write of
  // the whole text.
  EXPECT_EQ(changed(), std::vector<int>{22});
  EXPECT_EQ(bytes_at(22, 1), "!");
  EXPECT_TRUE(errors.empty());
}

TEST_F(AttributePathTest, StructurePathsAddTheMemberOffsets) {
  // A 0 in the path steps into a structure and the next number picks the member; this one lies at
  // the structure's own start, 76.
  ASSERT_EQ(DMSetAttribute(obj, {0, kStruct, 0, 1}, AttributeValues::inline_integers(kSourceInt32, {4242})),
            1);
  EXPECT_EQ(i32_at(76), 4242);
  ASSERT_EQ(
      DMSetAttribute(obj, {0, kStructs, 1, 2, 0, 2}, AttributeValues::inline_reals(kSourceDouble, {2.5})), 1);
  // Row 2 of 8-byte structures is 16 bytes in, and the chosen member 4 more: 84 + 16 + 4 = 104.
  EXPECT_EQ(f32_at(84 + 16 + 4), 2.5f);
  // Counts both writes, 4 bytes each, because the baseline is still the one from the set-up.
  EXPECT_EQ(changed().size(), 8u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(AttributePathTest, BadPathsAndTypesReportAndWriteNothing) {
  struct Case {
    std::vector<std::int16_t> path;
    AttributeValues values;
    int code;
    std::string word;
  };
  // Grouped by error code: 143 for a step that leads nowhere, 144 for a subscript out of range
  // (the grid has rows 0 to 2 and columns 0 to 3), 145 for a wrong step marker, 146 for a source
  // that does not suit the attribute, 147 for a path that stops at something which cannot be set
  // as a value. The word is the offending number; for 146 it is the source type, and an empty path
  // reports -1.
  const std::vector<Case> cases = {
      {{5, kI16}, AttributeValues::inline_integers(kSourceInt16, {1}), 143, "5"},
      {{0, 999}, AttributeValues::inline_integers(kSourceInt16, {1}), 143, "999"},
      {{0, kI16, 7}, AttributeValues::inline_integers(kSourceInt16, {1}), 143, "7"},
      {{}, AttributeValues::inline_integers(kSourceInt16, {1}), 143, "-1"},
      {{0, kGrid, 1, 3}, AttributeValues::inline_integers(kSourceInt16, {1}), 144, "3"},
      {{0, kGrid, 1, -2}, AttributeValues::inline_integers(kSourceInt16, {1}), 144, "-2"},
      {{0, kGrid, 1, 0, 1, 4}, AttributeValues::inline_integers(kSourceInt16, {1}), 144, "4"},
      {{0, kGrid, 2, 0}, AttributeValues::inline_integers(kSourceInt16, {1}), 145, "2"},
      {{0, kStructs, 0, 1}, AttributeValues::inline_integers(kSourceInt32, {1}), 145, "0"},
      {{0, kI16}, AttributeValues::inline_texts({"12"}), 146, "7"},
      {{0, kF64}, AttributeValues::inline_texts({"12"}), 146, "7"},
      {{0, kI16}, AttributeValues::inline_integers(9, {1}), 146, "9"},
      {{0, kTextPtr}, AttributeValues::inline_texts({"text"}), 146, "7"},
      {{0, kStruct}, AttributeValues::inline_integers(kSourceInt32, {1}), 147, "6"},
      {{0, kStruct, -1}, AttributeValues::inline_integers(kSourceInt32, {1}), 147, "6"},
      {{0, kStructs, 1, 1}, AttributeValues::inline_integers(kSourceInt32, {1}), 147, "6"},
      {{0, kObject}, AttributeValues::inline_integers(kSourceInt32, {1}), 147, "7"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the count of exactly one error belongs to this call.
    errors.clear();
    EXPECT_EQ(DMSetAttribute(obj, std::span<const std::int16_t>(c.path), c.values), 0)
        << c.code << " " << c.word;
    ASSERT_EQ(errors.size(), 1u) << c.code << " " << c.word;
    EXPECT_EQ(errors[0].code, c.code);
    EXPECT_EQ(errors[0].routine, "DMSetAttribute");
    EXPECT_EQ(errors[0].flag, 0);
    EXPECT_EQ(errors[0].values, c.word);
    // The baseline from the set-up serves all cases, since none of them may write.
    EXPECT_EQ(now(), before) << c.code << " " << c.word;
  }
}

TEST_F(AttributePathTest, NoObjectAndFreedObjectsAreLeftAlone) {
  // A negative object number is refused without a report, while the freed number below is reported
  // as 108.
  EXPECT_EQ(DMSetAttribute(-1, {0, kI16}, AttributeValues::inline_integers(kSourceInt16, {1})), 0);
  EXPECT_TRUE(errors.empty());
  ObjectNumber other = DMNewObject(kPathClass);
  DMRelease(other);
  EXPECT_EQ(DMSetAttribute(other, {0, kI16}, AttributeValues::inline_integers(kSourceInt16, {1})), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 108);
}

TEST_F(AttributePathTest, ElementsOutsideASmallInstanceAreRefused) {
  // An instance cut short (as no object of the library is): the values
  // that would lie past it are refused, the record stays as it was.
  Chunk* cache = schema_state().cache_pool;
  // The new chunk takes the same number as the old one, so obj still leads to it, now with 40
  // bytes.
  free_chunk(cache, obj);
  std::uint8_t* p = alloc_chunk(cache, obj, 40);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0, 40);
  // The chunk was just zeroed, so the class number has to be put back at its front.
  le::put_i16(p, kPathClass);
  // The first field fits into the short instance and must still be accepted; the doubles at offset
  // 140 must not.
  EXPECT_EQ(DMSetAttribute(obj, {0, kI16}, AttributeValues::inline_integers(kSourceInt16, {7})), 1);
  EXPECT_EQ(DMSetAttribute(obj, {0, kF64s}, AttributeValues::inline_reals(kSourceDouble, {1, 2})), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 110);
}

}  // namespace
}  // namespace dblib
