/*
 * Checks the balance sheet conversion by its stored bytes: a test fills fields of the session
 * image, converts, and reads values back at fixed offsets. The fixture's in-memory store takes the
 * place of the member database, and StoredBlock joins the written parts into one block again. Two
 * tests make the conversion fail, once for want of pool room and once on a refused write, and look
 * at the result and at the writes tried before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dblib/pool/chunk.h"
#include "dblib/pool/currents.h"
#include "memberimport/convert/balance_sheet.h"
#include "memberimport/convert/tests/convert_test_support.h"
#include "memberimport/session/import_result.h"

namespace memberimport {
namespace {

using convtest::F32At;
using convtest::I32At;
using convtest::Percent;
using convtest::TextAt;

class BalanceSheetTest : public convtest::ConvertTest {
 protected:
  // The block as the six stored parts hold it.
  std::vector<std::uint8_t> StoredBlock() {
    // The 0xEE fill marks bytes that no part covers, so a gap between the parts or a missing part
    // cannot pass for stored zeros.
    std::vector<std::uint8_t> block(kBalanceSheetSize, 0xEE);
    for (const BalanceSheetPart& p : kBalanceSheetParts) {
      const std::vector<std::uint8_t>* part = memory.find(kBalanceSheetKind, "", p.part);
      EXPECT_NE(part, nullptr) << "part " << p.part;
      // A gtest ASSERT cannot be used in a function that returns a value, so a missing part is
      // reported by EXPECT and then skipped here.
      if (!part) continue;
      EXPECT_EQ(part->size(), static_cast<std::size_t>(p.length));
      std::memcpy(block.data() + p.start, part->data(), part->size());
    }
    return block;
  }
  std::vector<std::uint8_t> Convert() {
    EXPECT_EQ(ConvertBalanceSheet(image, memory.store()), 0);
    return StoredBlock();
  }
};

TEST_F(BalanceSheetTest, EmptySessionWritesSixPartsHoldingOnlyTheFixedTexts) {
  const std::vector<std::uint8_t> block = Convert();
  // Must be an ASSERT: with fewer writes the loop below would index past the end of the list.
  ASSERT_EQ(memory.writes.size(), 6u);
  const int parts[] = {1, 9, 20, 23, 25, 27};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::get<2>(memory.writes[static_cast<std::size_t>(i)]), parts[i]);

  const std::vector<std::pair<int, std::string>> texts = {
      {264, "Savings"},          {286, "Money Market Funds"},
      {2444, "Education Loans"}, {2466, "Installment Loans"},
      {2488, "Personal Loans"},  {2510, "Life Insurance Loans"},
      {2532, "Margin Balance"},  {2554, "Back Taxes Owed"}};
  std::set<int> text_bytes;
  for (const auto& [off, text] : texts) {
    EXPECT_EQ(TextAt(block, off, kBalanceTextSize), text);
    // Just the characters are exempt from the zero check, not the rest of the field: "Savings" at
    // 264 exempts 264 to 270, so its closing NUL at 271 must be zero like any other byte.
    for (std::size_t k = 0; k < text.size(); ++k) text_bytes.insert(off + static_cast<int>(k));
  }
  for (int i = 0; i < kBalanceSheetSize; ++i)
    if (!text_bytes.count(i)) {
      // Stops at the first wrong offset, where an EXPECT could report thousands of bytes.
      ASSERT_EQ(block[static_cast<std::size_t>(i)], 0) << "offset " << i;
    }
  // The work block is given back.
  EXPECT_EQ(dblib::fetch_chunk(dblib::currents_chunk(), kBalanceSheetWorkId), nullptr);
}

TEST_F(BalanceSheetTest, RatesAreStoredAsFractionsAndAmountsUnchanged) {
  struct Case {
    int id, element;
    float value;
    int offset;
    bool percent;
  };
  // Offsets are written as base plus step. Fields of (7,3) and (7,4) lie 8 bytes apart, so element
  // 2 of (7,4) is at 596 + 16. Those of 86, 87 and 88 lie 16 apart and start with the sixth
  // element: element 5 of (7,87) is at 754 and element 0 at 754 + 16.
  const Case cases[] = {
      {95, 0, 7.5f, 32, true},    {96, 0, 3.25f, 142, true},       {84, 0, 4.0f, 388, true},
      {19, 0, 9.9f, 496, true},   {17, 0, 1.5f, 520, true},        {4, 2, 6.5f, 596 + 16, true},
      {88, 5, 2.0f, 746, true},   {86, 0, 8.0f, 750 + 16, true},   {49, 0, 1234.5f, 28, false},
      {59, 0, 77.0f, 248, false}, {44, 0, 55.5f, 328, false},      {3, 4, 999.0f, 592 + 32, false},
      {87, 5, 12.0f, 754, false}, {87, 0, 13.0f, 754 + 16, false},
  };
  // All the fields are set before one conversion, so a value stored over another's place shows up
  // as a mismatch.
  for (const Case& c : cases) SetF32(7, c.id, c.element, c.value);
  const std::vector<std::uint8_t> block = Convert();
  for (const Case& c : cases)
    EXPECT_EQ(F32At(block, c.offset), c.percent ? Percent(c.value) : c.value) << "(7," << c.id << ")";
  // 7.5 per cent is stored as the float nearest 0.075 reached through the double.
  EXPECT_FLOAT_EQ(F32At(block, 32), 0.075f);
}

TEST_F(BalanceSheetTest, ValuesStoredTwiceAndLiabilitiesInStepsOf34) {
  // Raw 4-byte values that are no sensible float reach the block unchanged.
  const std::vector<std::pair<int, std::vector<int>>> cases = {
      {50, {36, 40}},     {51, {70, 74}},     {52, {104, 108}},   {54, {146, 150}},   {27, {972, 976}},
      {34, {1174, 1178}}, {28, {1600, 1604}}, {41, {2138, 2142}}, {35, {2172, 2176}}, {40, {2342, 2346}}};
  // Each pattern is a NaN that carries its own id, such as 0x7FC00032 for (7,50). A NaN never
  // equals itself as a float, so the check below compares integers; the id shows which field a
  // wrong place was filled from.
  for (const auto& [id, offsets] : cases) SetI32(7, id, 0, 0x7FC00000 + id);
  const std::vector<std::uint8_t> block = Convert();
  for (const auto& [id, offsets] : cases)
    for (int off : offsets) EXPECT_EQ(I32At(block, off), 0x7FC00000 + id) << "(7," << id << ") at " << off;
}

TEST_F(BalanceSheetTest, ListTakesItsFirstEntryFromTheSixthElements) {
  for (int i = 0; i < 6; ++i) SetI32(7, 85, i, i + 1);
  const std::vector<std::uint8_t> block = Convert();
  // Element i holds i + 1, so the 6 expected at 742 is element 5 and the 1 at 758 is element 0.
  const int expected[] = {6, 1, 2, 3, 4, 5};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(I32At(block, 742 + 16 * k), expected[k]) << "entry " << k;
}

TEST_F(BalanceSheetTest, NamesAreCopiedAsTextsIntoTheirFields) {
  SetText(7, 1, 20, 0, "Acorn");
  SetText(7, 1, 20, 4, "Fifth Holding");
  SetText(7, 2, 20, 0, "ABCDEFGHIJKLMNOPQRST");  // all 20 bytes, no NUL
  SetText(7, 2, 20, 5, "Never used");            // the sixth name of (7,2)
  const std::vector<std::uint8_t> block = Convert();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[632]), 5), "Acorn");
  // The name field is 22 bytes from 632; after the five letters of "Acorn" the rest, 637 to 653,
  // must be zero.
  for (int i = 637; i <= 653; ++i) EXPECT_EQ(block[static_cast<std::size_t>(i)], 0) << i;
  // The fifth name has index 4 and lies at 632 + 88 = 720.
  EXPECT_EQ(TextAt(block, 632 + 4 * 22, 22), "Fifth Holding");
  EXPECT_EQ(TextAt(block, 838, 22), "ABCDEFGHIJKLMNOPQRST");
  // The source name fills its 20 bytes without a NUL, so the copy has to end it: byte 858 is the
  // first after the text.
  EXPECT_EQ(block[838 + 20], 0);
  // Names of (7,2) begin at 838, which is 816 + 22, so k counts from 1 and these are the four
  // fields left empty in the image.
  for (int k = 2; k <= 5; ++k) EXPECT_EQ(TextAt(block, 816 + 22 * k, 22), "");
  EXPECT_EQ(TextAt(block, 816, 22), "");  // no name field before entry 1
}

TEST_F(BalanceSheetTest, WithoutRoomForTheWorkBlockTheResultIsNoMemory) {
  dblib::Chunk* pool = dblib::OpenCurrents();
  ASSERT_NE(pool, nullptr);
  dblib::library_settings().quiet_alloc = 1;
  // Takes all but 2000 of what the pool reports as free, which leaves too little for the work
  // block.
  ASSERT_NE(dblib::alloc_chunk_units(pool, 1, static_cast<std::uint32_t>(dblib::check_chunks(pool)) - 2000),
            nullptr);
  ASSERT_NE(dblib::lock_chunk(pool, 1), nullptr);  // locked: it cannot be swapped out for room
  EXPECT_EQ(ConvertBalanceSheet(image, memory.store()), 7);
  EXPECT_TRUE(memory.writes.empty());
}

TEST_F(BalanceSheetTest, AFailedPartWriteEndsTheConversionWith6) {
  // The third part (20) cannot be written: the parts after it are not tried.
  memory.fail_when = [](int, int part) { return part == 20; };
  EXPECT_EQ(ConvertBalanceSheet(image, memory.store()), kImportWriteFailed);
  // The store notes a write before refusing it, so the three are parts 1, 9 and the failed 20.
  EXPECT_EQ(memory.writes.size(), 3u);
  EXPECT_NE(debug.find("Balance sheet part 20 cannot be written\n"), std::string::npos) << debug;
  // The work block is given back.
  EXPECT_EQ(dblib::fetch_chunk(dblib::currents_chunk(), kBalanceSheetWorkId), nullptr);
}

}  // namespace
}  // namespace memberimport
