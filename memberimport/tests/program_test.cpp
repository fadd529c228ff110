// memberimport as the product starts it: headless, a key script answering
// its dialogs (or nobody to answer them), in a directory that holds the
// schema's raw files and the keyed text file; the budget it left is listed
// by mi_budget_dump.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "memberimport/convert/tests/embedded_session.h"
#include "memberimport/session/session_layout.h"
#include "memberimport/session/tests/session_file_builder.h"
#include "memberimport/tests/member_data.h"
#include "memberimport/tests/smith_session.h"
#include "testsupport/sample_schema.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_paths.h"

namespace memberimport_test {
namespace {

// Runs the real memberimport binary through the shell in a scratch directory and judges it by its
// exit code, its log, the files it leaves and the budget that a second binary lists. The fixture
// lays out the directory, each test puts an import file in "imp/" and passes Run the arguments and
// a key script, and Budget and Log read back the result. Tests that run the program more than once
// build on the database the earlier run left in "db/", so the order of runs within a test matters.
// The longest test copies the directory for each failing case and compares the member's records
// with those of before.
std::string Bin(const char* name) { return testsupport::build_dir() + "/bin/" + name; }

// Two months of amounts, so the month picked in the dialog decides the result: the first gives
// Salary 100, the second 200. Rent is negative and Food positive, yet both are listed as positive
// expenses, so the sign of an expense may be either.
const char* kMym =
    "MYM Budget\r\n"
    "Salary, , ,100, ,200, ,\r\n"
    "Housing:Rent, , ,-500, ,-510, ,\r\n"
    "Food, , ,300, ,310, ,\r\n";

// Each test gets a fresh `dir`, so nothing carries over from one test to another. Paths in
// arguments are relative, because the program is started with that directory as its working
// directory.
class MemberImportProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sampleschema::write_sample_schema(dir.path() + "/"), 0);
    // Four bytes are enough for these runs, but the file has to be there: without it a run ends
    // with 8.
    dir.write("qv3.str", std::string(4, '\0'));
    std::filesystem::create_directory(dir.file("imp"));
    // The program does not make the database directory itself; one that is missing is refused with
    // 2.
    std::filesystem::create_directory(dir.file("db"));
  }
  // Runs memberimport with the arguments; the exit code, -1 when it did
  // not exit normally.
  int Run(const std::string& args, const std::string& keys = "", const std::string& env = "") {
    return RunIn(dir.path(), args, keys, env);
  }
  // The same in another directory laid out alike.
  static int RunIn(const std::string& where, const std::string& args, const std::string& keys = "",
                   const std::string& env = "") {
    // A TESS_KEYS inherited from the shell that runs the tests would answer dialogs in a run meant
    // to have nobody there, so it is dropped first. It is set again only when a script is given; a
    // keys.txt left by an earlier run is therefore ignored when `keys` is empty.
    std::string key_env = "env -u TESS_KEYS";
    if (!keys.empty()) {
      std::ofstream(where + "/keys.txt", std::ios::binary) << keys;
      key_env += " TESS_KEYS=keys.txt";
    }
    // `where` is quoted but `args` is not: the shell splits it into the program's arguments, so no
    // single argument may hold a space. `env` goes after the fixed settings as further NAME=value
    // words for the env command. Input comes from /dev/null, so the program can't wait on a
    // terminal, and both outputs are kept as files in `where`.
    const std::string cmd = "cd '" + where + "' && " + key_env + " TESS_SCREEN=headless TESS_CLOCK=virtual " +
                            env + " '" + Bin("memberimport") + "' " + args +
                            " </dev/null >stdout.txt 2>stderr.txt";
    const int st = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code: a run that ends with 13 has to be
    // unpacked by WEXITSTATUS. A shell reports a program killed by a signal as an exit code above
    // 128, which matches none of the codes expected here.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::string Budget() {
    const std::string cmd =
        "cd '" + dir.path() + "' && '" + Bin("mi_budget_dump") + "' db/ member >budget.txt 2>/dev/null";
    // An empty listing means that the member has no budget, and tests rely on that, so a failed
    // dump returns a text that equals neither "" nor any listing.
    if (std::system(cmd.c_str()) != 0) return "<dump failed>";
    return dir.read("budget.txt");
  }
  std::string Log() { return dir.read("qvbudget.out"); }
  testsupport::ScratchDir dir;
};

// DOWN moves to the second month, so the amounts are 200, 310 and 510. Housing:Rent yields a line
// for Housing and one for Rent below it, and the expense total counts the 510 once: 310 + 510 =
// 820.
TEST_F(MemberImportProgramTest, MymBudgetOfTheChosenMonth) {
  dir.write("imp/qvbudget.txt", kMym);
  ASSERT_EQ(Run("db/ member imp/ m x", "DOWN CTRL-ENTER\n"), 0) << dir.read("stderr.txt");
  EXPECT_EQ(Budget(),
            "10|Salary||200.00\n"
            "40|Food||310.00\n"
            "40|Housing||510.00\n"
            "41|Housing|Rent|510.00\n"
            "200|totals|200.00 0.00 0.00 820.00 0.00 0.00 0.00\n");
  EXPECT_EQ(dir.read("stdout.txt"), "");
  // The budget is in the member's database directory.
  EXPECT_TRUE(dir.exists("db/budget.btr"));
  // The program's working directory is `dir`, so a budget made without the DBDIR argument would
  // turn up here.
  EXPECT_FALSE(dir.exists("budget.btr"));
}

// Option "9" reformats the twelve-column file in place and then imports it. Two DOWNs pick the
// third month, so Salary is 3 and Food, given as -30, is listed as 30.00.
TEST_F(MemberImportProgramTest, TwelveColumnExportReformattedThenImported) {
  dir.write("imp/qvbudget.txt",
            "MYM Budget\r\nCategory,Jan,Feb,Mar\r\nSalary,1,2,3,4,5,6,7,8,9,10,11,12\r\n"
            "Expense Categories\r\nFood,-10,-20,-30,-40,-50,-60,-70,-80,-90,-100,-110,-120\r\n");
  // March.
  ASSERT_EQ(Run("db/ member imp/ m 9", "DOWN DOWN CTRL-ENTER\n"), 0) << dir.read("stderr.txt");
  EXPECT_EQ(Budget(),
            "10|Salary||3.00\n"
            "40|Food||30.00\n"
            "200|totals|3.00 0.00 0.00 30.00 0.00 0.00 0.00\n");
  // The first 12 bytes are the heading and its line end, which the reformatted file still starts
  // with.
  EXPECT_EQ(dir.read("imp/qvbudget.txt").substr(0, 12), "MYM Budget\r\n");
  // The reformat goes through this work file, which must be gone after a good run.
  EXPECT_FALSE(dir.exists("imp/xxxx1234.txt"));
}

TEST_F(MemberImportProgramTest, RunsRefusedForTheirArgumentsLeaveTheBudget) {
  dir.write("imp/qvbudget.txt", kMym);
  ASSERT_EQ(Run("db/ member imp/ m x", "CTRL-ENTER\n"), 0);
  const std::string imported = Budget();
  // Makes sure there is a budget to lose: if the first import had stored nothing, the comparisons
  // below would hold for an empty listing too.
  ASSERT_NE(imported.find("10|Salary||100.00\n"), std::string::npos) << imported;
  std::filesystem::create_directory(dir.file("empty"));
  // 47 letters and the slash make 48 characters, one over the limit. The directory exists and
  // holds a good budget file, so only its length can be the reason for the refusal.
  const std::string long_dir = std::string(47, 'i') + "/";
  std::filesystem::create_directory(dir.file(long_dir));
  dir.write(long_dir + "qvbudget.txt", kMym);
  // Modes are case-sensitive, so "M" is as unknown as "x". A missing input file gives 1 in modes m
  // and q, but 12 in mode w, which searches for *.qv instead of opening a fixed name.
  struct Case {
    std::string args;
    int code;
    std::string logged;
  } cases[] = {
      {"db/ member imp/ x x", 2, "Unknown mode: x\r\n"},
      {"db/ member imp/ M x", 2, "Unknown mode: M\r\n"},
      {"db/ member " + long_dir + " m x", 2, "Import directory longer than 47 characters: " + long_dir},
      {"db/ member empty/ m x", 1, "Budget file missing: empty/qvbudget.txt\r\n"},
      {"db/ member empty/ m 9", 1, "Budget file missing: empty/qvbudget.txt\r\n"},
      {"db/ member empty/ q w", 1, "Budget file missing: empty/qvbudget.qif\r\n"},
      {"db/ member empty/ w x", 12, "No session file: empty/*.qv\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args, "CTRL-ENTER\n"), c.code);
    EXPECT_EQ(Budget(), imported);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
}

// Leaving the month list with Esc and having no key script at all end alike, so a run without a
// user neither hangs nor picks a month by itself.
TEST_F(MemberImportProgramTest, CancelAndNobodyToAnswerEndWith13) {
  dir.write("imp/qvbudget.txt", kMym);
  EXPECT_EQ(Run("db/ member imp/ m x", "ESC\n"), 13);
  EXPECT_EQ(Run("db/ member imp/ m x"), 13);
  // Nothing was written: the member still has no budget.
  EXPECT_EQ(Budget(), "");
}

TEST_F(MemberImportProgramTest, FailedPreStepsEndTheRunWithoutImport) {
  // No qvbudget.txt for the reformat: 1.
  EXPECT_EQ(Run("db/ member imp/ m 9"), 1);
  // The temporary file of the QIF rewrite cannot be made: 15, the file is kept.
  dir.write("imp/qvbudget.qif", "!Type:Bank\r\nT-5\r\nLFood\r\n^\r\n");
  // A directory that already has the work file's name keeps the program from creating the file,
  // whatever rights the tests run with.
  std::filesystem::create_directory(dir.file("imp/xxxx1234.txt"));
  EXPECT_EQ(Run("db/ member imp/ q w"), 15);
  EXPECT_EQ(dir.read("imp/qvbudget.qif"), "!Type:Bank\r\nT-5\r\nLFood\r\n^\r\n");
  EXPECT_EQ(Budget(), "");
}

// Option "w" rewrites the transactions as a category list and imports that; mode q asks nothing,
// so no key script is needed. "1,500.00" is read as 1500 with its thousands comma, and the payees
// Employer and Grocer, not Salary and Food, become the names in the budget.
TEST_F(MemberImportProgramTest, QuickenTransactionsRewrittenAndImported) {
  dir.write("imp/qvbudget.qif",
            "!Type:Bank\r\nD1/2/94\r\nT-20.00\r\nPGrocer\r\nLFood\r\n^\r\n"
            "D1/3/94\r\nT1,500.00\r\nPEmployer\r\nLSalary\r\n^\r\n");
  ASSERT_EQ(Run("db/ member imp/ q w"), 0) << dir.read("stderr.txt");
  // The rewritten list describes each category by its payee, and a
  // description names the stored category.
  EXPECT_EQ(Budget(),
            "10|Employer||1500.00\n"
            "40|Grocer||20.00\n"
            "200|totals|1500.00 0.00 0.00 20.00 0.00 0.00 0.00\n");
  EXPECT_NE(Log().find("Total: UserIncome 1500.000000 HouseExpense 20.000000 TaxExpense 0.000000\r\n"),
            std::string::npos)
      << Log();
  // A second import of the same file replaces the budget.
  ASSERT_EQ(Run("db/ member imp/ q x"), 0);
  EXPECT_NE(Budget().find("40|Grocer||20.00\n"), std::string::npos);
}

TEST_F(MemberImportProgramTest, AQuickenFileThatIsNoExportEndsWith3AndIsKept) {
  // A MYM export given as qvbudget.qif: no category list, no transactions.
  const std::string text = kMym;
  const struct {
    const char* args;
    const char* logged;
  } cases[] = {
      {"db/ member imp/ q x", "Not a QIF export: no category list and no transactions\r\n"},
      {"db/ member imp/ q w", "Not a QIF transaction export: no transactions in imp/qvbudget.qif\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Written anew for each case, so the second starts from the same bytes whatever the first did
    // to the file.
    dir.write("imp/qvbudget.qif", text);
    EXPECT_EQ(Run(c.args), 3);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_EQ(dir.read("imp/qvbudget.qif"), text);
    EXPECT_FALSE(dir.exists("imp/xxxx1234.txt"));
  }
}

TEST_F(MemberImportProgramTest, NoKeyedTextFileEndsWith8BeforeAnythingIsOpened) {
  std::filesystem::remove(dir.file("qv3.str"));
  EXPECT_EQ(Run("db/ member imp/ m x"), 8);
  // The log does not exist either, so the exit code is the only sign of this failure that the test
  // can look for.
  EXPECT_FALSE(dir.exists("qvbudget.out"));
  EXPECT_FALSE(dir.exists("_Schema.btr"));
  EXPECT_EQ(dir.read("stdout.txt"), "");
}

TEST_F(MemberImportProgramTest, LogThatCannotBeMadeLeavesTheResult) {
  // A directory in the log's place makes the log impossible to create; the import must still end
  // with 0 and store its budget.
  std::filesystem::create_directory(dir.file("qvbudget.out"));
  dir.write("imp/qvbudget.txt", kMym);
  EXPECT_EQ(Run("db/ member imp/ m x", "CTRL-ENTER\n"), 0);
  EXPECT_NE(Budget().find("10|Salary||100.00\n"), std::string::npos);
}

TEST_F(MemberImportProgramTest, LibraryErrorsAreLogged) {
  // The first run creates the budget's class file: the library reports the
  // missing file (100) before it makes it.
  dir.write("imp/qvbudget.txt", kMym);
  EXPECT_EQ(Run("db/ member imp/ m x", "CTRL-ENTER\n"), 0);
  EXPECT_NE(Log().find("ProcessError(): a=100, b="), std::string::npos) << Log();
}

TEST_F(MemberImportProgramTest, BadCommandLinesTouchNothing) {
  // Four arguments where the program wants five: it prints its usage and ends before the database
  // library makes its schema file.
  EXPECT_EQ(Run("db/ member imp/ m"), 2);
  EXPECT_FALSE(dir.exists("_Schema.btr"));
  EXPECT_NE(dir.read("stderr.txt").find("usage: memberimport"), std::string::npos);
  // A database directory too long for the schema: refused before the reset.
  EXPECT_EQ(Run(std::string(70, 'd') + "/ member imp/ x x"), 2);
  EXPECT_FALSE(dir.exists("budget.btr"));
  EXPECT_FALSE(dir.exists("db/budget.btr"));
}

TEST_F(MemberImportProgramTest, TheBudgetListingOnlyReads) {
  // A member database without a budget lists nothing and gets no file.
  EXPECT_EQ(Budget(), "");
  EXPECT_FALSE(dir.exists("db/budget.btr"));
  // A directory too long to point the database at is refused rather than
  // listing another database.
  const std::string cmd = "cd '" + dir.path() + "' && '" + Bin("mi_budget_dump") + "' " +
                          std::string(70, 'd') + "/ member >/dev/null 2>&1";
  // Run directly and not through Budget(), which turns every failure into one text and would hide
  // the exit code 2 checked here.
  const int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << st;
  EXPECT_FALSE(dir.exists("budget.btr"));
}

TEST_F(MemberImportProgramTest, NoSchemaEndsWith5) {
  // The database library builds its schema from these three files, so without them it cannot
  // start. The whole log is compared: this line is the only one the run may write.
  for (const char* raw : {"_Class.raw", "_Attribu.raw", "_Index.raw"}) std::filesystem::remove(dir.file(raw));
  dir.write("imp/qvbudget.txt", kMym);
  EXPECT_EQ(Run("db/ member imp/ m x"), 5);
  EXPECT_EQ(Log(), "The database library cannot start\r\n");
}

TEST_F(MemberImportProgramTest, SessionModeWithoutSessionsIs12) { EXPECT_EQ(Run("db/ member imp/ w x"), 12); }

// The 1200 of record 9/1 is stored as Housing 100.00, a twelfth of it. The session has a password
// record (15/6), so the key script has to answer a password dialog after the session list.
TEST_F(MemberImportProgramTest, OlderSessionBudgetIsConverted) {
  SessionFileBuilder b;
  b.Text(15, 5, memberimport::kSessionNameSize, "Smith family")
      .Text(15, 6, memberimport::kSessionPasswordSize, "s3cret")
      .F32(9, 1, 1200.0f)
      .F32(9, 14, 120.0f)
      .F32(7, 90, 360.0f);
  dir.write("imp/smith.qv", b.bytes);
  dir.write("imp/smith.qv", convtest::EmbeddedSession({{"KDZSEC.DBF", "sec"}}, b.bytes));
  // The script picks the session, types a wrong password, uses ENTER to get past the refusal, and
  // then types the right one. One wrong password therefore does not end the run.
  const int rc = Run("db/ member imp/ w x", "CTRL-ENTER \"wrong\" CTRL-ENTER ENTER \"s3cret\" CTRL-ENTER\n");
  EXPECT_EQ(rc, 0) << dir.read("stderr.txt");
  const std::string budget = Budget();
  EXPECT_NE(budget.find("40|Housing||100.00\n"), std::string::npos) << budget;
  EXPECT_NE(budget.find("200|totals|0.00 0.00 0.00 20.00 10.00 0.00 0.00\n"), std::string::npos) << budget;
  const std::string log = Log();
  EXPECT_NE(log.find("Files Found smith.qv\r\nSession Smith family\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("QV File found smith.qv\r\n"), std::string::npos) << log;
  // Neither the right password nor a mistyped one may show up in the log, which stays behind as a
  // plain file.
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  EXPECT_EQ(log.find("wrong"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("imp/workport.por")));
  // Budget, balance sheet and plans are in the member's database directory.
  for (const char* file : {"budget.btr", "setup.btr"}) {
    EXPECT_TRUE(dir.exists(std::string("db/") + file)) << file;
    EXPECT_FALSE(dir.exists(file)) << file;
  }
}

TEST_F(MemberImportProgramTest, WorkportThatIsAPlainFileEndsWith11) {
  SessionFileBuilder records;
  // No password record this time, so the key script holds no password and two CTRL-ENTERs are
  // enough.
  records.Text(15, 5, memberimport::kSessionNameSize, "Smith family").F32(9, 1, 1200.0f);
  dir.write("imp/smith.qv", convtest::EmbeddedSession({{"KDZSEC.DBF", "sec"}}, records.bytes));
  dir.write("imp/workport.por", "not a directory");
  EXPECT_EQ(Run("db/ member imp/ w x", "CTRL-ENTER CTRL-ENTER\n"), 11) << dir.read("stderr.txt");
  EXPECT_EQ(dir.read("imp/workport.por"), "not a directory");
  EXPECT_NE(Log().find("Portfolio files cannot be written: imp/workport.por is not a directory"),
            std::string::npos)
      << Log();
  // The session's budget, converted before the extraction failed, was
  // never committed.
  EXPECT_EQ(Budget(), "");
}

// A session of a budget, a balance-sheet rate, one plan and a portfolio
// table, as the exit-path runs find it; embedded: with its table.
std::string SmithSession(bool embedded = true, float housing = 1200.0f) {
  // `housing` is the one amount a caller can change, which gives a second session whose budget
  // differs from the first. Without the embedded table the bare records are returned, and a
  // conversion of those ends with 14.
  const std::string records = SmithSessionRecords(housing);
  return embedded ? convtest::EmbeddedSession({{"KDZSEC.DBF", "securities"}}, records) : records;
}

// Every way a run can end other than 0, in each mode, after a good run:
// the member's budget, balance sheet and plans are record for record what
// they were before.
TEST_F(MemberImportProgramTest, EveryFailingRunLeavesTheMemberDataAsItWas) {
  namespace fs = std::filesystem;
  const char* kSession = "CTRL-ENTER \"s3cret\" CTRL-ENTER\n";
  dir.write("imp/smith.qv", SmithSession());
  // The conversion comes first because it makes setup.btr with the balance sheet and plans; the
  // MYM import then replaces only the budget. The state to protect thus comes from two good runs.
  ASSERT_EQ(Run("db/ member imp/ w x", kSession), 0) << dir.read("stderr.txt");
  dir.write("imp/qvbudget.txt", kMym);
  ASSERT_EQ(Run("db/ member imp/ m x", "CTRL-ENTER\n"), 0);
  const MemberData before = ReadMemberData(dir.file("db"));
  // Both files must hold records, or "unchanged" would be checked against nothing.
  ASSERT_EQ(before.count("budget.btr"), 1u);
  ASSERT_EQ(before.count("setup.btr"), 1u);
  // Another session, so that a conversion that got through would show.
  const std::string other = SmithSession(true, 2400.0f);
  const auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  // `prepare` gets the path of the case's own copy of the directory and spoils one thing there.
  // The lambdas hold `write` and `other` by reference, so the cases must not outlive this test's
  // scope.
  struct Case {
    std::string what, args, keys, env;
    std::function<void(const std::string& at)> prepare;
    int code;
  } cases[] = {
      {"no Quicken file", "db/ member imp/ q x", "", "", [](const std::string&) {}, 1},
      {"no MYM file for the reformat", "db/ member imp/ m 9", "", "",
       [](const std::string& at) { fs::remove(at + "/imp/qvbudget.txt"); }, 1},
      {"unknown mode", "db/ member imp/ x x", "", "", [](const std::string&) {}, 2},
      {"DBDIR not there", "nodb/ member imp/ m x", "CTRL-ENTER\n", "", [](const std::string&) {}, 2},
      {"DBDIR a plain file", "plain member imp/ m x", "CTRL-ENTER\n", "",
       [&](const std::string& at) { write(at + "/plain", "x"); }, 2},
      {"workport.por cannot be made", "db/ member imp/ w x", kSession, "",
       [&](const std::string& at) {
         // The good run left this directory, so it has to go before the name can be reused. The
         // link points below a directory that does not exist, so nothing can be created through
         // it.
         fs::remove_all(at + "/imp/workport.por");
         fs::create_symlink(at + "/nowhere/none", at + "/imp/workport.por");
         write(at + "/imp/smith.qv", other);
       },
       2},
      {"one-line MYM file reformatted", "db/ member imp/ m 9", "CTRL-ENTER\n", "",
       [&](const std::string& at) { write(at + "/imp/qvbudget.txt", "MYM Budget\r\n"); }, 3},
      {"session cut inside its table", "db/ member imp/ w x", kSession, "",
       [&](const std::string& at) { write(at + "/imp/smith.qv", other.substr(0, other.size() - 3)); }, 3},
      {"rewrite that cannot be written", "db/ member imp/ q w", "", "",
       [&](const std::string& at) {
         write(at + "/imp/qvbudget.qif", "!Type:Bank\r\nT-5\r\nPShop\r\nLFood\r\n^\r\n");
         // /dev/full opens normally and fails each write as a full disk does. The work file can
         // thus be opened but not filled, which ends with 4; a directory under that name, as in a
         // later case, stops the opening itself and ends with 15.
         fs::create_symlink("/dev/full", at + "/imp/xxxx1234.txt");
       },
       4},
      {"no record manager", "db/ member imp/ m x", "CTRL-ENTER\n", "TESS_RECMGR_ABSENT=1",
       [](const std::string&) {}, 5},
      {"budget and setup files that cannot take the commit", "db/ member imp/ w x", kSession, "",
       [&](const std::string& at) {
         write(at + "/imp/smith.qv", other);
         // The journals of both files lead to /dev/full, so the run gets as far as its commit and
         // fails there.
         for (const char* f : {"/db/budget.btr-wal", "/db/setup.btr-wal"})
           fs::create_symlink("/dev/full", at + f);
       },
       6},
      {"no keyed text file", "db/ member imp/ m x", "CTRL-ENTER\n", "",
       [](const std::string& at) { fs::remove(at + "/qv3.str"); }, 8},
      {"empty MYM file", "db/ member imp/ m x", "CTRL-ENTER\n", "",
       [&](const std::string& at) { write(at + "/imp/qvbudget.txt", ""); }, 10},
      {"workport.por a plain file", "db/ member imp/ w x", kSession, "",
       [&](const std::string& at) {
         fs::remove_all(at + "/imp/workport.por");
         write(at + "/imp/workport.por", "plain");
         write(at + "/imp/smith.qv", other);
       },
       11},
      {"session file name over 12 characters", "db/ member imp/ w x", kSession, "",
       [&](const std::string& at) {
         // smith.qv must go, or the run would find it and convert it. The new name has 15
         // characters with its extension, over the limit of 12, and the run ends as if there were
         // no session: 12.
         fs::remove(at + "/imp/smith.qv");
         write(at + "/imp/smithfamily1.qv", other);
       },
       12},
      {"Esc at the month list", "db/ member imp/ m x", "ESC\n", "", [](const std::string&) {}, 13},
      {"nobody to answer the month list", "db/ member imp/ m x", "", "", [](const std::string&) {}, 13},
      {"Esc at the session list", "db/ member imp/ w x", "ESC\n", "",
       [&](const std::string& at) { write(at + "/imp/smith.qv", other); }, 13},
      {"Esc at the password", "db/ member imp/ w x", "CTRL-ENTER ESC\n", "",
       [&](const std::string& at) { write(at + "/imp/smith.qv", other); }, 13},
      {"session without a table", "db/ member imp/ w x", kSession, "",
       [&](const std::string& at) { write(at + "/imp/smith.qv", SmithSession(false, 2400.0f)); }, 14},
      {"0-byte session file", "db/ member imp/ w x", "CTRL-ENTER CTRL-ENTER\n", "",
       [&](const std::string& at) { write(at + "/imp/smith.qv", ""); }, 14},
      {"Quicken rewrite without its work file", "db/ member imp/ q w", "", "",
       [&](const std::string& at) {
         write(at + "/imp/qvbudget.qif", "!Type:Bank\r\nT-5\r\nPShop\r\nLFood\r\n^\r\n");
         fs::create_directory(at + "/imp/xxxx1234.txt");
       },
       15},
      {"MYM reformat without its work file", "db/ member imp/ m 9", "CTRL-ENTER\n", "",
       [&](const std::string& at) { fs::create_directory(at + "/imp/xxxx1234.txt"); }, 15},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = dir.file("case" + std::to_string(++n));
    fs::create_directory(at);
    // Each case works on a copy, so all start from the same good state. Entries that begin with
    // "case" are skipped: they are the copies of earlier cases and the one being filled, which
    // would otherwise be copied into itself.
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("case", 0) != 0)
        fs::copy(e.path(), at + "/" + e.path().filename().string(), fs::copy_options::recursive);
    c.prepare(at);
    EXPECT_EQ(RunIn(at, c.args, c.keys, c.env), c.code);
    // A journal that stood for a full disk goes before the files are read.
    for (const auto& e : fs::directory_iterator(at + "/db"))
      if (e.is_symlink()) fs::remove(e.path());
    // Plans are compared too, unlike in a comparison of two whole runs: a run that fails may not
    // add even one.
    EXPECT_EQ(FirstDifference(ReadMemberData(at + "/db"), before), "");
  }
}

TEST_F(MemberImportProgramTest, DatabaseDirectoryWithOrWithoutItsSeparator) {
  dir.write("imp/qvbudget.txt", kMym);
  for (const char* db : {"db", "db/"}) {
    SCOPED_TRACE(db);
    // Emptied for each spelling, so the budget listed below can't be the one the round before
    // left.
    std::filesystem::remove_all(dir.file("db"));
    std::filesystem::create_directory(dir.file("db"));
    ASSERT_EQ(Run(std::string(db) + " member imp/ m x", "CTRL-ENTER\n"), 0) << dir.read("stderr.txt");
    EXPECT_NE(Budget().find("10|Salary||100.00\n"), std::string::npos) << Budget();
    // This is the name that "db" and "budget.btr" would give when joined without a separator.
    EXPECT_FALSE(dir.exists("dbbudget.btr"));
  }
  // One that is no directory is refused with one log line.
  dir.write("plain", "x");
  for (const char* db : {"nodb", "nodb/", "plain"}) {
    SCOPED_TRACE(db);
    EXPECT_EQ(Run(std::string(db) + " member imp/ m x", "CTRL-ENTER\n"), 2);
    // The log is compared whole although earlier runs wrote to the same file, so each run must
    // start it afresh. The directory is named just as it was given, with no slash added to "nodb".
    EXPECT_EQ(Log(), "Member database directory not found: " + std::string(db) + "\r\n");
  }
}

TEST_F(MemberImportProgramTest, PortfolioTablesOfAnEarlierSessionGoAfterAGoodConversion) {
  // One name is in lower case: an old table has to be found whatever the case of its name.
  const std::string x_tables[] = {"KDZSEC.DBF", "KDZPORT.DBF", "kdztrans.dbf"};
  std::filesystem::create_directory(dir.file("imp/workport.por"));
  for (const std::string& t : x_tables) dir.write("imp/workport.por/" + t, "member X");
  dir.write("imp/workport.por/NOTES.TXT", "kept");
  SessionFileBuilder records;
  records.Text(15, 5, memberimport::kSessionNameSize, "Member Y").F32(9, 1, 1200.0f);
  // The new session brings only KDZSEC.DBF, so the other two tables could only be the earlier
  // member's.
  const std::string session = convtest::EmbeddedSession({{"KDZSEC.DBF", "member Y"}}, records.bytes);
  // A run that fails (the session file cut inside its table) leaves them.
  dir.write("imp/y.qv", session.substr(0, session.size() - 2));
  EXPECT_EQ(Run("db/ member imp/ w x", "CTRL-ENTER CTRL-ENTER\n"), 3);
  for (const std::string& t : x_tables) EXPECT_EQ(dir.read("imp/workport.por/" + t), "member X") << t;
  dir.write("imp/y.qv", session);
  ASSERT_EQ(Run("db/ member imp/ w x", "CTRL-ENTER CTRL-ENTER\n"), 0) << dir.read("stderr.txt");
  EXPECT_EQ(dir.read("imp/workport.por/KDZSEC.DBF"), "member Y");
  // Tables the new session lacks are removed, not just overwritten where names match; otherwise
  // member X's portfolio would be left beside member Y's. NOTES.TXT is none of the tables and
  // stays.
  EXPECT_FALSE(dir.exists("imp/workport.por/KDZPORT.DBF"));
  EXPECT_FALSE(dir.exists("imp/workport.por/kdztrans.dbf"));
  EXPECT_EQ(dir.read("imp/workport.por/NOTES.TXT"), "kept");
}

}  // namespace
}  // namespace memberimport_test
