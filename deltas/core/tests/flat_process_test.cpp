// A delta file on a class kept in a flat ".dat" file, applied through the
// flat-class update (in the build that carries it).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "dblib/flat/flat_check.h"
#include "dblib/objects/class_files.h"
#include "dblib/schema/key_compare.h"
#include "deltas/core/tests/process_fixture.h"
#include "deltas/flat/flat_update.h"
#include "testsupport/flat_writer.h"
#include "testsupport/unprivileged.h"

using namespace deltatest;
using namespace deltas;

namespace {

class FlatProcessTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    InstallFlatUpdate();
    dblib::AddFlatClass(3090, 0);
    dblib::AddFlatClass(3090, -1);
  }
  // A stored bond record: prefix (class 3090), number at 0, name at 2.
  static std::string Stored(int number, const std::string& name) {
    std::string r = record_with(64, {{2, name}});
    r[0] = static_cast<char>(number & 0xFF);
    r[1] = static_cast<char>(number >> 8);
    return std::string("\x12\x0c\0\0", 4) + r;
  }
};

TEST_F(FlatProcessTest, UpdatesAddsAndDeletesThroughTheRebuild) {
  std::vector<flattest::Slot> slots = {Stored(20, "Beta"), Stored(10, "Alpha"), Stored(30, "Gamma")};
  scratch.write("bond.dat", flattest::build_flat_file(64, flattest::class_indexes(3090), slots));
  DeltaBytes d;
  std::string fresh = record_with(64, {{2, "Delta"}});
  fresh[0] = 40;
  // In number order: 10 patched, 20 kept, 30 deleted; then 40 added.
  d.select(3090).update().byte(190).i16(2).i16(5).raw("Aleph").update().del().add(fresh);
  ASSERT_EQ(Apply(d), 0);
  EXPECT_EQ(Walk(3090, 1, 2, 40), (std::vector<std::string>{"Aleph", "Beta", "Delta"}));
  EXPECT_EQ(Walk(3090, 2, 2, 40), (std::vector<std::string>{"Aleph", "Beta", "Delta"}));
  const std::string file = scratch.read("bond.dat");
  EXPECT_EQ(dblib::check_flat_file(file, dblib::flat_index_order(flattest::class_indexes(3090), 64)), "");
  EXPECT_FALSE(scratch.exists("deltas.zzz"));
  EXPECT_FALSE(scratch.exists("deltas.xxx"));
  const DeltaTotals& t = delta_run_state().totals;
  EXPECT_EQ(t.added, 1);
  EXPECT_EQ(t.deleted, 1);
  EXPECT_EQ(t.updates - t.skipped, 1);
  EXPECT_EQ(t.skipped, 1);
}

// A flat class holds at most 7,168 records: one more is not stored, not
// counted as added, said once for the class, and the run ends with -1.
TEST_F(FlatProcessTest, NewRecordsBeyondTheCapacityAreRefusedAndFailTheRun) {
  struct Case {
    int records;
    int result;
    int added;
  } const cases[] = {{kMaxFlatRecords, 0, kMaxFlatRecords}, {kMaxFlatRecords + 1, -1, kMaxFlatRecords}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    reset_delta_run_state();
    clear_log();
    scratch.write("bond.dat", flattest::build_flat_file(64, flattest::class_indexes(3090), {}));
    DeltaBytes d;
    d.select(3090);
    for (int n = 1; n <= c.records; ++n) {
      std::string r = record_with(64, {{2, "Bond " + std::to_string(n)}});
      r[0] = static_cast<char>(n & 0xFF);
      r[1] = static_cast<char>(n >> 8);
      d.add(r);
    }
    EXPECT_EQ(Apply(d), c.result);
    EXPECT_EQ(delta_run_state().totals.added, c.added);
    EXPECT_TRUE(LogHas("  Total Records Added: " + std::to_string(c.added)));
    const std::string file = scratch.read("bond.dat");
    EXPECT_EQ(dblib::check_flat_file(file, dblib::flat_index_order(flattest::class_indexes(3090), 64)), "");
    EXPECT_EQ(dblib::decode_flat_header(reinterpret_cast<const std::uint8_t*>(file.data())).active, c.added);
    const int refused = c.records - c.added;
    EXPECT_EQ(LogHas("Process: " + std::to_string(refused) + " new records of class 3090 were not stored"),
              refused > 0);
    int full_lines = 0;
    for (const std::string& l : log_lines()) full_lines += l.find("no room for another") != std::string::npos;
    EXPECT_EQ(full_lines, refused > 0 ? 1 : 0);
  }
}

// Applying a new record whose first-index key a record holds replaces that
// record, in a flat class as in a record-manager class; a change that would
// repeat a key of a unique index is refused in both.
TEST_F(FlatProcessTest, ANewRecordOfAKeyThatIsHeldReplacesItsRecord) {
  struct Case {
    std::int16_t cls;
    int name_offset;
    std::string (*record)(int key, const std::string& name);
    std::string (*key)(int key);
  } const cases[] = {
      {3090, 2, [](int key, const std::string& name) { return Stored(key, name).substr(4); },
       [](int key) {
         return std::string{static_cast<char>(key), '\0'};
       }},
      {3100, 10,
       [](int key, const std::string& name) {
         return record_with(104, {{0, "K" + std::to_string(key)}, {10, name}});
       },
       [](int key) { return "K" + std::to_string(key); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    if (c.cls == 3090)
      scratch.write("bond.dat", flattest::build_flat_file(64, flattest::class_indexes(3090), {}));
    DeltaBytes d;
    d.select(c.cls).add(c.record(1, "one")).add(c.record(2, "two")).add(c.record(3, "three"));
    ASSERT_EQ(Apply(d), 0);
    ASSERT_EQ(Apply(d), 0);  // the same file again
    ASSERT_EQ(Apply(DeltaBytes{}.select(c.cls).add(c.record(3, "drei"))), 0);
    EXPECT_EQ(Walk(c.cls, 1, c.name_offset, 40), (std::vector<std::string>{"one", "two", "drei"}));
    // Record 1 patched to key 2: refused, and the run fails.
    const std::string k2 = c.key(2);
    ASSERT_EQ(
        Apply(DeltaBytes{}.select(c.cls).update().byte(190).i16(0).i16(static_cast<int>(k2.size())).raw(k2)),
        kDeltaNotApplied);
    EXPECT_EQ(Walk(c.cls, 1, c.name_offset, 40), (std::vector<std::string>{"one", "two", "drei"}));
    if (c.cls == 3090) {
      EXPECT_EQ(dblib::check_flat_file(scratch.read("bond.dat"),
                                       dblib::flat_index_order(flattest::class_indexes(3090), 64)),
                "");
    }
  }
}

// A new database has no ".dat" files: one delta file fills every flat
// class of the sample schema, and every search type finds the records.
TEST_F(FlatProcessTest, AFreshDatabaseTakesEveryFlatClass) {
  struct Case {
    std::int16_t cls;
    std::size_t length;
    bool text_key;     // the first index is one text at 0, else 16-bit numbers
    bool two_numbers;  // 16-bit numbers at 0 and 2
  } const cases[] = {{3070, 400, false, false}, {3080, 330, true, false}, {3090, 64, false, false},
                     {3110, 100, false, false}, {3112, 48, false, false}, {3115, 40, false, true},
                     {3130, 48, true, false}};
  // Record i (1 to 3) of a class; its key grows with i.
  auto record = [](const Case& c, int i) {
    std::string r(c.length, '\0');
    if (c.text_key) {
      r.replace(0, 2, "K" + std::to_string(i));
    } else if (c.two_numbers) {
      r[0] = 5;
      r[2] = static_cast<char>(i);
    } else {
      r[0] = static_cast<char>(10 * i);
    }
    return r;
  };
  auto keys = [](const Case& c, int i) -> std::vector<dblib::KeyArg> {
    static std::string texts[4] = {"K0", "K1", "K2", "K3"};
    if (c.text_key) return {dblib::KeyArg(texts[i])};
    if (c.two_numbers) return {dblib::KeyArg(5), dblib::KeyArg(i)};
    return {dblib::KeyArg(10 * i)};
  };
  DeltaBytes d;
  for (const Case& c : cases) {
    dblib::AddFlatClass(c.cls, 0);
    dblib::AddFlatClass(c.cls, -1);
    d.select(c.cls).add(record(c, 2)).add(record(c, 3)).add(record(c, 1));
  }
  ASSERT_EQ(Apply(d), 0);
  EXPECT_EQ(delta_run_state().totals.added, 21);
  EXPECT_FALSE(scratch.exists("deltas.xxx"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    const std::vector<dblib::IndexEntry> indexes = flattest::class_indexes(c.cls);
    const dblib::IndexEntry first = indexes.front();
    // The number (1 to 3) of the record an object holds, 0 for none.
    auto which = [&](dblib::ObjectNumber o) {
      if (o == dblib::kNoObject) return 0;
      std::uint8_t* p = dblib::DMObjectData(o);
      std::uint8_t got[80] = {}, want[80] = {};
      dblib::ExtractKey(p, c.length, first, got);
      dblib::DMUnlockObject(o);
      for (int i = 1; i <= 3; ++i) {
        std::string r = record(c, i);
        dblib::ExtractKey(reinterpret_cast<const std::uint8_t*>(r.data()), c.length, first, want);
        if (std::memcmp(got, want, sizeof got) == 0) return i;
      }
      return -1;
    };
    auto search = [&](int type, dblib::ObjectNumber from, const dblib::SearchArgs& args) {
      dblib::ObjectNumber o = dblib::DMSearchNew(c.cls, first.id, type, from, args);
      int n = which(o);
      if (o != dblib::kNoObject && o != from) dblib::DMRelease(o);
      return n;
    };
    dblib::SearchArgs two;
    two.keys = keys(c, 2);
    EXPECT_EQ(search(dblib::kSearchFirst, -1, {}), 1);
    EXPECT_EQ(search(dblib::kSearchLast, -1, {}), 3);
    EXPECT_EQ(search(dblib::kSearchEqual, -1, two), 2);
    EXPECT_EQ(search(dblib::kSearchGreater, -1, two), 3);
    EXPECT_EQ(search(dblib::kSearchGreaterOrEqual, -1, two), 2);
    EXPECT_EQ(search(dblib::kSearchLess, -1, two), 1);
    EXPECT_EQ(search(dblib::kSearchLessOrEqual, -1, two), 2);
    dblib::ObjectNumber o2 = dblib::DMSearchNew(c.cls, first.id, dblib::kSearchEqual, -1, two);
    ASSERT_NE(o2, dblib::kNoObject);
    EXPECT_EQ(search(dblib::kSearchNext, o2, {}), 3);
    EXPECT_EQ(search(dblib::kSearchPrevious, o2, {}), 1);
    dblib::SearchArgs direct;
    direct.position = dblib::GetObjectPosition(o2);
    EXPECT_EQ(search(dblib::kSearchDirect, -1, direct), 2);
    dblib::DMRelease(o2);
    std::uint8_t key[80] = {};
    dblib::assemble_search_key(first, keys(c, 3), key);
    dblib::SearchArgs raw;
    raw.key_buffer = key;
    EXPECT_EQ(search(dblib::kSearchKeyBuffer, -1, raw), 3);
    const std::uint8_t* rec = dblib::DMGetClass(c.cls);
    const std::string dat = dblib::flat_file_name(dblib::BuildClassFileName(rec, 0));
    dblib::DMReleaseClass(c.cls);
    EXPECT_EQ(dblib::check_flat_file(scratch.read(dat)), "");
  }
}

// A ".dat" without write permission in a writable directory: every change
// of the class is refused (status 46), so the new record is not stored and
// the run ends with -1, and the file stays as it was, its permissions too.
TEST_F(FlatProcessTest, ADatThatCannotBeWrittenFailsTheRunAndStaysAsItWas) {
  std::vector<flattest::Slot> slots = {Stored(20, "Beta"), Stored(10, "Alpha"), Stored(30, "Gamma")};
  scratch.write("bond.dat", flattest::build_flat_file(64, flattest::class_indexes(3090), slots));
  const std::string before = scratch.read("bond.dat");
  const std::string path = scratch.file("bond.dat");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(scratch.path().c_str(), 0777), 0);
  testsupport::as_unprivileged([&] {
    DeltaBytes d;
    std::string fresh = record_with(64, {{2, "Delta"}});
    fresh[0] = 40;
    d.select(3090).update().byte(190).i16(2).i16(5).raw("Aleph").update().del().add(fresh);
    EXPECT_EQ(Apply(d), -1);
    EXPECT_EQ(delta_run_state().totals.added, 0);
    EXPECT_EQ(scratch.read("bond.dat"), before);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_FALSE(scratch.exists("deltas.zzz"));
    EXPECT_FALSE(scratch.exists("deltas.xxx"));
  });
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
}

}  // namespace
