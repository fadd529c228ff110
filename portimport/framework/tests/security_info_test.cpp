/*
 * Checks the security-info file at two levels: the 92-byte record layout through
 * EncodeSecurityInfo and DecodeSecurityInfo, and the stored file through the SecInfo calls. Those
 * calls take no handle and share one open file, so the fixture closes it in TearDown, which also
 * runs after a failed assertion. Damaged records are made by encoding a good one, changing bytes
 * and writing the file directly in the scratch directory.
 */
#include "portimport/framework/security_info.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/scratch_dir.h"

namespace portimport {

namespace {

// Builds a record that reads back as valid: type 0 and class 0 lie inside their tables, and
// without MarkSecurityInfo a write would return -1.
SecurityInfoRecord Sample(const char* name, const char* symbol) {
  SecurityInfoRecord r;
  SetSecurityField(r.name, sizeof r.name, name);
  SetSecurityField(r.symbol, sizeof r.symbol, symbol);
  r.type = 0;
  r.cls = 0;
  MarkSecurityInfo(&r);
  return r;
}

class SecInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.file("MSEC2SI"); }
  void TearDown() override { SecInfoClose(); }
  testsupport::ScratchDir dir_;
  std::string path_;
};

}  // namespace

TEST(SecurityInfoLayout, EncodesFieldsLittleEndianAtTheirOffsets) {
  SecurityInfoRecord r = Sample("Example Industries", "XYZ");
  r.type = 11;
  // A negative class must survive as a 16-bit value, FFh FFh at offset 44, and come back as -1.
  r.cls = -1;
  SetSecurityField(r.text, sizeof r.text, "text");
  r.code[0] = 'S';
  r.price = 1.5;
  r.day = 2;
  r.month = 3;
  r.year = 1994;
  r.number = 0x1234;
  std::uint8_t b[92];
  EncodeSecurityInfo(r, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b)), "Example Industries");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 28)), "XYZ");
  EXPECT_EQ(b[42], 11);
  EXPECT_EQ(b[43], 0);
  EXPECT_EQ(b[44], 0xff);
  EXPECT_EQ(b[45], 0xff);
  // The two marks, AFEDh and FACEh, stand low byte first between the class and the text.
  EXPECT_EQ(b[46], 0xED);
  EXPECT_EQ(b[47], 0xAF);
  EXPECT_EQ(b[48], 0xCE);
  EXPECT_EQ(b[49], 0xFA);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 50)), "text");
  EXPECT_EQ(b[76], 'S');
  EXPECT_EQ(b[85], 0x3F);  // 1.5 = 3FF8000000000000h, top byte last
  EXPECT_EQ(b[84], 0xF8);
  EXPECT_EQ(b[86], 2);
  EXPECT_EQ(b[87], 3);
  EXPECT_EQ(b[88] | (b[89] << 8), 1994);
  EXPECT_EQ(b[90], 0x34);
  EXPECT_EQ(b[91], 0x12);
  SecurityInfoRecord back;
  DecodeSecurityInfo(b, &back);
  EXPECT_EQ(std::memcmp(back.name, r.name, 28), 0);
  EXPECT_EQ(back.type, 11);
  EXPECT_EQ(back.cls, -1);
  EXPECT_EQ(back.price, 1.5);
  EXPECT_EQ(back.year, 1994);
}

TEST(SecurityInfoLayout, LongTextsAreCutToTheirFields) {
  // One byte of each field is kept for the NUL, so 28 bytes hold 27 characters and 14 bytes hold
  // 13.
  SecurityInfoRecord r = Sample("A name of thirty-one characters", "SYMBOLOFFIFTEEN");
  EXPECT_EQ(std::strlen(r.name), 27u);
  EXPECT_EQ(std::strlen(r.symbol), 13u);
}

TEST_F(SecInfoTest, EmptyFileHasNoRecords) {
  ASSERT_EQ(SecInfoOpen(path_), 0);
  EXPECT_TRUE(dir_.exists("MSEC2SI"));
  EXPECT_EQ(SecInfoCount(), 0);
  // The record is marked before the call, so the last check shows that a failed read takes the
  // marks away.
  SecurityInfoRecord r = Sample("a", "b");
  EXPECT_EQ(SecInfoRead(0, &r), -1);
  EXPECT_NE(r.mark1, 0xAFED);  // marks cleared
}

TEST_F(SecInfoTest, WriteReadAndCountWholeRecords) {
  ASSERT_EQ(SecInfoOpen(path_), 0);
  EXPECT_EQ(SecInfoWrite(0, Sample("One", "ONE")), 0);
  EXPECT_EQ(SecInfoWrite(1, Sample("Two", "TWO")), 0);
  SecurityInfoRecord unmarked;
  EXPECT_EQ(SecInfoWrite(2, unmarked), -1);  // written, but not valid
  EXPECT_EQ(SecInfoCount(), 3);
  SecurityInfoRecord r;
  ASSERT_EQ(SecInfoRead(1, &r), 0);
  EXPECT_STREQ(r.symbol, "TWO");
  EXPECT_EQ(SecInfoRead(2, &r), -1);
  SecInfoClose();
  std::string bytes = dir_.read("MSEC2SI");
  // Three records of 92 bytes, the unmarked one included. With 50 bytes more the file has 326,
  // which still counts as 3 whole records.
  EXPECT_EQ(bytes.size(), 276u);
  dir_.write("MSEC2SI", bytes + std::string(50, 'x'));  // a trailing part
  ASSERT_EQ(SecInfoOpen(path_), 0);
  EXPECT_EQ(SecInfoCount(), 3);
  EXPECT_EQ(SecInfoRead(3, &r), -1);
}

TEST_F(SecInfoTest, BadKeptRecordsReadAsUnreadable) {
  // Each case changes one byte of a good record. Type 12 and class 16 are the first numbers past
  // their tables, and 80h as the high byte of type 0 makes it -32768.
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t byte;
  } cases[] = {
      {"mark overwritten", 46, 0},
      {"type past the table", 42, 12},
      {"type below -1", 43, 0x80},
      {"class past the table", 44, 16},
  };
  for (const Case& c : cases) {
    std::uint8_t b[92];
    EncodeSecurityInfo(Sample("Good", "GOOD"), b);
    b[c.offset] = c.byte;
    dir_.write("MSEC2SI", std::string(reinterpret_cast<char*>(b), 92));
    ASSERT_EQ(SecInfoOpen(path_), 0);
    SecurityInfoRecord r;
    EXPECT_EQ(SecInfoRead(0, &r), -1) << c.what;
    SecInfoClose();
  }
  // name and symbol that fill their fields without a NUL
  std::uint8_t b[92];
  EncodeSecurityInfo(Sample("Good", "GOOD"), b);
  // All 28 bytes are filled, so a string read of the name would run on into the symbol; the record
  // must be refused.
  std::memset(b, 'N', 28);
  dir_.write("MSEC2SI", std::string(reinterpret_cast<char*>(b), 92));
  ASSERT_EQ(SecInfoOpen(path_), 0);
  SecurityInfoRecord r;
  EXPECT_EQ(SecInfoRead(0, &r), -1);
  SecInfoClose();
  EncodeSecurityInfo(Sample("Good", "GOOD"), b);
  std::memset(b + 28, 'S', 14);
  dir_.write("MSEC2SI", std::string(reinterpret_cast<char*>(b), 92));
  ASSERT_EQ(SecInfoOpen(path_), 0);
  EXPECT_EQ(SecInfoRead(0, &r), -1);
}

TEST_F(SecInfoTest, OpenFailsInMissingDirectory) {
  // A failed open must leave no file open.
  EXPECT_EQ(SecInfoOpen(dir_.file("no/such/MSEC2SI")), -1);
  EXPECT_FALSE(SecInfoIsOpen());
}

TEST_F(SecInfoTest, DiscardDeletesTheFile) {
  ASSERT_EQ(SecInfoOpen(path_), 0);
  SecInfoDiscard();
  EXPECT_FALSE(dir_.exists("MSEC2SI"));
}

}  // namespace portimport
