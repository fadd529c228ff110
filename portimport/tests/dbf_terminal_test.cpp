// dbfimport in a real terminal (a tmux pane of 80 x 25), answered with keys
// typed after the dialogs show. Skipped where tmux is not installed.
#include "platform/dos/dos_text.h"
#include "portimport/tests/terminal_fixture.h"
#include "testsupport/dbf_fixture.h"
#include "testsupport/dbf_writer.h"

namespace portimport {

namespace {

class DbfTerminalTest : public testterminal::TerminalFixture {
 protected:
  void WriteSample(const testdbf::Table& trans) {
    std::filesystem::create_directories(dir_.file("in/workport.por"));
    dir_.write("in/workport.por/KDZSEC.DBF",
               testdbf::table_bytes(dbffix::SecurityTable(dbffix::SampleSecurities())));
    dir_.write("in/workport.por/KDZPORT.DBF",
               testdbf::table_bytes(dbffix::PortfolioTable(dbffix::SamplePortfolios())));
    dir_.write("in/workport.por/KDZTRANS.DBF", testdbf::table_bytes(trans));
  }
};

}  // namespace

// Esc does nothing in dbfimport's verify dialog; Ctrl-Enter confirms.
TEST_F(DbfTerminalTest, VerifiedWithKeys) {
  WriteSample(dbffix::TransactionTable(dbffix::SampleTransactions()));
  Start("dbfimport");
  KeysAfter("Verify Tessaloranthe Security Info", "Enter");
  KeysAfter("GLD          MUT      PMET", "Escape");
  // Esc changes nothing on the screen; a pause keeps it a key of its own
  // rather than the start of Alt-Ctrl-J
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  KeysAfter("XYZ          STK      MCGE", "C-j");
  ASSERT_EQ(ExitCode(), 0) << dir_.read("stderr.txt");
  EXPECT_EQ(dir_.read("{pmcl}.imp"), dos::to_dos_text(dbffix::SampleImportText()));
}

// A table that breaks off after the dialog: the terminal is given back
// before the library's lines, so they stay on the screen to be read.
TEST_F(DbfTerminalTest, LibraryErrorAfterTheDialogIsReadable) {
  testdbf::Table trans = dbffix::TransactionTable(dbffix::SampleTransactions());
  trans.record_count = 9;
  WriteSample(trans);
  Start("dbfimport", "; sleep 20");
  KeysAfter("Verify Tessaloranthe Security Info", "Enter");
  KeysAfter("XYZ          STK      MCGE", "C-j");
  ASSERT_EQ(ExitCode(), 1) << dir_.read("stderr.txt");
  EXPECT_TRUE(WaitFor("Error: Unexpected end of file")) << Screen();
  EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
  EXPECT_FALSE(dir_.exists("_ffstor.age"));
}

}  // namespace portimport
