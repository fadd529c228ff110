/*
 * Exercises name lookup, typed field reads and the scatter layout against real table files. Each
 * test describes a table in memory, writes it into a scratch directory, opens it with db_open and
 * closes it at the end. The value tests go through check_cases, which uses one_field to store one
 * case per record and then steps through the records. A field value is read through a pointer to
 * storage that later calls change, so the tests check it before moving on.
 */
#include "dbase/table/field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dbase/table/tagged_heap.h"
#include "dbase/table/tests/table_support.h"

namespace dbase {

namespace {

using testdbf::code_of;
using testdbf::Table;
using testdbf::write_table;

// Expected dates pass through the same conversion that packed_date_test.cpp checks on its own; the
// literal 730609 in Dates, for 29 February 2000, does not depend on it.
DbDayNumber day(int y, int m, int d) { return date_to_daynum(pack_date(y, m, d)); }

// A table of one field holding the given texts, one record each.
DbTable* one_field(const testsupport::ScratchDir& dir, char type, int length,
                   const std::vector<std::string>& values) {
  Table t;
  t.fields = {{"F", type, length}};
  // Records keep the order of the values, so value i is in record i + 1. The caller closes the
  // table.
  for (const std::string& v : values) t.records.push_back({false, {v}});
  return db_open(write_table(dir, "t.dbf", t), 0);
}

TEST(Fields, NamesInAnyCase) {
  testsupport::ScratchDir dir;
  Table t;
  t.fields = {{"SYMBOL", 'C', 8}, {"PRICEDATE", 'D', 8}, {"ELEVENCHARS", 'C', 2}};
  DbTable* table = db_open(write_table(dir, "t.dbf", t), 0);
  // Field indexes count from 0, so the second field gives 1.
  for (const char* n : {"pricedate", "PRICEDATE", "PriceDate"}) EXPECT_EQ(db_fieldnum(table, n), 1);
  EXPECT_EQ(db_fieldnum(table, "Symbol"), 0);
  // PRICE is only the start of PRICEDATE; a name must match in full.
  EXPECT_EQ(code_of([&] { db_fieldnum(table, "PRICE"); }), kXBadField);
  // An 11-character name has no NUL inside its bytes: it cannot be found.
  EXPECT_EQ(code_of([&] { db_fieldnum(table, "ELEVENCHARS"); }), kXBadField);
  EXPECT_EQ(code_of([&] { db_fieldnum(nullptr, "X"); }), kXNullTable);
  // With three fields the valid indexes are 0 to 2, so 3 and -1 lie just outside either end.
  EXPECT_EQ(code_of([&] { db_field(table, 3); }), kXBadField);
  EXPECT_EQ(code_of([&] { db_field(table, -1); }), kXBadField);
  EXPECT_EQ(code_of([&] { db_field(nullptr, 0); }), kXNullTable);
  EXPECT_EQ(code_of([&] { db_fields(nullptr); }), kXNullTable);
  std::uint8_t buf[4];
  EXPECT_EQ(code_of([&] { db_scatter(nullptr, buf, sizeof buf); }), kXNullTable);
  DbField f = db_field(table, 1);
  EXPECT_STREQ(f.name, "PRICEDATE");
  EXPECT_EQ(f.type, 'D');
  // SYMBOL fills bytes 0 to 7. The offset counts from the first field and leaves out the deletion
  // flag byte that starts a dBASE record.
  EXPECT_EQ(f.offset, 8);
  EXPECT_EQ(f.length, 8);
  // The field that cannot be found by name still counts and keeps its index.
  EXPECT_EQ(db_fields(table), 3);
  db_close(table);
  Table none;
  none.records.resize(40);  // the header alone is shorter than the first read
  table = db_open(write_table(dir, "n.dbf", none), 0);
  EXPECT_EQ(code_of([&] { db_fieldnum(table, "X"); }), kXBadField);
  db_close(table);
}

// Writes one record per case into a one-field table and checks what a field
// read gives for each.
template <class T, class Get>
void check_cases(char type, int length, const std::vector<std::pair<std::string, T>>& cases, Get get) {
  testsupport::ScratchDir dir;
  std::vector<std::string> texts;
  for (const auto& c : cases) texts.push_back(c.first);
  DbTable* t = one_field(dir, type, length, texts);
  for (const auto& c : cases) {
    // The first read comes before any db_go, so this relies on db_open leaving the table at its
    // first record.
    const DbFieldValue* v = db_fieldval(t, 0, type);
    // The value is compared before db_go moves on. The brackets make blank texts visible in a
    // failure message.
    EXPECT_EQ(get(*v), c.second) << "[" << c.first << "]";
    db_go(t, 1, kDbGoRelative);
  }
  db_close(t);
}

// Day number 0 stands for no date, which is what blank, partial and unreadable texts give. A day
// past the end of its month carries over: 31 June 1995 becomes 1 July. Blanks may pad month and
// day, as in "1995 2 3", but dashes make the whole date 0.
TEST(Fields, Dates) {
  check_cases<DbDayNumber>('D', 8,
                           {{"19950228", day(1995, 2, 28)},
                            {"        ", 0},
                            {"1995    ", 0},
                            {"19950631", day(1995, 7, 1)},
                            {"ABCDEFGH", 0},
                            {"1995 2 3", day(1995, 2, 3)},
                            {"00000000", 0},
                            {"20000229", 730609},
                            {"1995-1-1", 0}},
                           [](const DbFieldValue& v) { return v.day; });
}

// Only T and Y, in either case, count as true here; a question mark, a blank and a NUL byte all
// read as false.
TEST(Fields, LogicalsNumbersAndMemoNumbers) {
  check_cases<int>('L', 1,
                   {{"T", 1},
                    {"y", 1},
                    {"Y", 1},
                    {"t", 1},
                    {"F", 0},
                    {"N", 0},
                    {"?", 0},
                    {" ", 0},
                    {std::string(1, '\0'), 0}},
                   [](const DbFieldValue& v) { return static_cast<int>(v.flag); });
  // Parsing stops at the first character that cannot continue the number, so " 1 234" gives 1, and
  // text with no number gives 0. Binary doubles hold all the expected values exactly, which is why
  // plain equality works.
  check_cases<double>('N', 10,
                      {{"     12.50", 12.5},
                       {"-3", -3.0},
                       {"          ", 0.0},
                       {"abc", 0.0},
                       {"  1.5e2", 150.0},
                       {"**********", 0.0},
                       {" 1 234", 1.0},
                       {"  -0.125  ", -0.125}},
                      [](const DbFieldValue& v) { return v.number; });
  check_cases<int>('M', 10, {{"        17", 17}, {"          ", 0}, {"3", 3}},
                   [](const DbFieldValue& v) { return static_cast<int>(v.memo_block); });
}

// Both fields are narrower than usual, and the field after each holds digits that would complete
// the value. Reading eight bytes for D would find 19950228 instead of no date, and reading ten for
// M would give 12345678 instead of 12.
TEST(Fields, DatesAndMemoNumbersAreReadWithinTheirField) {
  testsupport::ScratchDir dir;
  Table t;
  t.fields = {{"D", 'D', 4}, {"REST", 'C', 4}, {"M", 'M', 4}, {"TAIL", 'C', 6}};
  t.records = {{false, {"1995", "0228", "  12", "345678"}}};
  DbTable* table = db_open(write_table(dir, "t.dbf", t), 0);
  EXPECT_EQ(db_fieldval(table, 0, 'D')->day, 0);
  EXPECT_EQ(db_fieldval(table, 2, 'M')->memo_block, 12);
  db_close(table);
}

TEST(Fields, TypesAsked) {
  testsupport::ScratchDir dir;
  Table t;
  t.fields = {{"NAME", 'C', 5}, {"ODD", 'X', 3}};
  t.records = {{false, {"ab", "xyz"}}};
  DbTable* table = db_open(write_table(dir, "t.dbf", t), 0);
  EXPECT_EQ(code_of([&] { db_fieldval(table, 0, 'D'); }), kXFieldType);
  // Type 0 accepts whatever type the field has, where 'D' above had to match it.
  const DbFieldValue* v = db_fieldval(table, 0, 0);
  EXPECT_EQ(v->type, kDbCharacter);
  EXPECT_EQ(v->length, 5);
  // Trailing blanks stay, so the text is as long as the field.
  EXPECT_STREQ(v->text, "ab   ");
  // X is not a type that can be read at all, which is a different error from asking for the wrong
  // type.
  EXPECT_EQ(code_of([&] { db_fieldval(table, 1, 0); }), kXBadFieldType);
  EXPECT_EQ(v->type, kDbNone);  // the text was released by the failed call
  db_close(table);
}

TEST(Fields, EachCharacterReadReleasesThePreviousText) {
  testsupport::ScratchDir dir;
  DbTable* t = one_field(dir, 'C', 4, {"abcd", "efgh"});
  db_fieldval(t, 0, 'C');
  // Counted after the first read, so it includes the text that read allocated. An equal count
  // after the second read means the old text was freed when the new one was made.
  const int live = x_tag_stats(kTagFieldText).blocks;
  db_go(t, 2, kDbGoAbsolute);
  EXPECT_STREQ(db_fieldval(t, 0, 'C')->text, "efgh");
  EXPECT_EQ(x_tag_stats(kTagFieldText).blocks, live);
  db_close(t);
}

// Fields are laid end to end without alignment padding: text of 5 bytes plus a NUL at 0, a double
// at 6, a 4-byte day number at 14 and a 2-byte logical at 18, making 20 bytes.
TEST(Scatter, ByteForByte) {
  testsupport::ScratchDir dir;
  Table t;
  t.fields = {{"C", 'C', 5}, {"N", 'N', 10, 2}, {"D", 'D', 8}, {"L", 'L', 1}};
  t.records = {{false, {"AbC", "     12.50", "19950228", "y"}}};
  DbTable* table = db_open(write_table(dir, "t.dbf", t), 0);
  ASSERT_EQ(db_scatter_size(table), 20u);
  std::uint8_t buf[20];
  db_scatter(table, buf, sizeof buf);
  std::uint8_t want[20] = {'A', 'b', 'C', ' ', ' ', 0};
  // 12.5 is 1.5625 times 2 to the power 3, or 0x4029000000000000 as an IEEE double, stored low
  // byte first.
  const std::uint8_t twelve_and_half[8] = {0, 0, 0, 0, 0, 0, 0x29, 0x40};  // 12.5
  std::memcpy(want + 6, twelve_and_half, 8);
  std::int32_t d = day(1995, 2, 28);
  // The day number is also stored low byte first, whatever the byte order of the machine running
  // the test.
  for (int i = 0; i < 4; ++i) want[14 + i] = static_cast<std::uint8_t>(d >> (8 * i));
  want[18] = 1;
  want[19] = 0;
  EXPECT_EQ(std::memcmp(buf, want, 20), 0);
  db_close(table);
}

// The memo number takes 4 bytes and the logical 2, while the field of type X takes none, hence a
// size of 6.
TEST(Scatter, MemoOddTypesAndASmallBuffer) {
  testsupport::ScratchDir dir;
  Table t;
  t.fields = {{"M", 'M', 10}, {"X", 'X', 3}, {"L", 'L', 1}};
  t.records = {{false, {"       258", "zzz", "F"}}};
  DbTable* table = db_open(write_table(dir, "t.dbf", t), 0);
  ASSERT_EQ(db_scatter_size(table), 6u);
  std::uint8_t buf[6];
  // The fill value differs from anything scatter should store first, so an early write would show.
  std::memset(buf, 0xEE, sizeof buf);
  // One byte too few must be refused before the first field is copied, not when the space runs
  // out.
  EXPECT_EQ(code_of([&] { db_scatter(table, buf, 5); }), kXAssert);
  EXPECT_EQ(buf[0], 0xEE);  // nothing written
  db_scatter(table, buf, sizeof buf);
  // Memo number 258 is 0x0102, so its low byte 2 comes first.
  const std::uint8_t want[6] = {0x02, 0x01, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buf, want, 6), 0);
  db_close(table);
}

}  // namespace

}  // namespace dbase
