// Both programs in a real terminal (a tmux pane of 80 x 25), answered with
// keys typed after the dialogs show. Skipped where tmux is not installed.
#include "portimport/tests/terminal_fixture.h"

namespace portimport {

using TerminalRunTest = testterminal::TerminalFixture;

TEST_F(TerminalRunTest, MymImportVerifiedWithKeys) {
  dir_.write("in/MSEC", "MYM Security List\r\n\r\nSymbol,Name\r\n\r\nXYZ,Example Industries\r\n");
  dir_.write("in/MPORT", "P\r\n\r\nAccount,A,B\r\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\r\n");
  Start("mymimport");
  KeysAfter("Verify MYM Security Info", "Enter");
  KeysAfter("OTH      OTHR", "Enter");
  KeysAfter("Edit Security Info", "M-t");
  KeysAfter("Select Security Type", "Home Enter");
  KeysAfter("Type:   Stock", "M-c");
  KeysAfter("Select Security Class", "Home Enter");
  KeysAfter("Class:  Maximum Capital Gains Equity", "C-j");
  KeysAfter("STK      MCGE", "C-j");
  ASSERT_EQ(ExitCode(), 0) << dir_.read("stderr.txt");
  std::string imp = dir_.read("{pmcl}.imp");
  EXPECT_NE(imp.find("1 \"XYZ\" \"Example Industries\"\r\n\"MYM Import\"\r\nN N N N 1\r\n1 1 4\r\n"),
            std::string::npos);
  EXPECT_NE(imp.find("100 98.128\r\n0 0 0 25 0 0 9850 9850\r\n"), std::string::npos);
}

TEST_F(TerminalRunTest, QuickenImportCancelledWithEsc) {
  dir_.write("in/QSEC",
             "Security             Symbol   Type\n-------------------- -------- ----\n"
             "Acme Corp            ACM      Stock\n");
  dir_.write("in/QPORT",
             "Portfolio Value\n\n-------------------- ---------- ---------- ----------\n"
             "Acme Corp                   100       10.5       1050\n");
  Start("quickenimport");
  KeysAfter("Verify Quicken Security Info", "Enter");
  KeysAfter("ACM          STK      MCGE", "Escape");
  ASSERT_EQ(ExitCode(), 5);
  EXPECT_TRUE(dir_.exists("{pmcl}.esc"));
  EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
  EXPECT_FALSE(dir_.exists("in/QSEC2SI"));
}

// A monochrome screen in the terminal: the window's attribute F7h is normal
// text that blinks (grey on black), not grey on grey; the selected row is
// bright.
TEST_F(TerminalRunTest, MonochromeWindowTextIsVisible) {
  dir_.write("in/MSEC", "MYM Security List\r\n\r\nSymbol,Name\r\n\r\nXYZ,Example Industries\r\n");
  dir_.write("in/MPORT", "P\r\n\r\nAccount,A,B\r\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\r\n");
  Start("mymimport", "", "TERM=xterm-256color TESS_VIDEO=mono");
  KeysAfter("Verify MYM Security Info", "Enter");
  ASSERT_TRUE(WaitFor("OTH      OTHR")) << Screen();
  const std::string titles = LineWith("Symbol");
  EXPECT_NE(titles.find("\x1b[5m\x1b[37m"), std::string::npos) << titles;  // blinking grey
  EXPECT_EQ(titles.find("47m"), std::string::npos) << titles;              // on no grey ground
  const std::string row = LineWith("Example Industries");
  EXPECT_NE(row.find("\x1b[97m\x1b[40m  Example Industries"), std::string::npos) << row;
  ASSERT_EQ(Tmux("send-keys -t run Escape"), 0);
  EXPECT_EQ(ExitCode(), 5);
}

}  // namespace portimport
