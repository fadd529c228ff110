// memberimport killed at random moments while it converts an older
// session (budget, balance sheet, plans, embedded portfolio tables) or
// rewrites and imports a Quicken export: the member's record-manager files
// open and read and hold the data of before the run or of a whole run,
// each table extracted for dbfimport is absent or whole, the rewritten
// export is old or new, and a second run leaves the member's budget and
// balance sheet as a run that was never killed leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "memberimport/convert/tests/convert_test_support.h"
#include "memberimport/convert/tests/embedded_session.h"
#include "memberimport/session/session_layout.h"
#include "memberimport/session/tests/session_file_builder.h"
#include "memberimport/tests/member_data.h"
#include "memberimport/tests/smith_session.h"
#include "testsupport/dbf_fixture.h"
#include "testsupport/kill_harness.h"
#include "testsupport/sample_schema.h"
#include "testsupport/test_paths.h"

namespace {

std::string Bin(const char* name) { return testsupport::build_dir() + "/bin/" + name; }

// A session of a budget, rates of the balance sheet, a plan and the three
// portfolio tables.
std::string Session() {
  using namespace dbffix;
  return convtest::EmbeddedSession(
      {{"KDZSEC.DBF", testdbf::table_bytes(SecurityTable(SampleSecurities()))},
       {"KDZPORT.DBF", testdbf::table_bytes(PortfolioTable(SamplePortfolios()))},
       {"KDZTRANS.DBF", testdbf::table_bytes(TransactionTable(SampleTransactions()))}},
      memberimport_test::SmithSessionRecords());
}

// One kind of run killed: its arguments, its key script and the import
// directory's files.
struct KilledRun {
  const char* what;
  std::vector<std::string> args;
  std::string keys;
  std::map<std::string, std::string> import_files;
  std::vector<std::string> old_or_new;
  std::vector<killtest::Output> outputs;
  // Whether a second run over what a kill left leaves what a whole run
  // leaves: not for a rewrite, which a kill after its rename leaves done,
  // so that the second run rewrites the rewritten export (as a second
  // whole run would).
  bool second_run_as_whole = true;
};

const char* kMym = "MYM Budget\r\nSalary, , ,100, ,200, ,\r\nHousing:Rent, , ,-500, ,-510, ,\r\n";

// Each kind of run killed at random moments, after a good run of another
// budget: right after each kill the member's data (budget, balance sheet,
// plans) is record for record what it was before the run or what a whole
// run leaves; the files the run rewrites are old or new, never gone.
TEST(MemberImportKill, MemberDataIsAsBeforeOrAsAfterAWholeRun) {
  killtest::WorkDir work;
  const std::string session = Session();
  const std::string texts = convtest::KeyedTextFile({{155, 4, 8, "College Plan"},
                                                     {155, 4, 9, "Major Purchase"},
                                                     {155, 4, 12, "Retirement Savings Goal Plan"}});
  const std::string bin = Bin("memberimport");
  const auto lay_out = [&](const std::string& dir) {
    std::filesystem::create_directories(dir + "/imp");
    std::filesystem::create_directories(dir + "/db");
    ASSERT_EQ(sampleschema::write_sample_schema(dir + "/"), 0);
    std::ofstream(dir + "/qv3.str", std::ios::binary) << texts;
  };
  // The member's data before each run: a MYM budget imported.
  const std::string earlier = work.path() + "/earlier";
  lay_out(earlier);
  std::ofstream(earlier + "/imp/qvbudget.txt", std::ios::binary) << kMym;
  std::ofstream(earlier + "/keys.txt") << "CTRL-ENTER\n";
  ASSERT_EQ(
      killtest::run({bin, {"db/", "member", "imp/", "m", "x"}, {"TESS_KEYS=keys.txt"}}, earlier).exit_code,
      0);
  const memberimport_test::MemberData before = memberimport_test::ReadMemberData(earlier + "/db");
  ASSERT_FALSE(before.empty());

  using namespace dbffix;
  const KilledRun runs[] = {
      {"session conversion",
       {"db/", "member", "imp/", "w", "x"},
       "CTRL-ENTER \"s3cret\" CTRL-ENTER\n",
       {{"smith.qv", session}},
       {"imp/smith.qv"},
       {{"imp/workport.por/KDZSEC.DBF", {}},
        {"imp/workport.por/KDZPORT.DBF", {}},
        {"imp/workport.por/KDZTRANS.DBF", {}}}},
      {"Quicken transactions rewritten and imported",
       {"db/", "member", "imp/", "q", "w"},
       "",
       {{"qvbudget.qif",
         "!Type:Bank\r\nD1/2/94\r\nT-20.00\r\nPGrocer\r\nLFood\r\n^\r\n"
         "D1/3/94\r\nT1,500.00\r\nPEmployer\r\nLSalary\r\n^\r\n"}},
       {"imp/qvbudget.qif"},
       {},
       false},
  };
  for (const KilledRun& k : runs) {
    SCOPED_TRACE(k.what);
    killtest::KillTest t;
    t.program = {bin, k.args, {"TESS_KEYS=keys.txt"}};
    t.prepare = [&](const std::string& dir) {
      lay_out(dir);
      for (const char* f : {"_Schema.btr", "db/budget.btr", "db/setup.btr"})
        if (std::filesystem::exists(earlier + "/" + f))
          std::filesystem::copy_file(earlier + "/" + f, dir + "/" + f,
                                     std::filesystem::copy_options::overwrite_existing);
      for (const auto& [name, bytes] : k.import_files)
        std::ofstream(dir + "/imp/" + name, std::ios::binary) << bytes;
      std::ofstream(dir + "/keys.txt") << k.keys;
    };
    // What a whole run leaves, made once beside the rounds.
    const std::string once = work.path() + "/once-" + k.args[3];
    t.prepare(once);
    ASSERT_EQ(killtest::run(t.program, once).exit_code, 0) << k.what;
    const memberimport_test::MemberData whole = memberimport_test::ReadMemberData(once + "/db");
    t.old_or_new = k.old_or_new;
    t.outputs = k.outputs;
    // The harness checks after the whole run, then after each kill and
    // after each second run: the kills are the odd calls. A second run
    // after a kill that came once the run had committed adds its plans
    // again, so the second runs are held to same_as_whole below.
    int checks = 0;
    t.extra_check = [&](const std::string& dir) -> std::string {
      if (checks++ % 2 == 0) return "";
      const memberimport_test::MemberData now = memberimport_test::ReadMemberData(dir + "/db");
      if (memberimport_test::FirstDifference(now, before).empty()) return "";
      const std::string from_whole = memberimport_test::FirstDifference(now, whole);
      return from_whole.empty()
                 ? ""
                 : "the member's data is neither as before nor as after a whole run: " + from_whole;
    };
    if (k.second_run_as_whole)
      t.same_as_whole = [](const std::string& dir, const std::string& whole_dir) -> std::string {
        const std::string difference =
            memberimport_test::FirstDifference(memberimport_test::ReadMemberData(dir + "/db", true),
                                               memberimport_test::ReadMemberData(whole_dir + "/db", true));
        return difference.empty() ? "" : "the member database differs from a whole run's: " + difference;
      };
    t.rounds = 20;
    const std::string scratch = work.path() + "/rounds-" + k.args[3];
    std::filesystem::create_directories(scratch);
    EXPECT_GT(killtest::run_kill_test(t, scratch).rounds, 0);
  }
}

}  // namespace
