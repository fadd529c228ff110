// Each importer's verify dialog on the graphics screen, shown in a real
// terminal (a tmux pane of 80 x 25): the text reads as the dialogs drew it,
// blanks as blanks, the buttons' bevels as thin lines around their labels,
// the selected row as one bar. The pane's text stays in the build's
// pictures folder. Skipped where tmux is not installed.
#include <fstream>

#include "portimport/tests/sample_inputs.h"
#include "portimport/tests/terminal_fixture.h"

namespace portimport {

namespace {

class GraphicsTerminalTest : public testterminal::TerminalFixture,
                             public ::testing::WithParamInterface<sample::Importer> {};

TEST_P(GraphicsTerminalTest, VerifyDialogReadsAsDrawn) {
  const sample::Importer& imp = GetParam();
  imp.write(dir_);
  Start(imp.program, "", "TERM=xterm-256color TESS_VIDEO=graphics");
  KeysAfter("Security Info", "Enter");
  ASSERT_TRUE(WaitForSettled(imp.first_row)) << Screen();
  const std::string screen = Screen();
  std::ofstream(testsupport::picture_dir("portimport") + "/" + imp.program + "-verify-graphics.txt")
      << screen;

  auto repeat = [](const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const bool has_cancel = std::string(imp.program) != "dbfimport";
  EXPECT_NE(screen.find("           \u250C\u2500\u2500Security\u2500"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2514" + repeat("\u2500", 55) + "\u2518"), std::string::npos) << screen;
  EXPECT_NE(screen.find(has_cancel ? "\u2595  Cancel [Esc]  \u258F \u2595   Edit [\u25C4\u2518]    \u258F "
                                   : "\u2595   Edit [\u25C4\u2518]    \u258F "),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\u2595  OK [Ctrl-\u25C4\u2518]  \u258F"), std::string::npos) << screen;
  EXPECT_NE(screen.find(repeat("\u2594", 16) + repeat(" ", has_cancel ? 3 : 22) + repeat("\u2594", 16)),
            std::string::npos)
      << screen;
  // The selected row: its text and blanks in one run of the bar's colours
  // (bright white on black), the window's rows dark on white.
  const std::string bar = LineWith(imp.first_row);
  EXPECT_NE(bar.find(std::string("\x1b[97m\x1b[40m") + imp.first_row), std::string::npos) << bar;

  // The edit dialog: over its buttons the bevels' outline crosses blanks.
  ASSERT_EQ(Tmux("send-keys -t run Enter"), 0);
  ASSERT_TRUE(WaitForSettled("Edit Security Info")) << Screen();
  EXPECT_NE(Screen().find(repeat("\u2581", 16) + "      " + repeat("\u2581", 16)), std::string::npos)
      << Screen();
}

INSTANTIATE_TEST_SUITE_P(Importers, GraphicsTerminalTest, ::testing::ValuesIn(sample::kImporters),
                         [](const auto& param_info) { return std::string(param_info.param.program); });

}  // namespace

}  // namespace portimport
