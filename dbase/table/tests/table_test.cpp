/*
 * Checks how dBASE tables are opened, moved through, read, marked and closed, using small files
 * written into a scratch folder. Every table starts from small_table(), whose header takes 32 + 2
 * * 32 + 1 = 97 bytes and whose records take 1 + 6 + 5 = 12, so an offset such as 97 + 24 is the
 * flag byte of record 3. Raises are caught by code_of, which answers 0 when there was none. The
 * fixed clock, the working directory and the order hooks outlast a test, so a test that changes
 * one puts it back.
 */
#include "dbase/table/table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "dbase/table/block_cache.h"
#include "dbase/table/tagged_heap.h"
#include "dbase/table/tests/table_support.h"
#include "platform/dos/dos_clock.h"

namespace dbase {

namespace {

using testdbf::code_of;
using testdbf::message_of;
using testdbf::small_table;
using testdbf::Table;
using testdbf::write_table;

TEST(TableOpen, VersionBytes) {
  testsupport::ScratchDir dir;
  struct Case {
    int version;
    XErrorCode code;
  };
  const Case cases[] = {{0x03, 0}, {0x83, 0}, {0x8B, kXNotDbase}, {0x30, kXNotDbase}};
  // Written up front so that a version byte that calls for a memo file finds one.
  dir.write("t.dbt", testdbf::MemoFile().bytes);
  for (const Case& c : cases) {
    Table t = small_table();
    t.version = c.version;
    std::string path = write_table(dir, "t.dbf", t);
    EXPECT_EQ(code_of([&] { db_close(db_open(path, 0)); }), c.code) << c.version;
  }
}

TEST(TableOpen, HeaderLengths) {
  testsupport::ScratchDir dir;
  Table t = small_table();
  // The exact length: the 0Dh is the last header byte, at index 96.
  t.header_length = 97;
  DbTable* table = db_open(write_table(dir, "t.dbf", t), 0);
  EXPECT_EQ(table->field_count, 2);
  EXPECT_EQ(table->header[96], 0x0D);
  db_close(table);
  // One byte less ends the header right after the second descriptor, with no room for the 0Dh.
  t.header_length = 96;
  EXPECT_EQ(code_of([&] { db_open(write_table(dir, "t.dbf", t), 0); }), kXNoHeaderEnd);
  t.header_length = 40;  // room for no descriptor: the 0Dh is missing at 32
  EXPECT_EQ(code_of([&] { db_open(write_table(dir, "t.dbf", t), 0); }), kXNoHeaderEnd);
}

TEST(TableOpen, DamagedHeadersAreRefusedAndLeaveNothingBehind) {
  testsupport::ScratchDir dir;
  // Block counts by tag, taken before the first open and compared at the end, show whether a
  // refused open kept a table or cache block.
  const int tables_before = x_tag_stats(kTagTable).blocks;
  const int caches_before = x_tag_stats(kTagCache).blocks;
  struct Case {
    const char* what;
    std::function<void(Table&)> damage;
    XErrorCode code;
  };
  // With a record length of 7 the second field, which starts at byte 7 and is 5 wide, would end at
  // 12. The header length 0x8010 is negative as a signed 16-bit number.
  const Case cases[] = {
      {"field past the record", [](Table& t) { t.record_length = 7; }, kXNotDbase},
      {"record length 0", [](Table& t) { t.record_length = 0; }, kXNotDbase},
      {"negative header length", [](Table& t) { t.header_length = 0x8010; }, kXNotDbase},
      {"huge record count", [](Table& t) { t.record_count = 0xFFFFFFFFL; }, kXNotDbase},
      {"no terminator", [](Table& t) { t.terminator = false; }, kXNoHeaderEnd},
  };
  for (const Case& c : cases) {
    Table t = small_table();
    c.damage(t);
    std::string path = write_table(dir, "t.dbf", t);
    EXPECT_EQ(code_of([&] { db_open(path, 0); }), c.code) << c.what;
  }
  // A field exactly filling the record opens.
  Table t = small_table();
  // The flag byte, 6 for NAME and 5 for QTY make 12, the smallest length that holds both fields.
  t.record_length = 12;
  db_close(db_open(write_table(dir, "t.dbf", t), 0));
  EXPECT_EQ(x_tag_stats(kTagTable).blocks, tables_before);
  EXPECT_EQ(x_tag_stats(kTagCache).blocks, caches_before);
}

TEST(TableOpen, ShortFilesAndMissingFiles) {
  testsupport::ScratchDir dir;
  std::string bytes = testdbf::table_bytes(small_table());
  // The first descriptor ends at byte 64, so 63 bytes cut off its last one.
  dir.write("short.dbf", bytes.substr(0, 63));
  EXPECT_EQ(code_of([&] { db_open(dir.file("short.dbf"), 0); }), kXShortRead);
  Table t = small_table();
  t.fields.push_back({"MORE", 'C', 3});
  // Three fields need a header of 129 bytes; a cut at 90 falls inside the second descriptor.
  dir.write("cut.dbf", testdbf::table_bytes(t).substr(0, 90));
  EXPECT_EQ(code_of([&] { db_open(dir.file("cut.dbf"), 0); }), kXShortRead);
  // A failed system call raises with its errno value as the code and the path as the message.
  EXPECT_EQ(code_of([&] { db_open(dir.file("nope.dbf"), 0); }), ENOENT);
  EXPECT_EQ(message_of([&] { db_open(dir.file("nope.dbf"), 0); }), dir.file("nope.dbf"));
}

TEST(TableOpen, EmptyTableStandsPastItsEnd) {
  testsupport::ScratchDir dir;
  Table t = small_table();
  t.records.clear();
  DbTable* table = db_open(write_table(dir, "t.dbf", t), 0);
  EXPECT_EQ(db_reccount(table), 0u);
  EXPECT_EQ(table->state, kDbPastEnd);
  // Past the end the current number is the record count plus one, here 0 + 1.
  EXPECT_EQ(table->current, 1);
  EXPECT_EQ(db_deleted(table), 0);
  EXPECT_EQ(db_go(table, 1, kDbGoAbsolute), 1);  // to record 1 is always allowed
  EXPECT_EQ(code_of([&] { db_go(table, 2, kDbGoAbsolute); }), kXShortRead);
  db_close(table);
}

TEST(TableNavigation, MovesAndStates) {
  testsupport::ScratchDir dir;
  DbTable* t = db_open(write_table(dir, "t.dbf", small_table()), 0);
  EXPECT_EQ(t->state, kDbOnRecord);
  EXPECT_EQ(t->current, 1);
  EXPECT_EQ(db_go(t, 0, kDbGoRelative), 1);
  EXPECT_EQ(db_go(t, 0, kDbGoFromEnd), 3);
  EXPECT_EQ(db_go(t, -1, kDbGoFromEnd), 2);
  EXPECT_EQ(db_go(t, 3, kDbGoAbsolute), 3);
  // The first step past record 3 is allowed and answers 4; a further step forward from there
  // raises.
  EXPECT_EQ(db_go(t, 1, kDbGoRelative), 4);
  EXPECT_EQ(t->state, kDbPastEnd);
  EXPECT_EQ(db_go(t, 0, kDbGoRelative), 4);
  EXPECT_EQ(t->state, kDbPastEnd);
  EXPECT_EQ(code_of([&] { db_go(t, 1, kDbGoRelative); }), kXShortRead);
  // Going to record 0 answers 1 and only the state tells it from record 1; the same move made
  // again from that state raises.
  EXPECT_EQ(db_go(t, 0, kDbGoAbsolute), 1);
  EXPECT_EQ(t->state, kDbBeforeStart);
  EXPECT_EQ(code_of([&] { db_go(t, 0, kDbGoAbsolute); }), kXBeforeStart);
  EXPECT_EQ(code_of([&] { db_go(t, 1, 3); }), kXBadMode);
  // The table is still usable after the raises above.
  EXPECT_EQ(db_go(t, 2, kDbGoAbsolute), 2);
  EXPECT_EQ(t->state, kDbOnRecord);
  db_close(t);
}

TEST(TableRecords, DeletionFlagsAndData) {
  testsupport::ScratchDir dir;
  Table t = small_table();
  t.records.push_back({false, {"X", "0"}});
  t.records.back().deleted = false;
  std::string bytes = testdbf::table_bytes(t);
  // Record 4 starts at 97 + 36 = 133, and its first byte is the flag. Only '*' counts as deleted,
  // so this record must read as live.
  bytes[97 + 3 * 12] = '?';  // a flag byte other than blank or '*'
  dir.write("t.dbf", bytes);
  DbTable* table = db_open(dir.file("t.dbf"), 0);
  int flags[4];
  for (int i = 0; i < 4; ++i) {
    db_go(table, i + 1, kDbGoAbsolute);
    flags[i] = db_deleted(table);
  }
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 1);
  EXPECT_EQ(flags[2], 0);
  EXPECT_EQ(flags[3], 0);
  db_go(table, 3, kDbGoAbsolute);
  // The data begins after the flag byte, so its length is 6 + 5 = 11, not 12.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(db_recdata(table)), 11), "GAMMA  -3.0");
  db_close(table);
}

TEST(TableRecords, ARecordBeyondTheFilesEndRaisesWhenRead) {
  testsupport::ScratchDir dir;
  Table t = small_table();
  t.record_count = 5;
  DbTable* table = db_open(write_table(dir, "t.dbf", t), 0);
  // Moving trusts the header's count of 5 and succeeds; the raise comes when the data is asked
  // for, as record 5 would start at byte 145 and the three written records end at 133.
  db_go(table, 5, kDbGoAbsolute);
  EXPECT_EQ(code_of([&] { db_recdata(table); }), kXShortRead);
  db_go(table, 1, kDbGoAbsolute);
  EXPECT_EQ(db_deleted(table), 0);
  db_close(table);
}

TEST(TableClose, AReadOnlyUseLeavesTheFileUnchanged) {
  testsupport::ScratchDir dir;
  std::string path = write_table(dir, "t.dbf", small_table());
  std::string before = dir.read("t.dbf");
  DbTable* table = db_open(path, 4096);
  while (table->state == kDbOnRecord) {
    db_deleted(table);
    db_go(table, 1, kDbGoRelative);
  }
  db_close(table);
  EXPECT_EQ(dir.read("t.dbf"), before);
}

TEST(TableClose, AChangedRecordIsWrittenWithTodaysDate) {
  testsupport::ScratchDir dir;
  // Stays fixed until after db_close, so the date stamped into the header is known whichever call
  // writes it.
  dos::set_fixed_now(dos::DateTime{2003, 4, 5, 12, 0, 0, 0, 0});
  std::string path = write_table(dir, "t.dbf", small_table());
  DbTable* table = db_open(path, 0);
  db_go(table, 3, kDbGoAbsolute);
  db_delete(table);
  db_go(table, 2, kDbGoAbsolute);
  db_recall(table);
  db_go(table, 4, kDbGoAbsolute);
  // Position 4 is past the end and has no record to write; the raise must not lose the two changes
  // made before it.
  EXPECT_EQ(code_of([&] { db_recwrite(table); }), kXShortRead);
  db_close(table);
  dos::set_fixed_now(std::nullopt);
  std::string after = dir.read("t.dbf");
  // The header keeps the year as an offset from 1900, so 2003 is 103; month and day follow.
  EXPECT_EQ(after[1], 103);
  EXPECT_EQ(after[2], 4);
  EXPECT_EQ(after[3], 5);
  EXPECT_EQ(after[97 + 12], ' ');
  EXPECT_EQ(after[97 + 24], '*');
  EXPECT_EQ(after.substr(97 + 25, 11), "GAMMA  -3.0");
  EXPECT_EQ(after[0x60], '\x0D');  // descriptors unchanged on disk but for the offsets
}

TEST(TableOpen, PathsOfAnyLength) {
  testsupport::ScratchDir dir;
  std::string sub = dir.path();
  // Six folders of 60 letters with their slashes add 366 characters, enough for the length
  // asserted below.
  for (int i = 0; i < 6; ++i) sub += "/" + std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(sub);
  std::string path = sub + "/t.dbf";
  testdbf::Table t = small_table();
  std::string bytes = testdbf::table_bytes(t);
  {
    // The inner block closes the stream, so the bytes are on disk before db_open reads them.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  ASSERT_GT(path.size(), 360u);
  DbTable* table = db_open(path, 0);
  EXPECT_EQ(table->path.size(), path.size() + 2);  // "c:" in front
  EXPECT_EQ(db_reccount(table), 3u);
  db_close(table);
}

}  // namespace

namespace {

TEST(TableOpen, ARelativeNameInAnyCaseFromTheWorkingDirectory) {
  testsupport::ScratchDir dir;
  std::filesystem::path saved = std::filesystem::current_path();
  write_table(dir, "kdzport.dbf", small_table());
  std::filesystem::current_path(dir.path());
  DbTable* t = nullptr;
  XErrorCode code = code_of([&] { t = db_open("KDZPORT.DBF", 0); });
  // Restored before the assertions, because a failing ASSERT_EQ returns at once; code_of has
  // already caught any raise, so this line is reached.
  std::filesystem::current_path(saved);
  ASSERT_EQ(code, 0);
  // The stored path takes its case from the file on disk, not from the name passed in.
  EXPECT_EQ(t->path.substr(t->path.size() - 12), "\\kdzport.dbf");
  EXPECT_EQ(t->path.substr(0, 3), "c:\\");
  EXPECT_EQ(db_reccount(t), 3u);
  db_close(t);
}

}  // namespace

namespace {

std::string g_calls;

TEST(TableOrders, KeyMaintenanceGoesThroughTheOrderHooks) {
  testsupport::ScratchDir dir;
  DbOrderHooks hooks;
  hooks.flushkeys = [](DbTable* t) {
    // The plus sign records that a key was saved since the last flush.
    g_calls += t->keys_saved ? "flush+;" : "flush;";
    t->keys_saved = false;
  };
  hooks.closeorder = [](DbTable* t, int slot) {
    g_calls += "close";
    g_calls += std::to_string(slot);
    g_calls += ";";
    t->orders[slot] = nullptr;
  };
  hooks.savekey = [](DbTable*, DbOrder*) { g_calls += "save;"; };
  db_set_order_hooks(hooks);
  DbTable* t = db_open(write_table(dir, "t.dbf", small_table()), 0);
  // Drops whatever the open itself logged, so the expected text starts with the first write.
  g_calls.clear();
  // Any non-null pointer stands for an open order: the table never looks inside.
  static int fake_order;
  t->orders[4] = reinterpret_cast<DbOrder*>(&fake_order);
  db_recwrite(t);
  db_recwrite(t);  // keys are saved once per record
  db_go(t, 2, kDbGoAbsolute);
  db_close(t);
  db_set_order_hooks(DbOrderHooks());
  // The second write adds no save, leaving record 1 flushes the saved key, and closing the table
  // closes the order in slot 4 without another flush.
  EXPECT_EQ(g_calls, "save;flush+;close4;");
}

}  // namespace

}  // namespace dbase
