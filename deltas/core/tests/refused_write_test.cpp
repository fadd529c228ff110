// Every write of a delta item that the library refuses (a key a unique
// index holds already, a file that cannot be written) is logged, not
// counted, leaves the records as they were and fails the run, for every
// item type and every patch family, in the record manager and in a flat
// ".dat" where the refusal can happen there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "dblib/objects/class_files.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_guards.h"
#include "deltas/core/tests/process_fixture.h"
#include "deltas/flat/flat_update.h"
#include "testsupport/flat_writer.h"

using namespace deltatest;
using namespace deltas;

namespace {

constexpr std::int16_t kBond = 3090;  // number (attribute 1) at 0: index 1, unique; name at 2
constexpr std::size_t kLength = 64;

std::string bond(int number, const std::string& name) {
  std::string r = record_with(kLength, {{2, name}});
  r[0] = static_cast<char>(number);
  return r;
}
std::string key_of(int number) { return std::string{static_cast<char>(number), '\0'}; }

// One command of each patch family, writing the number 2 into attribute 1
// (offset 0, one 16-bit element), which the second record holds. The
// screen-set families (150, 240) write no field here (the schema has no
// screen sets), so their write repeats no key.
struct Family {
  int command;
  bool writes_key;
  std::function<void(DeltaBytes&)> operands;
};
const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {111, true, [](DeltaBytes& d) { d.i16(1).i16(2); }},
      {121, true, [](DeltaBytes& d) { d.i16(1).byte(0).i16(2); }},
      {131, true, [](DeltaBytes& d) { d.i16(1).i16(2); }},
      {140, true, [](DeltaBytes& d) { d.i16(1).byte(2); }},
      {141, true, [](DeltaBytes& d) { d.i16(1).i16(1).i32(2); }},
      {142, true, [](DeltaBytes& d) { d.i16(1).i16(1).i32(2).i32(0); }},
      {150, false, [](DeltaBytes& d) { d.i16(1); }},
      {161, true, [](DeltaBytes& d) { d.i16(0).i16(2); }},
      {171, true, [](DeltaBytes& d) { d.i16(0).byte(0).i16(2); }},
      {181, true, [](DeltaBytes& d) { d.i16(0).i16(1).i16(2); }},
      {190, true, [](DeltaBytes& d) { d.i16(0).i16(2).i16(2); }},
      {201, true, [](DeltaBytes& d) { d.byte(1).i16(2); }},
      {211, true, [](DeltaBytes& d) { d.byte(1).byte(0).i16(2); }},
      {221, true, [](DeltaBytes& d) { d.byte(1).i16(2); }},
      {230, true, [](DeltaBytes& d) { d.byte(1).byte(2); }},
      {231, true, [](DeltaBytes& d) { d.byte(1).i16(1).i32(2); }},
      {232, true, [](DeltaBytes& d) { d.byte(1).i16(1).i32(2).i32(0); }},
      {240, false, [](DeltaBytes& d) { d.byte(1); }},
  };
  return all;
}

// A delta file of one item on the first record, and the log line its
// refusal gives.
struct RefusedItem {
  std::string what;
  DeltaBytes d;
  std::string line;
};
constexpr const char* kNotStored = "Process: 1 new records of class 3090 were not stored";
constexpr const char* kNotChanged = "Process: 1 changed records of class 3090 were not stored";
constexpr const char* kNotDeleted = "Process: 1 records of class 3090 were not deleted";

// The items: every type, 'g' and 'k' with every family whose write
// applies (all of them when any write is refused, those that write the
// key when the key is what is refused).
std::vector<RefusedItem> items(bool any_write) {
  std::vector<RefusedItem> out;
  if (any_write) {
    out.push_back({"e", DeltaBytes{}.select(kBond).add(bond(3, "Gamma")), kNotStored});
    out.push_back({"f", DeltaBytes{}.select(kBond).del(), kNotDeleted});
    out.push_back({"j", DeltaBytes{}.select(kBond).del_key(key_of(1)), kNotDeleted});
  }
  for (const Family& f : families()) {
    if (!any_write && !f.writes_key) continue;
    DeltaBytes g = DeltaBytes{}.select(kBond).update().byte(f.command);
    f.operands(g);
    out.push_back({"g " + std::to_string(f.command), g, kNotChanged});
    DeltaBytes k = DeltaBytes{}.select(kBond).upd_key(key_of(1)).byte(f.command);
    f.operands(k);
    out.push_back({"k " + std::to_string(f.command), k, kNotChanged});
  }
  return out;
}

class RefusedWriteTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    InstallFlatUpdate();
  }
  // The two records, in the record manager or in a flat ".dat".
  void Seed(bool flat) {
    if (flat) {
      dblib::AddFlatClass(kBond, 0);
      dblib::AddFlatClass(kBond, -1);
      const std::string prefix("\x12\x0c\0\0", 4);
      scratch.write("bond.dat",
                    flattest::build_flat_file(kLength, flattest::class_indexes(kBond),
                                              {prefix + bond(1, "Alpha"), prefix + bond(2, "Beta")}));
    } else {
      ASSERT_EQ(Apply(DeltaBytes{}.select(kBond).add(bond(1, "Alpha")).add(bond(2, "Beta")), "seed.dlt"), 0);
    }
  }
  // Each item's file is applied: the run fails, the refusal is logged, the
  // totals claim nothing and the records are as they were.
  void ExpectEachRefused(const std::vector<RefusedItem>& cases) {
    const std::map<int, std::string> seed = {{1, "Alpha"}, {2, "Beta"}};
    int n = 0;
    for (const RefusedItem& c : cases) {
      SCOPED_TRACE(c.what);
      reset_delta_run_state();
      clear_log();
      EXPECT_EQ(deltas::Process(scratch.file("item" + std::to_string(n++) + ".dlt")), kDeltaNotApplied);
      EXPECT_TRUE(LogHas(c.line));
      for (const char* total : {"  Total Records Added: 0", "Total Records Deleted: 0",
                                "Total Records Updated: 0", "Total Records Skipped: 0"})
        EXPECT_TRUE(LogHas(total)) << total;
      EXPECT_EQ(TextsByNumber(kBond, 2, 40), seed);
    }
  }
  void WriteItems(const std::vector<RefusedItem>& cases) {
    int n = 0;
    for (const RefusedItem& c : cases)
      ASSERT_EQ(dos::write_file(scratch.file("item" + std::to_string(n++) + ".dlt"), c.d.bytes), dos::kOk);
  }
};

class RefusedKeyTest : public RefusedWriteTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedKeyTest, AKeyAUniqueIndexHoldsIsRefused) {
  Seed(GetParam());
  const std::vector<RefusedItem> cases = items(false);
  WriteItems(cases);
  ExpectEachRefused(cases);
}

INSTANTIATE_TEST_SUITE_P(BothHoldings, RefusedKeyTest, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "Flat" : "RecordManager"; });

// Root writes whatever the permissions say: as root the run is made in a
// child process that has become "nobody".
TEST_F(RefusedWriteTest, AFileThatCannotBeWrittenRefusesEveryItem) {
  Seed(false);
  const std::vector<RefusedItem> cases = items(true);
  WriteItems(cases);
  const dblib::ClassHold rec(kBond);
  ASSERT_TRUE(rec);
  const std::string file = dblib::ClassFileName(rec.get(), 0);
  ASSERT_GE(dblib::bt_close(file.c_str()), 0);
  // Everything else (the log, the schema) stays writable.
  ASSERT_EQ(chmod(scratch.path().c_str(), 0777), 0);
  for (const auto& e : std::filesystem::directory_iterator(scratch.path()))
    ASSERT_EQ(chmod(e.path().c_str(), 0666), 0) << e.path();
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  auto body = [&] { ExpectEachRefused(cases); };
  if (geteuid() != 0) {
    body();
  } else {
    constexpr uid_t kNobody = 65534;
    EXPECT_EXIT(
        {
          if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
          body();
          _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
  chmod(file.c_str(), 0644);
}

}  // namespace
