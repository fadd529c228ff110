/*
 * Checks the session field table and the record loader. The layout tests ask for field places and
 * use the typed accessors on an image in memory, with no file. The load tests build a file's bytes
 * with SessionFileBuilder, write and open it through the fixture, and call TransferSessionRecord
 * until it returns 0. They then compare the count of records, the bytes of the image and the
 * diagnostic text that the fixture's hook gathered. Image and log live as long as one test, so a
 * second load in the same test works on what the first one left.
 */
#include "memberimport/session/session_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "memberimport/session/session_layout.h"
#include "memberimport/session/tests/session_file_builder.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/scratch_dir.h"

namespace {

using namespace memberimport;
using memberimport_test::SessionFileBuilder;

class MiSessionLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dblib::HostHooks hooks;
    // Messages are joined without a separator, as they carry no line end, so a test compares the
    // whole text and an empty log proves that nothing was reported.
    hooks.DebugMessage = [this](const std::string& text) { log_ += text; };
    dblib::set_host_hooks(hooks);
  }
  void TearDown() override {
    if (file_ >= 0) dos::close(file_);
    // The hook captures this fixture, so it must be replaced before the fixture is destroyed, or a
    // later message would write into a dead object.
    dblib::set_host_hooks({});
  }

  // Writes the file and opens it for reading.
  void Open(const SessionFileBuilder& b) {
    dir_.write("S.QV", b.bytes);
    ASSERT_EQ(dos::open(dir_.file("S.QV"), dos::Access::Read, &file_), dos::kOk);
  }
  // Loads the whole file; the number of records that returned 1.
  int Load(const SessionFileBuilder& b) {
    Open(b);
    // A record that is skipped whole counts too, because skipping returns 1; the record that the
    // end of the file cuts short returns 0 and is not counted.
    int n = 0;
    while (TransferSessionRecord(file_, image_)) ++n;
    return n;
  }
  std::string Field(int group, int id) {
    const SessionField f = OldSessionLayout(image_, group, id);
    // The length comes from the field table and not from a NUL, so comparisons cover the padding
    // and untouched bytes as well.
    return std::string(reinterpret_cast<const char*>(f.data), static_cast<std::size_t>(f.size));
  }
  // Number of nonzero bytes of the image.
  int NonZero() const {
    int n = 0;
    for (std::uint8_t b : image_.bytes) n += b != 0;
    return n;
  }

  testsupport::ScratchDir dir_;
  dos::Handle file_ = -1;
  OldSessionImage image_;
  std::string log_;
};

// A size of 0 means that the pair has no field. Group and id come from the file as signed 16-bit
// numbers, so negative and very large pairs must give 0 as well, not an index outside the table.
TEST(MiSessionLayoutTest, FieldSizesOfTheTable) {
  struct Case {
    int group, id, size;
  } cases[] = {
      {1, 1, 2},     {1, 2, 80},    {1, 3, 0},     {1, 9, 0},   {1, 12, 2},    {2, 15, 8}, {2, 19, 32},
      {3, 1, 180},   {3, 19, 12},   {4, 20, 24},   {5, 13, 40}, {6, 1, 0},     {6, 31, 4}, {7, 5, 0},
      {7, 94, 4960}, {7, 96, 4},    {7, 97, 0},    {8, 3, 3},   {9, 52, 4},    {9, 53, 0}, {10, 14, 40},
      {11, 5, 4},    {12, 60, 0},   {12, 62, 144}, {13, 2, 0},  {13, 14, 200}, {14, 1, 0}, {15, 1, 308},
      {15, 5, 80},   {15, 6, 9},    {15, 7, 0},    {16, 1, 0},  {0, 0, 0},     {-1, 1, 0}, {1, -1, 0},
      {1, 1000, 0},  {32767, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OldSessionFieldPlace(c.group, c.id).size, c.size) << c.group << "," << c.id;
}

TEST(MiSessionLayoutTest, FieldsCoverTheImageOnceExceptTheSharedPairs) {
  // Counts for each byte of the image how many fields cover it. At the end 0 would be a gap and 2
  // an overlap, so each byte must have exactly 1.
  std::vector<int> users(kSessionImageBytes, 0);
  int ids = 0;
  for (int g = 0; g <= kSessionMaxGroup; ++g)
    for (int id = 0; id <= kSessionMaxId; ++id) {
      const SessionFieldPlace f = OldSessionFieldPlace(g, id);
      if (f.size == 0) continue;
      // Counted before the shared pairs are set aside, so kSessionListedIds includes both names of
      // a shared field.
      ++ids;
      ASSERT_GE(f.offset, 0);
      // Must hold before the loop below uses offset and size as indexes into users.
      ASSERT_LE(f.offset + f.size, kSessionImageBytes);
      // (15,4) names the bytes of (1,1), and (13,4) those of (13,3). Counting both names would
      // give these bytes 2.
      const bool second_of_shared = (g == 15 && id == 4) || (g == 13 && id == 4);
      if (!second_of_shared)
        for (int i = 0; i < f.size; ++i) ++users[static_cast<std::size_t>(f.offset + i)];
    }
  EXPECT_EQ(ids, kSessionListedIds);
  for (int n : users) ASSERT_EQ(n, 1);
  EXPECT_EQ(OldSessionFieldPlace(15, 4).offset, OldSessionFieldPlace(1, 1).offset);
  EXPECT_EQ(OldSessionFieldPlace(13, 4).offset, OldSessionFieldPlace(13, 3).offset);
}

TEST(MiSessionLayoutTest, AccessorsStayInsideTheirField) {
  OldSessionImage image;
  EXPECT_TRUE(SetSessionF32(image, 7, 85, 5, 6.5f));   // last of six floats
  EXPECT_FALSE(SetSessionF32(image, 7, 85, 6, 1.0f));  // one past the field
  EXPECT_FALSE(SetSessionF32(image, 7, 85, -1, 1.0f));
  EXPECT_FALSE(SetSessionF32(image, 8, 3, 0, 1.0f));  // a 3-byte field holds no float
  EXPECT_FALSE(SetSessionF32(image, 14, 1, 0, 1.0f));
  EXPECT_EQ(SessionF32(image, 7, 85, 5), 6.5f);
  EXPECT_EQ(SessionF32(image, 7, 85, 6), 0.0f);
  EXPECT_EQ(SessionF32(image, 7, 86, 0), 0.0f);  // the next field is untouched
  int written = 0;
  for (std::uint8_t b : image.bytes) written += b != 0;
  // A bound and not an equality: 6.5f is 0x40D00000, which has just two nonzero bytes.
  EXPECT_LE(written, 4);

  SessionField f = OldSessionLayout(image, 3, 3);  // six i16 values
  // Byte 10 is index 5 times 2 bytes, the last of the six values; index 6 would start at byte 12,
  // past the field, and reads as 0.
  le::put_i16(f.data + 10, -7);
  EXPECT_EQ(SessionI16(image, 3, 3, 5), -7);
  EXPECT_EQ(SessionI16(image, 3, 3, 6), 0);
  f = OldSessionLayout(image, 2, 12);
  le::put_i32(f.data, 123456);
  EXPECT_EQ(SessionI32(image, 2, 12), 123456);
  // 123456 is 0x0001E240, so the lowest byte, 0x40, comes first.
  EXPECT_EQ(SessionBytes4(image, 2, 12)[0], 0x40);

  // Texts: a name of 20 bytes without NUL is taken whole; the next text
  // starts at its own place; a text past the field is empty.
  f = OldSessionLayout(image, 5, 1);  // five names of 20 bytes
  for (int i = 0; i < 20; ++i) f.data[i] = static_cast<std::uint8_t>('A' + i);
  f.data[20] = 'Z';
  EXPECT_EQ(SessionText(image, 5, 1, 20, 0), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(SessionText(image, 5, 1, 20, 1), "Z");
  // Five names of 20 bytes end at byte 100, which is where index 5 would start.
  EXPECT_EQ(SessionText(image, 5, 1, 20, 5), "");
  EXPECT_EQ(SessionText(image, 14, 1, 20, 0), "");
}

TEST_F(MiSessionLoadTest, OneRecordFillsItsFieldOnly) {
  EXPECT_EQ(Load(SessionFileBuilder().Record(9, 1, "\x01\x02\x03\x04")), 1);
  EXPECT_EQ(Field(9, 1), "\x01\x02\x03\x04");
  // The four data bytes are all nonzero, so a count of 4 shows that nothing was written outside
  // the field.
  EXPECT_EQ(NonZero(), 4);
  EXPECT_EQ(log_, "");
}

TEST_F(MiSessionLoadTest, SizeMismatchIsLoggedAndSkipped) {
  // The skip must pass over exactly the eight x bytes, or the header of (9,2) would be read from
  // the wrong place.
  EXPECT_EQ(Load(SessionFileBuilder().Filled(9, 1, 8, 'x').Record(9, 2, "abcd")), 2);
  EXPECT_EQ(log_, "Size mismatch group 9 Id 1 appl 4 file 8");
  EXPECT_EQ(Field(9, 1), std::string(4, '\0'));
  EXPECT_EQ(Field(9, 2), "abcd");
}

TEST_F(MiSessionLoadTest, OtherSizesOfThirteenThreePassQuietly) {
  // (13,3) and (13,4) share one 2-byte field, but the quiet exception goes by the pair in the
  // header, so the same wrong size is logged for (13,4).
  EXPECT_EQ(Load(SessionFileBuilder().Filled(13, 3, 4, 'a').Filled(13, 4, 4, 'b').Filled(13, 5, 2, 'c')), 3);
  EXPECT_EQ(log_, "Size mismatch group 13 Id 4 appl 2 file 4");
  EXPECT_EQ(Field(13, 3), std::string(2, '\0'));
  EXPECT_EQ(Field(13, 5), "cc");
}

TEST_F(MiSessionLoadTest, RecordsWithoutAFieldAreSkippedWithOneTextEach) {
  // The record of group 20 has no data at all; skipping 0 bytes succeeds, so the load goes on to
  // (9,3).
  EXPECT_EQ(Load(SessionFileBuilder().Filled(14, 1, 10, 'q').Filled(20, 3, 0, 'q').Filled(9, 3, 4, 'k')), 3);
  // no line ends: the texts follow each other on one log line
  EXPECT_EQ(log_, "Skipping bytes 10 14 1Skipping bytes 0 20 3");
  EXPECT_EQ(Field(9, 3), "kkkk");
}

TEST_F(MiSessionLoadTest, ShortRecordsFillTheStartOfTheLargeFields) {
  SessionField f7 = OldSessionLayout(image_, 7, 94);
  // The 0xAA filling tells bytes that were left alone from bytes that were cleared to zero.
  std::fill(f7.data, f7.data + f7.size, 0xAA);
  SessionField g = OldSessionLayout(image_, 12, 62);
  std::fill(g.data, g.data + g.size, 0xAA);
  EXPECT_EQ(Load(SessionFileBuilder().Filled(7, 94, 100, 'n').Filled(12, 62, 10, 'm')), 2);
  const std::string f = Field(7, 94);
  EXPECT_EQ(f.substr(0, 100), std::string(100, 'n'));
  EXPECT_EQ(f.substr(100), std::string(4960 - 100, '\xAA'));
  EXPECT_EQ(Field(12, 62), std::string(10, 'm') + std::string(134, '\xAA'));
  EXPECT_EQ(log_, "");
}

TEST_F(MiSessionLoadTest, LongerRecordOfALargeFieldIsNeverWrittenPastIt) {
  SessionField next = OldSessionLayout(image_, 7, 95);  // the field right after (7,94)
  std::fill(next.data, next.data + next.size, 0x55);
  // 5000 bytes would run 40 past the 4960 of (7,94) and into (7,95); 145 is the smallest size that
  // is too long for (12,62).
  EXPECT_EQ(Load(SessionFileBuilder().Filled(7, 94, 5000, 'n').Filled(12, 62, 145, 'm').Record(9, 1, "abcd")),
            3);
  EXPECT_EQ(Field(7, 94), std::string(4960, '\0'));
  EXPECT_EQ(Field(7, 95), std::string(4, '\x55'));
  EXPECT_EQ(Field(12, 62), std::string(144, '\0'));
  EXPECT_EQ(Field(9, 1), "abcd");
  EXPECT_EQ(log_,
            "Size mismatch group 7 Id 94 appl 4960 file 5000Size mismatch group 12 Id 62 appl 144 file 145");
}

TEST_F(MiSessionLoadTest, TheSharedFieldHoldsTheLastRecord) {
  // Both orders are tried, so neither name of the shared bytes takes precedence over the other.
  Load(SessionFileBuilder().Record(1, 1, "ab").Record(15, 4, "cd"));
  EXPECT_EQ(Field(1, 1), "cd");
  Load(SessionFileBuilder().Record(15, 4, "ef").Record(1, 1, "gh"));
  EXPECT_EQ(Field(15, 4), "gh");
}

TEST_F(MiSessionLoadTest, RepeatedPairLastOneWins) {
  Load(SessionFileBuilder().Record(9, 1, "1111").Record(9, 1, "2222"));
  EXPECT_EQ(Field(9, 1), "2222");
}

TEST_F(MiSessionLoadTest, TruncatedFilesEndTheLoadKeepingWhatCame) {
  struct Case {
    const char* what;
    SessionFileBuilder file;
    int records;
  } cases[] = {
      {"3 bytes into a header", SessionFileBuilder().Record(9, 1, "abcd").Raw("\x09\x00\x02"), 1},
      {"inside a record's data", SessionFileBuilder().Record(9, 1, "abcd").Header(9, 2, 4, "xy"), 1},
      {"inside a skipped record", SessionFileBuilder().Record(9, 1, "abcd").Header(14, 1, 50, "xy"), 1},
      {"inside a mismatched record", SessionFileBuilder().Record(9, 1, "abcd").Header(9, 2, 9, "xy"), 1},
      {"an empty file", SessionFileBuilder(), 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so the image must be cleared, or "abcd" from the case before
    // would satisfy the check below.
    image_ = OldSessionImage{};
    if (file_ >= 0) dos::close(file_);
    file_ = -1;
    EXPECT_EQ(Load(c.file), c.records);
    if (c.records > 0) {
      EXPECT_EQ(Field(9, 1), "abcd");
    }
    // a further call after the end still reports the end
    EXPECT_EQ(TransferSessionRecord(file_, image_), 0);
  }
}

TEST_F(MiSessionLoadTest, HeaderWordsAreLittleEndianAndTheSizeUnsigned) {
  // As a signed number 40000 would be -25536, and SkipRecordBytes would then return 1 without
  // moving.
  Open(SessionFileBuilder().Header(-2, 300, 40000));
  SessionRecordHeader h;
  ASSERT_EQ(TransferRecordHeader(file_, &h), 1);
  EXPECT_EQ(h.group, -2);
  EXPECT_EQ(h.id, 300);
  EXPECT_EQ(h.size, 40000);
  // The file ends right after the six header bytes, so even one byte cannot be skipped.
  EXPECT_EQ(SkipRecordBytes(file_, 1), 0);
  EXPECT_EQ(TransferRecordHeader(file_, &h), 0);
}

TEST_F(MiSessionLoadTest, LoadOldSessionReadsToTheEnd) {
  // The record without a field stands in the middle, so finding (7,90) filled shows that a skipped
  // record does not end the load.
  Open(SessionFileBuilder().F32(9, 1, 1200.0f).Filled(14, 2, 3, 'z').F32(7, 90, 360.0f));
  LoadOldSession(file_, image_);
  EXPECT_EQ(SessionF32(image_, 9, 1), 1200.0f);
  EXPECT_EQ(SessionF32(image_, 7, 90), 360.0f);
}

}  // namespace
