// A delta file on a class kept in a flat ".dat" file, applied through the
// flat-class update (in the build that carries it).
#include <gtest/gtest.h>

#include "dblib/flat/flat_check.h"
#include "deltas/core/tests/process_fixture.h"
#include "deltas/flat/flat_update.h"
#include "testsupport/flat_writer.h"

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
    // Record 1 patched to key 2: refused.
    const std::string k2 = c.key(2);
    ASSERT_EQ(
        Apply(DeltaBytes{}.select(c.cls).update().byte(190).i16(0).i16(static_cast<int>(k2.size())).raw(k2)),
        0);
    EXPECT_EQ(Walk(c.cls, 1, c.name_offset, 40), (std::vector<std::string>{"one", "two", "drei"}));
    if (c.cls == 3090) {
      EXPECT_EQ(dblib::check_flat_file(scratch.read("bond.dat"),
                                       dblib::flat_index_order(flattest::class_indexes(3090), 64)),
                "");
    }
  }
}

}  // namespace
