// The three importers killed at random moments, or with one of their file
// calls failing: the import file the product takes is absent or whole, the
// inputs stay as they were, a run whose call failed ends with an error, and
// a second run (answering the dialogs again, or trusting the security list
// the first run kept) writes the import file whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/dbf_fixture.h"
#include "testsupport/kill_harness.h"
#include "testsupport/test_paths.h"

namespace {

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
  t.work_files = {"{pmcl}.imp.TMP", "in/MSEC2SI.TMP", "in/QSEC2SI.TMP", "_ffstor.age"};
  return t;
}

killtest::KillTest MymRun() {
  return ImporterTest(
      "mymimport",
      [](const std::string& dir) {
        Write(dir + "/in/MSEC",
              "MYM Security List\r\n\r\nSymbol,Name\r\n\r\nXYZ,Example Industries\r\n"
              "BND,A Bond\r\nCDX,A CD\r\n");
        Write(dir + "/in/MPORT",
              "Portfolio Holdings\r\n\r\nAccount,A,B\r\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\r\n"
              "5,BND,101,1,1,505,0,,,,12/31/93\r\n7,CDX,10,1,1,70,0,,,,1/5/94\r\nTOTALS:,,\r\n");
        Write(dir + "/in/MSHORT",
              "Portfolio Holdings\r\n\r\nAccount,A,B\r\n50,XYZ,98.5,104.25,4925,0,,,,3/2/94\r\n"
              "TOTALS:,,\r\n");
      },
      {"in/MSEC", "in/MPORT", "in/MSHORT"});
}

killtest::KillTest QuickenRun() {
  return ImporterTest(
      "quickenimport",
      [](const std::string& dir) {
        Write(dir + "/in/QSEC",
              "Security             Symbol   Type\r\n-------------------- -------- ------------\r\n"
              "Acme Corp            ACM      Stock\r\nZeta Fund            ZF       Mutual Fund\r\n"
              "Treasury Bond        TB       Bond\r\n");
        Write(dir + "/in/QPORT",
              "Portfolio Value\r\n\r\n-------------------- ---------- ---------- ----------\r\n"
              "Acme Corp                   100       10.5       1050\r\n"
              "Zeta Fund                     2          3          6\r\n"
              "Treasury Bond                10     99 1/2        995\r\n-Cash-\r\n");
      },
      {"in/QSEC", "in/QPORT"});
}

killtest::KillTest DbfRun() {
  return ImporterTest(
      "dbfimport",
      [](const std::string& dir) {
        Write(dir + "/in/workport.por/KDZSEC.DBF",
              testdbf::table_bytes(dbffix::SecurityTable(dbffix::SampleSecurities())));
        Write(dir + "/in/workport.por/KDZPORT.DBF",
              testdbf::table_bytes(dbffix::PortfolioTable(dbffix::SamplePortfolios())));
        Write(dir + "/in/workport.por/KDZTRANS.DBF",
              testdbf::table_bytes(dbffix::TransactionTable(dbffix::SampleTransactions())));
      },
      {"in/workport.por/KDZSEC.DBF", "in/workport.por/KDZPORT.DBF", "in/workport.por/KDZTRANS.DBF"});
}

TEST(ImporterKill, MymImportFileIsAbsentOrWhole) {
  killtest::WorkDir scratch;
  EXPECT_GT(killtest::run_kill_test(MymRun(), scratch.path()).rounds, 0);
}

TEST(ImporterKill, QuickenImportFileIsAbsentOrWhole) {
  killtest::WorkDir scratch;
  EXPECT_GT(killtest::run_kill_test(QuickenRun(), scratch.path()).rounds, 0);
}

TEST(ImporterKill, DbfImportFileIsAbsentOrWhole) {
  killtest::WorkDir scratch;
  EXPECT_GT(killtest::run_kill_test(DbfRun(), scratch.path()).rounds, 0);
}

// Each call of a whole run made to fail: the run ends with an error and
// says so, the inputs stay, and no import file is left.
TEST(ImporterFault, AFailedCallLeavesNoImportFile) {
  using Make = killtest::KillTest (*)();
  const std::pair<const char*, Make> importers[] = {
      {"mymimport", MymRun}, {"quickenimport", QuickenRun}, {"dbfimport", DbfRun}};
  for (const auto& [name, make] : importers) {
    SCOPED_TRACE(name);
    killtest::WorkDir scratch;
    EXPECT_GT(killtest::run_fault_test(make(), scratch.path()).rounds, 0);
  }
}

}  // namespace
