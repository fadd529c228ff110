/*
 * Checks the conversions between bond rating codes and rating texts, the bond kind texts, and the
 * field functions that read both from a 104-byte record. Codes 3 to 38 form a ladder in which the
 * letter D, C, B or A adds 0, 9, 18 or 27, each repeat of it adds 3, and minus, plain or plus adds
 * 0, 1 or 2. The texts are returned as pointers into one buffer, so a test that holds a pointer
 * depends on the order of calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dblib/member/bond_texts.h"

namespace {

using namespace dblib;

TEST(BondTexts, RatingTextsOfEveryCode) {
  const char* expected[] = {"D-", "D", "D+", "DD-", "DD", "DD+", "DDD-", "DDD", "DDD+",
                            "C-", "C", "C+", "CC-", "CC", "CC+", "CCC-", "CCC", "CCC+",
                            "B-", "B", "B+", "BB-", "BB", "BB+", "BBB-", "BBB", "BBB+",
                            "A-", "A", "A+", "AA-", "AA", "AA+", "AAA-", "AAA", "AAA+"};
  for (int code = 3; code <= 38; ++code)
    EXPECT_STREQ(RatingText(static_cast<std::int16_t>(code)), expected[code - 3]) << code;
  EXPECT_STREQ(RatingText(2), "CALL");
  EXPECT_STREQ(RatingText(1), "LIQ");
  for (int code : {0, 39, -1, 32767}) EXPECT_STREQ(RatingText(static_cast<std::int16_t>(code)), "NR") << code;
}

TEST(BondTexts, RatingCodesOfTexts) {
  // Case is ignored and "call me" still counts as CALL. "aa+" is 3 + 27 + 3 + 2 = 35; "ABA" gives
  // 31, plain A, because only the opening run of one letter counts.
  struct Case {
    const char* text;
    int code;
  } cases[] = {{"aa+", 35},  {"BBB", 28}, {"CALL", 2}, {"call me", 2}, {"Liq", 1}, {"NR", 0},  {"E", 0},
               {"AAA+", 38}, {"D-", 3},   {"b", 22},   {"", 0},        {"+", 0},   {"ABA", 31}};
  for (const Case& c : cases) EXPECT_EQ(RatingCode(c.text), c.code) << c.text;
  EXPECT_EQ(RatingCode(nullptr), 0);
}

TEST(BondTexts, RatingCodeUndoesRatingText) {
  for (int code = 3; code <= 38; ++code) {
    std::string text = RatingText(static_cast<std::int16_t>(code));
    EXPECT_EQ(RatingCode(text.c_str()), code) << text;
  }
}

TEST(BondTexts, KindTextsAndTheSharedBuffer) {
  EXPECT_STREQ(BondKindText(0), "REG");
  EXPECT_STREQ(BondKindText(1), "SF");
  EXPECT_STREQ(BondKindText(2), "OTH");
  EXPECT_STREQ(BondKindText(-1), "NA");
  EXPECT_STREQ(BondKindText(3), "");
  // Ratings at the buffer's start, kinds six bytes into it.
  const char* rating = RatingText(38);
  const char* kind = BondKindText(0);
  // "AAA+" with its NUL takes five bytes, so a kind text written six bytes in leaves the earlier
  // rating readable.
  EXPECT_EQ(kind - rating, 6);
  EXPECT_STREQ(rating, "AAA+");
}

TEST(BondTexts, FieldsReadTheRecordsWords) {
  std::uint8_t record[104] = {};
  record[94] = 37;     // AAA
  record[96] = 2;      // CALL
  record[100] = 0xFF;  // -1, little-endian
  record[101] = 0xFF;
  record[102] = 1;  // SF
  EXPECT_STREQ(RatingField(0, 0, record), "AAA");
  EXPECT_STREQ(RatingField2(0, 0, record), "CALL");
  EXPECT_STREQ(BondKindField(0, 0, record), "NA");
  EXPECT_STREQ(BondKindField2(0, 0, record), "SF");
}

}  // namespace
