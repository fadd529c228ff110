// The three importers killed at random moments: the import file the
// product takes is absent or whole, the inputs stay as they were, and a
// second run (answering the dialogs again, or trusting the security list
// the first run kept) writes the import file whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/dbf_fixture.h"
#include "testsupport/kill_harness.h"
#include "testsupport/test_paths.h"

namespace {

// Parent directories are created first because std::ofstream does not make them, and binary mode
// keeps the \r\n in the samples byte for byte. A file already at the path is replaced.
void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

killtest::KillTest ImporterTest(const char* program, std::function<void(const std::string&)> prepare,
                                std::vector<std::string> inputs) {
  killtest::KillTest t;
  t.program.path = testsupport::build_dir() + "/bin/" + program;
  t.program.args = {"in"};
  t.program.env = {"TESS_KEYS=keys.txt"};
  t.prepare = [prepare](const std::string& dir) {
    Write(dir + "/keys.txt", "ENTER CTRL-ENTER\n");
    prepare(dir);
  };
  t.old_or_new = std::move(inputs);
  t.outputs = {{"{pmcl}.imp", {}}};
  t.logs = {"import.log"};
  // Left when their removal fails; the next run removes them.
  t.work_files = {"{pmcl}.imp.TMP", "in/MSEC2SI.TMP", "in/QSEC2SI.TMP", "_ffstor.age", "import.wrk"};
  return t;
}

void PrepareMym(const std::string& dir) {
  Write(dir + "/in/MSEC",
        "MYM Security List\r\n\r\nSymbol,Name\r\n\r\nXYZ,Example Industries\r\n"
        "BND,A Bond\r\nCDX,A CD\r\n");
  Write(dir + "/in/MPORT",
        "Portfolio Holdings\r\n\r\nAccount,A,B\r\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\r\n"
        "5,BND,101,1,1,505,0,,,,12/31/93\r\n7,CDX,10,1,1,70,0,,,,1/5/94\r\nTOTALS:,,\r\n");
  Write(dir + "/in/MSHORT",
        "Portfolio Holdings\r\n\r\nAccount,A,B\r\n50,XYZ,98.5,104.25,4925,0,,,,3/2/94\r\n"
        "TOTALS:,,\r\n");
}

void PrepareQuicken(const std::string& dir) {
  Write(dir + "/in/QSEC",
        "Security             Symbol   Type\r\n-------------------- -------- ------------\r\n"
        "Acme Corp            ACM      Stock\r\nZeta Fund            ZF       Mutual Fund\r\n"
        "Treasury Bond        TB       Bond\r\n");
  Write(dir + "/in/QPORT",
        "Portfolio Value\r\n\r\n-------------------- ---------- ---------- ----------\r\n"
        "Acme Corp                   100       10.5       1050\r\n"
        "Zeta Fund                     2          3          6\r\n"
        "Treasury Bond                10     99 1/2        995\r\n-Cash-\r\n");
}

void PrepareDbf(const std::string& dir) {
  Write(dir + "/in/workport.por/KDZSEC.DBF",
        testdbf::table_bytes(dbffix::SecurityTable(dbffix::SampleSecurities())));
  Write(dir + "/in/workport.por/KDZPORT.DBF",
        testdbf::table_bytes(dbffix::PortfolioTable(dbffix::SamplePortfolios())));
  Write(dir + "/in/workport.por/KDZTRANS.DBF",
        testdbf::table_bytes(dbffix::TransactionTable(dbffix::SampleTransactions())));
}

killtest::KillTest MymTest() {
  return ImporterTest("mymimport", PrepareMym, {"in/MSEC", "in/MPORT", "in/MSHORT"});
}
killtest::KillTest QuickenTest() {
  return ImporterTest("quickenimport", PrepareQuicken, {"in/QSEC", "in/QPORT"});
}
killtest::KillTest DbfTest() {
  return ImporterTest(
      "dbfimport", PrepareDbf,
      {"in/workport.por/KDZSEC.DBF", "in/workport.por/KDZPORT.DBF", "in/workport.por/KDZTRANS.DBF"});
}

TEST(ImporterKill, MymImportFileIsAbsentOrWhole) {
  killtest::WorkDir scratch;
  EXPECT_GT(killtest::run_kill_test(MymTest(), scratch.path()).rounds, 0);
}

TEST(ImporterKill, QuickenImportFileIsAbsentOrWhole) {
  killtest::WorkDir scratch;
  EXPECT_GT(killtest::run_kill_test(QuickenTest(), scratch.path()).rounds, 0);
}

TEST(ImporterKill, DbfImportFileIsAbsentOrWhole) {
  killtest::WorkDir scratch;
  EXPECT_GT(killtest::run_kill_test(DbfTest(), scratch.path()).rounds, 0);
}

// The work files a killed run leaves (the import file's work name, the
// security list's work name, the scratch file "_ffstor.age") are removed by
// the next run, whatever its import file, also one that ends at once for
// want of an import directory: for each importer, killed before each of
// about 40 of its file calls spread over a whole run.
TEST(ImporterKill, NextRunRemovesTheWorkFilesOfAKilledRun) {
  killtest::WorkDir scratch;
  const std::string dir = scratch.path() + "/run";
  for (const killtest::KillTest& t : {MymTest(), QuickenTest(), DbfTest()}) {
    SCOPED_TRACE(t.program.path);
    auto fresh = [&] {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      t.prepare(dir);
    };
    fresh();
    const long calls = killtest::run_traced(t.program, dir, 0).file_calls;
    ASSERT_GT(calls, 0);
    killtest::Program other = t.program, bare = t.program;
    other.args = {"in", "other.imp"};
    bare.args = {};
    for (long kill_at = 1; kill_at <= calls; kill_at += calls / 40 + 1) {
      for (const auto& [next, exit_code] : {std::pair{bare, 3}, std::pair{other, 0}}) {
        SCOPED_TRACE("killed before file call " + std::to_string(kill_at) + ", then a run ending with " +
                     std::to_string(exit_code));
        fresh();
        killtest::run_traced(t.program, dir, kill_at);
        EXPECT_EQ(killtest::run(next, dir).exit_code, exit_code);
        for (const auto& [name, bytes] : killtest::snapshot(dir)) {
          const bool work = name.size() > 4 && name.compare(name.size() - 4, 4, ".TMP") == 0;
          EXPECT_FALSE(work || name == "_ffstor.age" || name == "import.wrk") << name << " is left";
        }
      }
    }
  }
}

// Each call of a whole run made to fail: the run ends with an error and
// says so, the inputs stay, and no import file is left; or it ends with 0
// having made the import file a whole run makes.
TEST(ImporterFault, AFailedCallLeavesNoImportFile) {
  for (const killtest::KillTest& t : {MymTest(), QuickenTest(), DbfTest()}) {
    SCOPED_TRACE(t.program.path);
    killtest::WorkDir scratch;
    EXPECT_GT(killtest::run_fault_test(t, scratch.path()).rounds, 0);
  }
}

}  // namespace
