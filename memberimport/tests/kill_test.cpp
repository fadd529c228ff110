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
#include <iterator>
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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each kind of run, on the member's data of a good run of another budget.
class MemberRuns {
 public:
  explicit MemberRuns(const std::string& work) : work_(work), earlier_(work + "/earlier") {
    lay_out(earlier_);
    std::ofstream(earlier_ + "/imp/qvbudget.txt", std::ios::binary) << kMym;
    std::ofstream(earlier_ + "/keys.txt") << "CTRL-ENTER\n";
    EXPECT_EQ(killtest::run({bin_, {"db/", "member", "imp/", "m", "x"}, {"TESS_KEYS=keys.txt"}}, earlier_)
                  .exit_code,
              0);
    before_ = memberimport_test::ReadMemberData(earlier_ + "/db");
    EXPECT_FALSE(before_.empty());
  }

  const memberimport_test::MemberData& before() const { return before_; }

  // The runs: the kill test takes the first two, the fault sweep all.
  const std::vector<KilledRun>& runs() const { return runs_; }

  // The harness's description of one kind of run, and what a whole run
  // of it leaves, made once beside the rounds.
  killtest::KillTest kill_test(const KilledRun& k, memberimport_test::MemberData* whole) const {
    killtest::KillTest t;
    t.program = {bin_, k.args, {"TESS_KEYS=keys.txt"}};
    const std::string earlier = earlier_;
    t.prepare = [this, k, earlier](const std::string& dir) {
      lay_out(dir);
      for (const char* f : {"_Schema.btr", "db/budget.btr", "db/setup.btr"})
        if (std::filesystem::exists(earlier + "/" + f))
          std::filesystem::copy_file(earlier + "/" + f, dir + "/" + f,
                                     std::filesystem::copy_options::overwrite_existing);
      for (const auto& [name, bytes] : k.import_files)
        std::ofstream(dir + "/imp/" + name, std::ios::binary) << bytes;
      std::ofstream(dir + "/keys.txt") << k.keys;
    };
    const std::string once = work_ + "/once-" + k.args[3] + k.args[4];
    t.prepare(once);
    EXPECT_EQ(killtest::run(t.program, once).exit_code, 0) << k.what;
    *whole = memberimport_test::ReadMemberData(once + "/db");
    t.old_or_new = k.old_or_new;
    t.outputs = k.outputs;
    if (k.second_run_as_whole)
      t.same_as_whole = [](const std::string& dir, const std::string& whole_dir) -> std::string {
        const std::string difference =
            memberimport_test::FirstDifference(memberimport_test::ReadMemberData(dir + "/db", true),
                                               memberimport_test::ReadMemberData(whole_dir + "/db", true));
        return difference.empty() ? "" : "the member database differs from a whole run's: " + difference;
      };
    return t;
  }

  std::string scratch(const KilledRun& k, const char* kind) const {
    const std::string dir = work_ + "/" + kind + "-" + k.args[3] + k.args[4];
    std::filesystem::create_directories(dir);
    return dir;
  }

 private:
  void lay_out(const std::string& dir) const {
    std::filesystem::create_directories(dir + "/imp");
    std::filesystem::create_directories(dir + "/db");
    EXPECT_EQ(sampleschema::write_sample_schema(dir + "/"), 0);
    std::ofstream(dir + "/qv3.str", std::ios::binary) << texts_;
  }

  const std::string bin_ = Bin("memberimport");
  const std::string texts_ = convtest::KeyedTextFile({{155, 4, 8, "College Plan"},
                                                      {155, 4, 9, "Major Purchase"},
                                                      {155, 4, 12, "Retirement Savings Goal Plan"}});
  const std::string work_, earlier_;
  memberimport_test::MemberData before_;
  const std::vector<KilledRun> runs_ = {
      {"session conversion",
       {"db/", "member", "imp/", "w", "x"},
       "CTRL-ENTER \"s3cret\" CTRL-ENTER\n",
       {{"smith.qv", Session()}},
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
      {"Quicken export imported",
       {"db/", "member", "imp/", "q", "x"},
       "",
       {{"qvbudget.qif", ReadFile(testsupport::source_dir() + "/memberimport/core/tests/data/export.qif")}},
       {"imp/qvbudget.qif"},
       {}},
      {"MYM budget imported",
       {"db/", "member", "imp/", "m", "x"},
       "DOWN CTRL-ENTER\n",
       {{"qvbudget.txt", kMym}},
       {"imp/qvbudget.txt"},
       {}},
      {"twelve-column MYM export reformatted and imported",
       {"db/", "member", "imp/", "m", "9"},
       "DOWN DOWN CTRL-ENTER\n",
       {{"qvbudget.txt",
         "MYM Budget\r\nCategory,Jan,Feb,Mar\r\nSalary,1,2,3,4,5,6,7,8,9,10,11,12\r\n"
         "Expense Categories\r\nFood,-10,-20,-30,-40,-50,-60,-70,-80,-90,-100,-110,-120\r\n"}},
       {"imp/qvbudget.txt"},
       {},
       false},
  };
};

// Each kind of run killed at random moments, after a good run of another
// budget: right after each kill the member's data (budget, balance sheet,
// plans) is record for record what it was before the run or what a whole
// run leaves; the files the run rewrites are old or new, never gone.
TEST(MemberImportKill, MemberDataIsAsBeforeOrAsAfterAWholeRun) {
  killtest::WorkDir work;
  const MemberRuns runs(work.path());
  ASSERT_FALSE(::testing::Test::HasFailure());
  for (std::size_t i = 0; i < 2; ++i) {
    const KilledRun& k = runs.runs()[i];
    SCOPED_TRACE(k.what);
    memberimport_test::MemberData whole;
    killtest::KillTest t = runs.kill_test(k, &whole);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The harness checks after the whole run, then after each kill and
    // after each second run: the kills are the odd calls. A second run
    // after a kill that came once the run had committed adds its plans
    // again, so the second runs are held to same_as_whole.
    int checks = 0;
    const memberimport_test::MemberData& before = runs.before();
    t.extra_check = [&](const std::string& dir) -> std::string {
      if (checks++ % 2 == 0) return "";
      const memberimport_test::MemberData now = memberimport_test::ReadMemberData(dir + "/db");
      if (memberimport_test::FirstDifference(now, before).empty()) return "";
      const std::string from_whole = memberimport_test::FirstDifference(now, whole);
      return from_whole.empty()
                 ? ""
                 : "the member's data is neither as before nor as after a whole run: " + from_whole;
    };
    t.rounds = 20;
    EXPECT_GT(killtest::run_kill_test(t, runs.scratch(k, "rounds")).rounds, 0);
  }
}

// Each kind of run with one of its file calls failing, after a good run of
// another budget: a run that ends with 0 has done all a whole run does; any
// other ends with a code of its own, says why in its log, and leaves the
// member's data record for record as it was, and the files it reads or
// rewrites as they were.
TEST(MemberImportFault, AFailedCallLeavesTheMemberDataAsItWas) {
  killtest::WorkDir work;
  const MemberRuns runs(work.path());
  ASSERT_FALSE(::testing::Test::HasFailure());
  for (const KilledRun& k : runs.runs()) {
    SCOPED_TRACE(k.what);
    memberimport_test::MemberData whole;
    killtest::KillTest t = runs.kill_test(k, &whole);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The tables for dbfimport are extracted before the member's data is
    // committed, and dbfimport runs only after a run that ended with 0.
    for (killtest::Output& o : t.outputs) o.when_failed = killtest::Output::WhenFailed::kWhole;
    t.old_or_new.push_back("db/budget.btr");
    t.old_or_new.push_back("db/setup.btr");
    t.logs = {"qvbudget.out"};
    // A rewritten budget file takes the user's file's name after the commit.
    t.exits_after_commit = {17};
    t.work_files = {"qv3imp.tmp", "imp/xxxx1234.txt"};
    EXPECT_GT(killtest::run_fault_test(t, runs.scratch(k, "faults")).rounds, 0);
  }
}

}  // namespace
