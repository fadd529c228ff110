// dbfimport as the product starts it: headless with a key script answering
// the verify dialog, with nobody to answer it, and on damaged tables.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos/dos_text.h"
#include "testsupport/dbf_fixture.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_paths.h"

namespace portimport {

namespace {

class DbfProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_.file("in/workport.por")); }

  // Runs dbfimport in the scratch directory; the exit code, or -1 when it
  // did not exit normally.
  int RunDbfimport(const std::string& args, const std::string& env = "") {
    std::string cmd =
        "cd '" + dir_.path() + "' && env -u TESS_KEYS TESS_SCREEN=headless TESS_CLOCK=virtual " + env + " '" +
        testsupport::build_dir() + "/bin/dbfimport' " + args + " </dev/null >stdout.txt 2>stderr.txt";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  void WriteTable(const std::string& name, const testdbf::Table& t) {
    dir_.write("in/workport.por/" + name, testdbf::table_bytes(t));
  }
  void WriteSample() {
    WriteTable("KDZSEC.DBF", dbffix::SecurityTable(dbffix::SampleSecurities()));
    WriteTable("KDZPORT.DBF", dbffix::PortfolioTable(dbffix::SamplePortfolios()));
    WriteTable("KDZTRANS.DBF", dbffix::TransactionTable(dbffix::SampleTransactions()));
  }
  void ExpectNothingLeft() {
    EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
    EXPECT_FALSE(dir_.exists("_ffstor.age"));
    EXPECT_FALSE(dir_.exists("in/QSEC2SI"));
  }

  testsupport::ScratchDir dir_;
};

// The verify dialog of dbfimport has no cancel: Esc changes nothing, and
// Ctrl-Enter confirms the list that the type letters filled.
TEST_F(DbfProgramTest, HeadlessRunsConfirmedByKeyScript) {
  for (const char* keys : {"ENTER CTRL-ENTER\n", "ENTER ESC ESC CTRL-ENTER\n"}) {
    SCOPED_TRACE(keys);
    WriteSample();
    dir_.write("keys.txt", keys);
    ASSERT_EQ(RunDbfimport("in", "TESS_KEYS=keys.txt"), 0) << dir_.read("stderr.txt");
    EXPECT_EQ(dir_.read("{pmcl}.imp"), dos::to_dos_text(dbffix::SampleImportText()));
    EXPECT_EQ(dir_.read("stdout.txt"), "");
    EXPECT_EQ(dir_.read("stderr.txt"), "");
    EXPECT_FALSE(dir_.exists("_ffstor.age"));
    EXPECT_FALSE(dir_.exists("in/QSEC2SI"));
  }
}

// The user makes the stock a bond in the edit dialog: its record 1 and its
// transaction's price lose the fraction form.
TEST_F(DbfProgramTest, TypeChangedInTheEditDialog) {
  WriteSample();
  // intro; edit row 1; type picker (opens on Stock), one down to Bond; OK; OK
  dir_.write("keys.txt", "ENTER ENTER ALT-T DOWN ENTER CTRL-ENTER CTRL-ENTER\n");
  ASSERT_EQ(RunDbfimport("in out.imp", "TESS_KEYS=keys.txt"), 0) << dir_.read("stderr.txt");
  const std::string imp = dir_.read("out.imp");
  EXPECT_NE(
      imp.find(".START 1\r\n2 \"XYZ\" \"Example Industries\"\r\n\"Blue chip\"\r\nN N N N 1\r\n100 1 0\r\n"),
      std::string::npos)
      << imp;
  EXPECT_NE(imp.find("06/10/1994 104.25\r\n"), std::string::npos);
  EXPECT_NE(
      imp.find("2 \"XYZ\" \"Example Industries\"\r\n03/02/1994 03/07/1994 \"First buy\"\r\n100 98.5\r\n"),
      std::string::npos)
      << imp;
  EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
}

// Without a person or a script to confirm the list the run ends as a cancel
// and never waits.
TEST_F(DbfProgramTest, NobodyToAnswerEndsAsCancel) {
  for (const char* env : {"", "TESS_KEYS=keys.txt"}) {
    SCOPED_TRACE(env);
    WriteSample();
    dir_.write("keys.txt", "ENTER\n");  // the intro only
    EXPECT_EQ(RunDbfimport("in", env), 5);
    EXPECT_TRUE(dir_.exists("{pmcl}.esc"));
    EXPECT_NE(dir_.read("stderr.txt"), "");
    EXPECT_EQ(dir_.read("stdout.txt"), "");
    ExpectNothingLeft();
    std::filesystem::remove(dir_.file("{pmcl}.esc"));
  }
}

// An error of the dBASE library ends the program with exit code 1 and the
// two console lines, after the run's own files are tidied; before the
// dialog (a table that is not dBASE III) and after it (a transaction table
// shorter than its record count).
TEST_F(DbfProgramTest, LibraryErrorEndsWithExit1AndTidies) {
  WriteSample();
  std::string sec = dir_.read("in/workport.por/KDZSEC.DBF");
  sec[0] = 0x30;
  dir_.write("in/workport.por/KDZSEC.DBF", sec);
  EXPECT_EQ(RunDbfimport("in"), 1);
  const std::string out = dir_.read("stdout.txt");
  EXPECT_EQ(out.rfind("Error: ", 0), 0u) << out;
  EXPECT_NE(dir_.read("import.log").find(out.substr(0, out.find('\n'))), std::string::npos);
  ExpectNothingLeft();

  WriteSample();
  testdbf::Table trans = dbffix::TransactionTable(dbffix::SampleTransactions());
  trans.record_count = 9;
  WriteTable("KDZTRANS.DBF", trans);
  dir_.write("keys.txt", "ENTER CTRL-ENTER\n");
  EXPECT_EQ(RunDbfimport("in", "TESS_KEYS=keys.txt"), 1);
  EXPECT_EQ(dir_.read("stdout.txt").rfind("Error: ", 0), 0u) << dir_.read("stdout.txt");
  ExpectNothingLeft();
  EXPECT_FALSE(dir_.exists("{pmcl}.esc"));
}

// A missing date field ends the run the same way; the log names the table.
TEST_F(DbfProgramTest, MissingDateFieldEndsWithExit1) {
  WriteSample();
  testdbf::Table sec = dbffix::SecurityTable(dbffix::SampleSecurities());
  sec.fields[7].name = "PDATE";
  WriteTable("KDZSEC.DBF", sec);
  EXPECT_EQ(RunDbfimport("in"), 1);
  EXPECT_EQ(dir_.read("stdout.txt").rfind("Error: ", 0), 0u);
  EXPECT_NE(dir_.read("import.log").find("The error came while reading in\\workport.por\\KDZSEC.DBF\r\n"),
            std::string::npos)
      << dir_.read("import.log");
  ExpectNothingLeft();
}

TEST_F(DbfProgramTest, ExitCodesWithoutDialogs) {
  EXPECT_EQ(RunDbfimport(""), 3);
  EXPECT_EQ(dir_.read("import.log"), "Directory to import from was not specified.\r\n");
  EXPECT_EQ(RunDbfimport("in"), 1);
  EXPECT_EQ(dir_.read("import.log"), "Import file in\\workport.por\\KDZSEC.DBF not found\r\n");
  EXPECT_EQ(RunDbfimport("in 'nodir\\x.imp'"), 6);
  WriteTable("KDZSEC.DBF", dbffix::SecurityTable({}));
  EXPECT_EQ(RunDbfimport("in"), 7);
  ExpectNothingLeft();
  EXPECT_EQ(dir_.read("stdout.txt"), "");
}

}  // namespace

}  // namespace portimport
