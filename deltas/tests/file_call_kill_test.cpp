// deltas killed at random moments while it applies a delta file to a
// record-manager class and to a flat class: every record-manager file
// opens and reads, the ".dat" is its old or its new self (the rebuild
// replaces it in one rename), and a second run applies the file again to
// the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deltas/core/tests/delta_bytes.h"
#include "testsupport/flat_writer.h"
#include "testsupport/kill_harness.h"
#include "testsupport/objects_test_support.h"
#include "testsupport/sample_schema.h"
#include "testsupport/test_paths.h"

namespace {

using deltatest::DeltaBytes;
using deltatest::record_with;

constexpr std::int16_t kFlatBond = 3090;  // number i16 at 0, name at 2; 64 bytes

std::string StoredFlatBond(int number, const std::string& name) {
  std::string r = record_with(64, {{2, name}});
  r[0] = static_cast<char>(number & 0xFF);
  r[1] = static_cast<char>(number >> 8);
  return std::string("\x12\x0c\0\0", 4) + r;
}

// Adds, updates and deletes on the record-manager class 3100, then on the
// flat class 3090 (which ends with its rebuild).
std::string SampleDelta() {
  DeltaBytes d;
  d.select(3100);
  for (int i = 0; i < 24; ++i) {
    const std::string key = "B" + std::to_string(100 + i);
    d.add(record_with(104, {{0, key}, {10, "Bond number " + std::to_string(i)}}));
  }
  d.select(3100);
  for (int i = 0; i < 8; ++i) d.update().byte(190).i16(10).i16(4).raw("NEW!");
  d.del().del();
  d.upd_key("B120").byte(160).i16(10).byte('Q').del_key("B121");
  d.select(kFlatBond).update().byte(190).i16(2).i16(5).raw("Aleph").update().del();
  for (int n = 40; n < 52; ++n) {
    std::string fresh = record_with(64, {{2, "Fresh " + std::to_string(n)}});
    fresh[0] = static_cast<char>(n);
    d.add(fresh);
  }
  return d.bytes;
}

class DeltasKill : public objtest::ObjectsTest {
 protected:
  // The sample run: the schema built once by a run that stops at once, so
  // that the rounds stop the delta file's application.
  killtest::KillTest SampleRun(const std::string& work) {
    // The flat class's file, laid out from the class's indexes.
    std::vector<flattest::Slot> slots = {StoredFlatBond(20, "Beta"), StoredFlatBond(10, "Alpha"),
                                         std::nullopt, StoredFlatBond(30, "Gamma")};
    const std::string dat = flattest::build_flat_file(64, flattest::class_indexes(kFlatBond), slots);
    const std::string delta = SampleDelta();
    killtest::KillTest t;
    t.program.path = testsupport::build_dir() + "/bin/deltas";
    const std::string schema_dir = work + "/schema";
    std::filesystem::create_directory(schema_dir);
    EXPECT_EQ(sampleschema::write_sample_schema(schema_dir + "/"), 0);
    EXPECT_EQ(killtest::run({t.program.path, {"-stop"}, {}}, schema_dir).exit_code, 0);
    t.program.args = {"-quiet", "-undelta", "sample.dlt"};
    t.prepare = [schema_dir, dat, delta](const std::string& dir) {
      ASSERT_EQ(sampleschema::write_sample_schema(dir + "/"), 0);
      std::filesystem::copy_file(schema_dir + "/_Schema.btr", dir + "/_Schema.btr");
      std::ofstream(dir + "/bond.dat", std::ios::binary) << dat;
      std::ofstream(dir + "/sample.dlt", std::ios::binary) << delta;
    };
    t.old_or_new = {"bond.dat", "sample.dlt"};
    t.logs = {"deltas.log"};
    return t;
  }
};

TEST_F(DeltasKill, StoredFilesOpenAndTheDatIsOldOrNew) {
  killtest::WorkDir work;
  killtest::KillTest t = SampleRun(work.path());
  t.rounds = 20;
  EXPECT_GT(killtest::run_kill_test(t, work.path()).rounds, 0);
}

// Each call of a whole run made to fail: the run ends with 255 and logs
// what it could not store, and every file it leaves opens and reads, also
// after the next run. Items go in one by one, so a refused write leaves the
// others stored; and a delta file applied twice is not applied alike (a
// delete takes the next record, a key change meets the key it made), so
// nothing is compared with a whole run's files.
TEST_F(DeltasKill, AFailedCallEndsWith255AndTheFilesOpen) {
  killtest::WorkDir work;
  killtest::KillTest t = SampleRun(work.path());
  t.applied_item_by_item = {"bond.dat"};
  t.second_run_repeats_items = true;
  t.work_files = {"deltas.tmp", "deltas.zzz"};
  t.same_as_whole = [](const std::string&, const std::string&) { return std::string(); };
  EXPECT_GT(killtest::run_fault_test(t, work.path()).rounds, 0);
}

// The dates and communication modes with each of their file calls failing,
// on a database that holds the communication record: a run that fails ends
// with its code (3: not written), says so, and leaves the class file of the
// records as it was.
TEST(DeltasModesFault, AFailedCallLeavesTheRecordsAsTheyWere) {
  killtest::WorkDir work;
  const std::string bin = testsupport::build_dir() + "/bin/deltas";
  // The product's communication record (class 5100, kind 1006), stored
  // through a delta file once.
  std::string comm =
      record_with(664, {{0, "         "}, {44, "ATDT"}, {44 + 110, "NET00"}, {44 + 151, "Hi"}});
  comm[10] = static_cast<char>(1006 & 0xFF);
  comm[11] = static_cast<char>(1006 >> 8);
  const std::string db = work.path() + "/db";
  std::filesystem::create_directory(db);
  ASSERT_EQ(sampleschema::write_sample_schema(db + "/"), 0);
  std::ofstream(db + "/comm.dlt", std::ios::binary) << DeltaBytes{}.select(5100).add(comm).bytes;
  ASSERT_EQ(killtest::run({bin, {"-quiet", "-undelta", "comm.dlt"}, {}}, db).exit_code, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-TRESDBDATE", "-ISTOCK", "-D01/15/95", "-Y1995"},
        std::vector<std::string>{"-COMM", "-MATZ"}}) {
    SCOPED_TRACE(args[0]);
    killtest::KillTest t;
    t.program = {bin, args, {}};
    t.prepare = [db](const std::string& dir) {
      for (const char* f : {"_Class.raw", "_Attribu.raw", "_Index.raw", "_Schema.btr", "config.btr"})
        std::filesystem::copy_file(db + "/" + f, dir + "/" + f);
    };
    t.old_or_new = {"config.btr"};
    t.logs = {"deltas.log"};
    t.work_files = {"deltas.tmp"};
    const std::string scratch = work.path() + "/" + args[0];
    std::filesystem::create_directory(scratch);
    EXPECT_GT(killtest::run_fault_test(t, scratch).rounds, 0);
  }
}

// The first run in a directory builds the schema from the raw files: a
// run killed during the build leaves no schema file, or a whole one, and
// the next run builds or opens it.
TEST(DeltasKillSchema, FirstRunLeavesNoSchemaOrAWholeOne) {
  killtest::WorkDir work;
  killtest::KillTest t;
  t.program.path = testsupport::build_dir() + "/bin/deltas";
  t.program.args = {"-stop"};
  t.prepare = [](const std::string& dir) { ASSERT_EQ(sampleschema::write_sample_schema(dir + "/"), 0); };
  t.old_or_new = {"_Class.raw", "_Attribu.raw", "_Index.raw"};
  t.rounds = 15;
  EXPECT_GT(killtest::run_kill_test(t, work.path()).rounds, 0);
}

}  // namespace
