// The delta processor on record-manager classes of the sample schema.
#include <gtest/gtest.h>

#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_id.h"
#include "dblib/schema/schema_layout.h"
#include "deltas/core/tests/process_fixture.h"
#include "testsupport/committed_rows.h"

using namespace deltatest;
using namespace deltas;

namespace {

// A class 3100 record: key at 0, name at 10, zeros elsewhere. The key must stay within ten
// characters, or the name overwrites its end.
std::string Bond(const std::string& key, const std::string& name) {
  return record_with(104, {{0, key}, {10, name}});
}

// Adds nothing to ProcessTest; it only gives these tests a suite name of their own.
class DeltaProcessTest : public ProcessTest {};

TEST_F(DeltaProcessTest, AddsUpdatesDeletesInIndexOrderAndLogsTotals) {
  DeltaBytes d;
  d.select(3100).add(Bond("B2", "second")).add(Bond("B1", "first")).add(Bond("B3", "third"));
  ASSERT_EQ(Apply(d), 0);
  // The records went in as B2, B1, B3, so this order of names shows that the walk follows the key
  // and not the order of adding.
  EXPECT_EQ(Walk(3100, 1, 10, 40), (std::vector<std::string>{"first", "second", "third"}));

  // First 'g' takes B1 (patch), the second B2 (no commands: skipped), 'f'
  // deletes B3.
  DeltaBytes u;
  // Selecting the class again starts from its first object. Command 190 carries an offset, a
  // length and that many bytes: here 7 bytes at offset 10, which turn "first" into "patched".
  u.select(3100).update().byte(190).i16(10).i16(7).raw("patched").update().del();
  ASSERT_EQ(Apply(u), 0);
  EXPECT_EQ(Walk(3100, 1, 10, 40), (std::vector<std::string>{"patched", "second"}));
  const DeltaTotals& t = delta_run_state().totals;
  EXPECT_EQ(t.added, 3);
  EXPECT_EQ(t.deleted, 1);
  // Both 'g' items count here, also the one without commands. The log line below shows updates
  // less skipped, 2 - 1 = 1.
  EXPECT_EQ(t.updates, 2);
  EXPECT_EQ(t.skipped, 1);
  auto lines = LogLinesWithout();
  // The search runs backwards because the log may hold earlier separator lines; the totals wanted
  // are those after the last one.
  auto rat = std::find(lines.rbegin(), lines.rend(), std::string(40, '='));
  ASSERT_NE(rat, lines.rend());
  // The base of a reverse iterator points one past its element, so one step back gives the
  // separator itself as at[0]. The check after it guards the reads up to at[5].
  auto at = std::prev(rat.base());
  ASSERT_GE(lines.end() - at, 6);
  EXPECT_EQ(at[1].rfind("DELTA COMPLETE: ", 0), 0u);
  EXPECT_EQ(at[2], "  Total Records Added: 3");
  EXPECT_EQ(at[3], "Total Records Deleted: 1");
  EXPECT_EQ(at[4], "Total Records Updated: 1");
  EXPECT_EQ(at[5], "Total Records Skipped: 1");
  // The delta file asked for index -1, the default of select(); the log shows index 1, the one
  // that was used.
  EXPECT_TRUE(LogHas("SET_CLASS_INDEX: class 3100 index 1 mode 0 path "));
  EXPECT_EQ(OpenBoxCount(), 0);
}

// As the program runs it (record-manager writes grouped into transactions),
// the writes of a delta file are committed when its items are done, also
// when it was applied only in part.
TEST_F(DeltaProcessTest, GroupedWritesAreCommittedAtTheEndOfEachDeltaFile) {
  // Switches the grouping off in the destructor, so a failed ASSERT, which returns from the test
  // at once, cannot leave it on for the tests that follow.
  struct Grouped {
    Grouped() { dblib::bt_group_writes(true); }
    ~Grouped() { dblib::bt_group_writes(false); }
  } grouped;
  const std::string file = scratch.file("bondrm.btr");
  ASSERT_EQ(Apply(DeltaBytes{}.select(3100).add(Bond("G1", "one")).add(Bond("G2", "two"))), 0);
  // Nothing here has called bt_commit_writes yet, so the two records can only be in the file
  // because Process committed them.
  EXPECT_EQ(testsupport::committed_records(file), 2);
  DeltaBytes partial;
  // Class 4321 is unknown, so the length of its new record is unknown too and the items after it
  // cannot be found. G3 comes before that point and must survive.
  partial.select(3100).add(Bond("G3", "three")).select(4321).add(Bond("X", "never"));
  EXPECT_EQ(Apply(partial), kDeltaNotApplied);
  EXPECT_EQ(testsupport::committed_records(file), 3);
  // A status of 0 means success; committing again with the file's writes already committed is no
  // error.
  EXPECT_EQ(dblib::bt_commit_writes(), 0);
}

// The totals belong to the run and not to one delta file: the empty file still reports the record
// added by the file before it.
TEST_F(DeltaProcessTest, EmptyFileLogsBeginEndAndTotalsOfTheRunSoFar) {
  ASSERT_EQ(Apply(DeltaBytes{}.select(3100).add(Bond("A", "a"))), 0);
  clear_log();
  ASSERT_EQ(Apply(DeltaBytes{}, "empty.dlt"), 0);
  auto lines = LogLinesWithout();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Delta File " + scratch.file("empty.dlt"));
  EXPECT_EQ(lines[1].rfind("BEGIN SESSION: ", 0), 0u);
  // "BEGIN SESSION: mm/dd/yy hh:mm:ss"
  EXPECT_EQ(lines[1].size(), std::string("BEGIN SESSION: 01/02/03 04:05:06").size());
  EXPECT_TRUE(LogHas("  Total Records Added: 1"));
  EXPECT_EQ(OpenBoxCount(), 0);
  // The work area must be released at the end of a file even when there was no item to process.
  EXPECT_EQ(dblib::find_sub_chunk(dblib::currents_chunk(), dblib::kDeltaWorkAreaId), nullptr);
}

TEST_F(DeltaProcessTest, MissingFileIsMinusOneAndChangesNothing) {
  // Kept for comparison: a file that cannot be opened must leave the library's open mode as it
  // was.
  const std::int16_t mode = dblib::library_settings().bt_open_mode;
  // Process is called directly with a path, since this file must not exist.
  EXPECT_EQ(deltas::Process(scratch.file("nothere.dlt")), -1);
  EXPECT_TRUE(LogHas("Delta File: " + scratch.file("nothere.dlt") + " missing"));
  EXPECT_EQ(dblib::library_settings().bt_open_mode, mode);
  EXPECT_EQ(dblib::find_sub_chunk(dblib::currents_chunk(), dblib::kDeltaWorkAreaId), nullptr);
}

TEST_F(DeltaProcessTest, UpdateOfAMissingObjectConsumesItsCommands) {
  // No object in the class: the 'g' finds nothing; its commands (including
  // bytes that look like values) are read, and the 'e' after them is read
  // correctly.
  DeltaBytes d;
  // Command 110 is followed by an offset and 40 bytes, command 160 by an offset and one byte. If
  // either length were misjudged, the reader would look for the next item in the wrong place and
  // K1 would not be stored intact.
  d.select(3100)
      .update()
      .byte(110)
      .i16(2)
      .text("xxxxxxxxxx", 40)
      .byte(160)
      .i16(0)
      .byte('Z')
      .add(Bond("K1", "kept"));
  ASSERT_EQ(Apply(d), 0);
  EXPECT_EQ(Walk(3100, 1, 10, 40), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(delta_run_state().totals.skipped, 1);
  int missing = 0;
  // Counts exact matches, because the message must appear once for the item and not once for each
  // of its commands.
  for (const auto& l : log_lines()) missing += l == "ProcessRecUpdateSkip(-1, 3100, 1): MISSING OBJECT";
  EXPECT_EQ(missing, 1);
}

TEST_F(DeltaProcessTest, KeyItemsDeleteAndUpdateTheFoundRecord) {
  ASSERT_EQ(Apply(DeltaBytes{}.select(3100).add(Bond("K1", "one")).add(Bond("K2", "two"))), 0);
  DeltaBytes d;
  // Two keys exist and two do not. The commands after the missing key NONE must still be read off
  // the stream, though they change nothing.
  d.select(3100)
      .del_key("NOPE")
      .del_key("K1")
      .upd_key("K2")
      .byte(190)
      .i16(10)
      .i16(3)
      .raw("new")
      .upd_key("NONE")
      .byte(190)
      .i16(10)
      .i16(3)
      .raw("bad");
  ASSERT_EQ(Apply(d), 0);
  EXPECT_EQ(Walk(3100, 1, 10, 40), (std::vector<std::string>{"new"}));
  EXPECT_TRUE(LogHas("Process: UPD_KEY_OBJECT"));
  // The key is right-aligned in 64 columns: 62 blanks and "K2", or 60 blanks and "NONE". The
  // number after "Changed" is 0 for the key that was found and 1 for the one that was not.
  EXPECT_TRUE(LogHas("Changed 0 Class 3100 Keybuffer " + std::string(62, ' ') + "K2"));
  EXPECT_TRUE(LogHas("Changed 1 Class 3100 Keybuffer " + std::string(60, ' ') + "NONE"));
  EXPECT_TRUE(LogHas("Obj# -1"));
  // Key items change no counter.
  EXPECT_EQ(delta_run_state().totals.deleted, 0);
  EXPECT_EQ(delta_run_state().totals.updates, 0);
}

TEST_F(DeltaProcessTest, InvalidItemBytesAreLoggedAndSkippedAlone) {
  DeltaBytes d;
  // Neither byte is an item code. Only the byte itself is dropped, so the select that follows is
  // still read from its start. The second one must be logged as 200, not as the negative number a
  // signed char would give.
  d.byte(0).byte(200).select(3100).add(Bond("Z", "z"));
  ASSERT_EQ(Apply(d), 0);
  EXPECT_TRUE(LogHas("Invalid Delta Item: 0"));
  EXPECT_TRUE(LogHas("Invalid Delta Item: 200"));
  EXPECT_EQ(Walk(3100, 1, 10, 40), (std::vector<std::string>{"z"}));
}

TEST_F(DeltaProcessTest, DeleteWithNoFurtherObjectStillCounts) {
  ASSERT_EQ(Apply(DeltaBytes{}.select(3100).add(Bond("A", "a"))), 0);
  // One record, two 'f' items: the second finds nothing to delete, yet the total below is 2,
  // because it counts items and not records removed.
  ASSERT_EQ(Apply(DeltaBytes{}.select(3100).del().del()), 0);
  EXPECT_EQ(Walk(3100, 1, 10, 40), std::vector<std::string>{});
  EXPECT_EQ(delta_run_state().totals.deleted, 2);
}

// A record image cut short by the end of the file is not stored: the run
// ends with -1 and says where the item began.
TEST_F(DeltaProcessTest, NewRecordCutShortIsNotStored) {
  DeltaBytes d;
  d.select(3100).add(Bond("WHOLE", "whole")).byte('e').raw(std::string("CUT\0\0\0\0\0\0\0half", 14));
  ASSERT_EQ(Apply(d), kDeltaNotApplied);
  EXPECT_EQ(Record(3100, "CUT"), "");
  EXPECT_EQ(Walk(3100, 1, 10, 40), (std::vector<std::string>{"whole"}));
  EXPECT_TRUE(LogHas("Process: item 'e' at offset 112 cut short by the end of the file: not applied"));
  EXPECT_TRUE(LogHas("  Total Records Added: 1"));
}

TEST_F(DeltaProcessTest, DerivedFieldsAreComputedForNewAndPatchedRecords) {
  // Class 3070 kept by the record manager here: the series at 346.
  std::string fund = record_with(400, {{4, "FUNDA"}, {12, "Fund A"}});
  // The key of class 3070 is a two-byte number at offset 0, low byte first; this sets it to 1,
  // matching the two-byte key looked up below.
  fund[0] = 1;
  // Stores a float in the byte order of the delta files, lowest byte first, as DeltaBytes::f32
  // does.
  auto put_f = [&](std::size_t off, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) fund[off + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  };
  put_f(346, 1.0f);
  put_f(350, 2.0f);
  put_f(354, 3.0f);
  ASSERT_EQ(Apply(DeltaBytes{}.select(3070).add(fund)), 0);
  // The length is needed: without it the string would end before the zero high byte.
  std::string key("\x01\x00", 2);
  std::string r = Record(3070, key);
  ASSERT_EQ(r.size(), 400u);
  // The three values compound as percentages: 1.01 * 1.02 * 1.03 = 1.061106, a gain of 6.1106.
  EXPECT_NEAR(F32(r, 106), 6.1106f, 1e-4);
  // A patch of the first value recomputes f 106.
  ASSERT_EQ(Apply(DeltaBytes{}.select(3070).update().byte(163).i16(346).f32(-999.0f)), 0);
  r = Record(3070, key);
  // A first value of -999 is not compounded with the others; the derived field takes it unchanged.
  EXPECT_EQ(F32(r, 106), -999.0f);
}

TEST_F(DeltaProcessTest, AFlatClassWithoutTheFlatUpdateEndsTheRun) {
  // Declares the class flat without InstallFlatUpdate, which RunDeltas calls at start-up, so
  // selecting it has to fail. The run ends with an error code, but the work area must be released
  // all the same.
  dblib::AddFlatClass(3090, 0);
  EXPECT_EQ(Apply(DeltaBytes{}.select(3090).add(record_with(64, {}))), deltas::kFlatUpdateMissing);
  EXPECT_TRUE(LogHas("SET_CLASS_INDEX: class 3090 is kept in a flat file: flat-file update not available"));
  EXPECT_EQ(dblib::find_sub_chunk(dblib::currents_chunk(), dblib::kDeltaWorkAreaId), nullptr);
}

TEST_F(DeltaProcessTest, AnUnknownClassSelectsNothing) {
  // Unlike a new record, 'g' without commands and 'f' carry no data of unknown length, so they can
  // be passed over and the next select still works.
  ASSERT_EQ(Apply(DeltaBytes{}.select(4321).update().del().select(3100).add(Bond("Q", "q"))), 0);
  EXPECT_EQ(Walk(3100, 1, 10, 40), (std::vector<std::string>{"q"}));
}

TEST(RecordDescription, ByClass) {
  std::string fund = record_with(400, {{4, "FUNDA"}, {12, "Growth"}});
  fund[0] = 42;
  std::string cd = record_with(56, {{0, "BANK"}});
  // The byte at offset 10 is the type letter that CdTypeName turns into text; 'F' gives the name
  // expected below.
  cd[10] = 'F';
  std::string mgr = record_with(40, {{4, "Jones"}});
  mgr[0] = 7;
  mgr[2] = 9;
  auto desc = [](int cls, const std::string& r) {
    return RecordDescription(static_cast<std::int16_t>(cls), reinterpret_cast<const std::uint8_t*>(r.data()),
                             r.size());
  };
  // Numbers are right-aligned in five columns, and a single blank separates the parts.
  EXPECT_EQ(desc(3070, fund), "   42 FUNDA Growth");
  EXPECT_EQ(desc(3080, record_with(330, {{0, "IBM"}, {8, "Intl Bus"}})), "IBM Intl Bus");
  EXPECT_EQ(desc(3090, record_with(64, {{2, "Muni"}})), "    0 Muni");
  EXPECT_EQ(desc(3100, record_with(104, {{0, "B1"}, {10, "Bond"}})), "B1 Bond");
  EXPECT_EQ(desc(3105, cd), "BANK 3-Month 25k Mini-Jumb");
  EXPECT_EQ(desc(3115, mgr), "    7     9 Jones");
  EXPECT_EQ(desc(5150, record_with(664, {})), "Configuration/Setup Changes...");
  // A class without a description of its own gives question marks.
  EXPECT_EQ(desc(1400, record_with(104, {})), "???");
  // Longest fields: 7 + 1 + 39 = 47 here, 9 + 1 + 39 = 49 for class 3100, and 5 + 1 + 7 + 1 + 39 =
  // 53 for class 3070 with its number. None of them reaches the cut at 60.
  EXPECT_EQ(desc(3080, record_with(330, {{0, "ABCDEFG"}, {8, std::string(39, 'x')}})).size(), 47u);
  EXPECT_EQ(desc(3100, record_with(104, {{0, "123456789"}, {10, std::string(39, 'y')}})).size(), 49u);
  EXPECT_EQ(desc(3070, record_with(400, {{4, "1234567"}, {12, std::string(39, 'z')}})).size(), 53u);
  // A null record gives an empty text, and the class is not looked at.
  EXPECT_EQ(RecordDescription(3100, nullptr, 0), "");
}

TEST(RecordDescription, CutTo60) {
  std::string rec = record_with(330, {{0, std::string(7, 'a')}, {8, std::string(100, 'b')}});
  // 7 + 1 + 100 characters would be 108; the cut leaves 52 of the last part.
  EXPECT_EQ(RecordDescription(3080, reinterpret_cast<const std::uint8_t*>(rec.data()), rec.size()),
            std::string(7, 'a') + " " + std::string(52, 'b'));
}

TEST(CdTypeName, TableAndCut) {
  EXPECT_EQ(CdTypeName('A'), "Money Market");
  // Names end after 21 characters, which costs this one its last letter; the name for 'P' just
  // fits.
  EXPECT_EQ(CdTypeName('F'), "3-Month 25k Mini-Jumb");
  EXPECT_EQ(CdTypeName('P'), "2-1/2-Year 100k Jumbo");
  EXPECT_EQ(CdTypeName('Q'), "5-Year 100k Jumbo");
  // The table ends at 'Q', and letters are matched with regard to case, so 'a' is not 'A'.
  EXPECT_EQ(CdTypeName('R'), "?");
  EXPECT_EQ(CdTypeName('a'), "?");
}

}  // namespace

namespace {

class ProcMsgTest : public deltatest::ProcessTest {};

TEST_F(ProcMsgTest, RefreshesTheFieldsOfTheProgressBoxUnlessQuiet) {
  delta_run_state().totals = {3, 1, 5, 2};
  // ProcMsg is called here without Process, so the test opens the box itself and must close it
  // again at the end.
  MsgBox(kBoxOpen, kProgressFormat, {"Open Delta", "", 0, 0, 0, 0});
  const std::string rec = record_with(104, {{0, "B1"}, {10, "Bond one"}});
  ProcMsg("New Record", 3100, reinterpret_cast<const std::uint8_t*>(rec.data()));
  const std::string& text = LastBoxText().text;
  // The action is right-aligned in 15 columns. The 11-character description is filled up to 60, so
  // a shorter one wipes out what a longer one left.
  EXPECT_NE(text.find("(     New Record)\nB1 Bond one" + std::string(49, ' ') + "\n"), std::string::npos)
      << text;
  // The third figure is updates less skipped, 5 - 2 = 3.
  EXPECT_NE(text.find("\n     3        1         3        2"), std::string::npos) << text;
  delta_run_state().quiet = 1;
  ProcMsg("Delete Record", 3100, reinterpret_cast<const std::uint8_t*>(rec.data()));
  EXPECT_EQ(LastBoxText().text, text);
  MsgBox(kBoxClose, "", {});
  EXPECT_EQ(OpenBoxCount(), 0);
}

}  // namespace

namespace {

class UpdateProgressTest : public deltatest::ProcessTest {};

TEST_F(UpdateProgressTest, EveryFiftiethUpdateThatFindsItsObjectRefreshesTheBox) {
  DeltaBytes add;
  add.select(3100);
  // Numbers from 100 to 129 have the same width, so the order of the keys as text is also the
  // order of adding.
  for (int i = 0; i < 30; ++i) add.add(record_with(104, {{0, "K" + std::to_string(100 + i)}}));
  ASSERT_EQ(Apply(add), 0);
  DeltaBytes upd;
  upd.select(3100);
  // The 31st finds no object; with none current the 32nd and 33rd start
  // from the first object again (kept as the stored delta files expect).
  for (int i = 0; i < 33; ++i) upd.update();
  ASSERT_EQ(Apply(upd), 0);
  // 30 updates find the 30 records, the 31st finds none and is not counted, and two more find
  // records again: 32.
  EXPECT_EQ(delta_run_state().update_progress, 32);
  ASSERT_EQ(Apply(upd), 0);
  // 32 + 32 = 64: the 50th refreshed the box and started the count again;
  // the counter is not reset between delta files.
  EXPECT_EQ(delta_run_state().update_progress, 14);
  EXPECT_EQ(delta_run_state().totals.updates, 66);
  // No 'g' here has commands, so all 2 * 33 = 66 count as skipped, whether they found an object or
  // not.
  EXPECT_EQ(delta_run_state().totals.skipped, 66);
}

}  // namespace

namespace {

// How many holds the class record of a class and its TypeRecord have.
std::pair<int, int> schema_holds(std::int16_t cls) {
  dblib::Chunk* pool = dblib::schema_state().record_pool;
  std::int16_t type = 0, subtype = 0;
  {
    const dblib::ClassHold rec(cls);
    const dblib::ClassRecord c = dblib::decode_class(rec.get());
    type = c.type;
    subtype = c.default_subtype;
  }
  return {dblib::chunk_lock_count(pool, dblib::dmSchemaType(dblib::kKindClass, cls, 0)),
          dblib::chunk_lock_count(pool, dblib::dmSchemaType(dblib::kKindType, type, subtype))};
}

// Every item, whatever it meets (a record cut short, an object missing, a
// key not found, a class not there), gives back the class record and the
// TypeRecord it held: a run ends with the holds it began with.
TEST_F(DeltaProcessTest, EveryItemGivesBackTheSchemaRecordsItHeld) {
  ASSERT_EQ(Apply(DeltaBytes{}.select(3100).add(Bond("K1", "one")).add(Bond("K2", "two"))), 0);
  const std::pair<int, int> before = schema_holds(3100);
  const struct {
    const char* what;
    DeltaBytes delta;
  } cases[] = {
      {"new", DeltaBytes{}.select(3100).add(Bond("K3", "three"))},
      {"new cut short", DeltaBytes{}.select(3100).byte('e').raw(std::string("CUT\0\0half", 9))},
      {"update", DeltaBytes{}
                     .select(3100)
                     .update()
                     .byte(110)
                     .i16(2)
                     .text("named", 40)
                     .byte(190)
                     .i16(10)
                     .i16(3)
                     .raw("new")},
      {"update of nothing", DeltaBytes{}.select(3100).del().del().del().del().update().byte(160)},
      {"delete", DeltaBytes{}.select(3100).add(Bond("D", "d")).del()},
      {"keys",
       DeltaBytes{}.select(3100).del_key("NOPE").del_key("K1").upd_key("K2").byte(160).upd_key("NONE")},
      {"unknown class", DeltaBytes{}.select(3100).select(4242).add(Bond("X", "x"))},
      {"two classes", DeltaBytes{}.select(3100).select(3100, 1).update()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Apply(c.delta);
    EXPECT_EQ(schema_holds(3100), before);
  }
}

// A delta file whose read fails (here the process's own memory, whose
// first page is not mapped) is not taken for an empty one: the run ends
// with -1 and says where the read failed.
TEST_F(DeltaProcessTest, AFailedReadFailsTheRun) {
  EXPECT_EQ(deltas::Process("/proc/self/mem"), kDeltaNotApplied);
  EXPECT_TRUE(LogHas("Delta File /proc/self/mem: read failed after offset 0"));
}

}  // namespace
