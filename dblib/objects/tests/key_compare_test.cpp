/*
 * Checks the three uses of an index entry's packed segments: comparing two keys, extracting a key
 * from a record and assembling a search key from arguments. The offset of a segment points into
 * the record, while in a key the segments follow each other without gaps, so each use has to step
 * on by the right length per segment type. The tests need no database; only the last one opens a
 * file, to read back what was logged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/objects/search.h"
#include "dblib/schema/key_compare.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/scratch_dir.h"

namespace dblib {
namespace {

std::uint32_t seg(int type, int offset, int element_length, int count, bool record_number = false) {
  KeySegmentParts p;
  p.type = static_cast<std::uint8_t>(type);
  p.offset = static_cast<std::uint16_t>(offset);
  p.element_length = static_cast<std::uint8_t>(element_length);
  p.element_count = static_cast<std::uint16_t>(count);
  p.record_number = record_number;
  return pack_key_segment(p);
}

// Segments are compared in the order given here, so the first one in the list weighs most.
IndexEntry index_of(std::initializer_list<std::uint32_t> segments, bool unique = true) {
  IndexEntry e;
  e.id = 1;
  int n = 0;
  for (std::uint32_t s : segments) e.segments[static_cast<std::size_t>(n++)] = s;
  e.key_bits = make_key_bits(0, n, unique);
  return e;
}

// Starts out all zero, so text() needs to write no terminator. The setters return the object,
// which lets a temporary key be filled and passed in one expression; it lives until that
// expression ends.
struct Key {
  std::uint8_t b[80] = {};
  Key& text(int at, const char* t) {
    std::memcpy(b + at, t, std::strlen(t));
    return *this;
  }
  Key& i16(int at, int v) {
    le::put_i16(b + at, static_cast<std::int16_t>(v));
    return *this;
  }
  Key& i32(int at, std::int32_t v) {
    le::put_i32(b + at, v);
    return *this;
  }
  Key& f32(int at, float v) {
    std::memcpy(b + at, &v, 4);
    return *this;
  }
  Key& f64(int at, double v) {
    std::memcpy(b + at, &v, 8);
    return *this;
  }
};

TEST(KeyCompare, TextsIgnoreCaseButSingleBytesCompareUnsigned) {
  IndexEntry name = index_of({seg(0, 0, 1, 10)});
  EXPECT_EQ(_DMCompareIndexes(name, Key().text(0, "smith").b, Key().text(0, "SMITH").b), 0);
  // Compared as plain bytes, "adams" would come after "Baker", because lower-case letters have the
  // higher codes.
  EXPECT_EQ(_DMCompareIndexes(name, Key().text(0, "adams").b, Key().text(0, "Baker").b), -1);
  // Characters after a NUL do not count.
  Key a, b;
  a.text(0, "ab");
  b.text(0, "ab");
  // Byte 2 is already NUL in both keys, so the comparison has ended before this difference.
  b.b[3] = 'z';
  EXPECT_EQ(_DMCompareIndexes(name, a.b, b.b), 0);

  IndexEntry letter = index_of({seg(0, 0, 1, 1)});
  // With a single character the case counts: 'a' is 0x61 and 'B' is 0x42, so 'a' is the greater.
  EXPECT_EQ(_DMCompareIndexes(letter, Key().text(0, "a").b, Key().text(0, "B").b), 1);
  Key high;
  // 0xE9 is 233 unsigned and above 'z' at 122. Taken as a signed char it would be negative and
  // come first.
  high.b[0] = 0xE9;
  EXPECT_EQ(_DMCompareIndexes(letter, high.b, Key().text(0, "z").b), 1);
}

TEST(KeyCompare, NumbersCompareSignedInTheirOwnPrecision) {
  struct Case {
    IndexEntry entry;
    Key a, b;
    int expected;
  };
  // The values fail under a wrong width or sign: -5 would be 65531 unsigned, 100000 does not fit
  // 16 bits, and 2.0000001 rounds to exactly 2.0 as a float, so it has to be compared as a double.
  std::vector<Case> cases = {
      {index_of({seg(1, 0, 2, 1)}), Key().i16(0, -5), Key().i16(0, 3), -1},
      {index_of({seg(2, 0, 4, 1)}), Key().i32(0, 100000), Key().i32(0, -100000), 1},
      {index_of({seg(3, 0, 4, 1)}), Key().f32(0, 1.5f), Key().f32(0, 1.5f), 0},
      {index_of({seg(3, 0, 4, 1)}), Key().f32(0, -0.25f), Key().f32(0, 0.25f), -1},
      {index_of({seg(4, 0, 8, 1)}), Key().f64(0, 2.0000001), Key().f64(0, 2.0), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(_DMCompareIndexes(c.entry, c.a.b, c.b.b), c.expected);
}

TEST(KeyCompare, AnIntegerArrayIsSteppedOverByItsWholeLength) {
  // Three 16-bit integers, then a 4-character text at key byte 6.
  IndexEntry e = index_of({seg(1, 0, 2, 3), seg(0, 6, 1, 4)});
  Key a, b;
  a.i16(0, 1).i16(2, 2).i16(4, 3).text(6, "aaaa");
  b.i16(0, 1).i16(2, 2).i16(4, 3).text(6, "bbbb");
  EXPECT_EQ(_DMCompareIndexes(e, a.b, b.b), -1);
  // A later element of the array decides before the text.
  b.i16(4, 2);
  EXPECT_EQ(_DMCompareIndexes(e, a.b, b.b), 1);
}

TEST(KeyCompare, SecondSegmentDecidesOnlyWhenTheFirstIsEqual) {
  IndexEntry e = index_of({seg(0, 0, 1, 10), seg(1, 10, 2, 1)});
  EXPECT_EQ(_DMCompareIndexes(e, Key().text(0, "BANK").i16(10, 5).b, Key().text(0, "bank").i16(10, 7).b), -1);
  // "BANL" against "bank" settles it at the first segment; the integers 5 and 7 would have said
  // the opposite.
  EXPECT_EQ(_DMCompareIndexes(e, Key().text(0, "BANL").i16(10, 5).b, Key().text(0, "bank").i16(10, 7).b), 1);
}

TEST(KeyCompare, ExtractKeyCopiesValueSegmentsOnly) {
  std::uint8_t record[40] = {};
  std::memcpy(record + 4, "NAME", 4);
  le::put_i16(record + 20, 77);
  IndexEntry e = index_of({seg(0, 4, 1, 6), seg(6, 10, 8, 1), seg(1, 20, 2, 1)});
  std::uint8_t key[80];
  // The filler makes any byte that ExtractKey fails to write show up in the checks below.
  std::memset(key, 0xAA, sizeof key);
  // The structure segment adds nothing, so the length is 6 + 2 = 8 and the integer from record
  // offset 20 lands at key byte 6.
  EXPECT_EQ(ExtractKey(record, sizeof record, e, key), 8);
  EXPECT_EQ(std::memcmp(key, "NAME\0\0", 6), 0);
  EXPECT_EQ(le::get_i16(key + 6), 77);
  // Bytes past the record read as zeros.
  IndexEntry tail = index_of({seg(0, 36, 1, 8)});
  EXPECT_EQ(ExtractKey(record, sizeof record, tail, key), 8);
  EXPECT_EQ(key[5], 0);
  EXPECT_EQ(KeyLength(index_of(
                {seg(0, 0, 1, 20), seg(1, 20, 2, 3), seg(2, 26, 4, 1), seg(4, 30, 8, 1), seg(7, 0, 4, 1)})),
            20 + 6 + 4 + 8);
}

TEST(KeyCompare, SearchKeysAreAssembledPerSegmentType) {
  IndexEntry e =
      index_of({seg(0, 0, 1, 20), seg(1, 20, 2, 1), seg(0, 22, 1, 1), seg(3, 23, 4, 1), seg(1, 27, 2, 2)});
  std::int16_t pair[2] = {-1, 9};
  std::uint8_t key[80];
  int n =
      assemble_search_key(e, {KeyArg("SMITH"), KeyArg(42), KeyArg(0x141), KeyArg(2.5), KeyArg(pair)}, key);
  EXPECT_EQ(n, 20 + 2 + 1 + 4 + 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 5), "SMITH");
  for (int i = 5; i < 20; ++i) EXPECT_EQ(key[i], 0) << i;
  EXPECT_EQ(le::get_i16(key + 20), 42);
  EXPECT_EQ(key[22], 0x41);
  float f;
  std::memcpy(&f, key + 23, 4);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(le::get_i16(key + 27), -1);
  EXPECT_EQ(le::get_i16(key + 29), 9);
  // A text longer than the segment is cut to it.
  n = assemble_search_key(index_of({seg(0, 0, 1, 4)}), {KeyArg("LONGER")}, key);
  EXPECT_EQ(n, 4);
  // The H of "SMITH" from the first key stood here, so the call has also cleared the buffer past
  // the four bytes it reports.
  EXPECT_EQ(key[4], 0);
}

TEST(KeyCompare, AnUnknownTypeIsLoggedAndCoversNothing) {
  testsupport::ScratchDir dir;
  dos::Handle log = -1;
  ASSERT_EQ(dos::create(dir.file("log"), &log), dos::kOk);
  library_settings().log_file = log;
  // A structure segment, then a 16-bit integer read at key byte 0.
  IndexEntry e = index_of({seg(6, 0, 4, 1), seg(1, 0, 2, 1)});
  e.id = 7;
  EXPECT_EQ(_DMCompareIndexes(e, Key().i16(0, 1).b, Key().i16(0, 2).b), -1);
  // The handle is taken out of the global settings before it is closed, so nothing can log to a
  // closed file.
  library_settings().log_file = -1;
  dos::close(log);
  EXPECT_EQ(dir.read("log"), "_DMCompareIndexes(7,...): invalid type 6\r\n");
}

}  // namespace
}  // namespace dblib
