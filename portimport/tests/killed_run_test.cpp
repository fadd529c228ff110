// Each importer killed in a real terminal (a tmux pane of 80 x 25) while its
// verify list is shown: SIGHUP, SIGINT and SIGTERM end the run as a
// cancelled verification (no import file, no list, the marker file, exit
// code 5, the terminal given back); closing the terminal does the same; and
// after any of them, SIGKILL included, the next run shows the dialogs
// again. Skipped where tmux is not installed.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "portimport/tests/sample_inputs.h"
#include "portimport/tests/terminal_fixture.h"

namespace portimport {

namespace {

struct Kill {
  const char* name;
  int signal;  // 0: the terminal window is closed
};

void PrintTo(const Kill& k, std::ostream* os) { *os << k.name; }

const Kill kKills[] = {
    {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}, {"WindowClosed", 0}};

class KilledRunTest : public testterminal::TerminalFixture,
                      public ::testing::WithParamInterface<std::tuple<sample::Importer, Kill>> {
 protected:
  // Waits (at most 10 s) until the process has ended: gone, or a zombie
  // that nobody has reaped yet (its parent, the pane's shell, may be gone).
  static bool Gone(int pid) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (kill(pid, 0) != 0 && errno == ESRCH) return true;
      // Read with plain calls: the process may end while it is read.
      char buf[512] = {};
      const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
      if (fd >= 0) {
        const ssize_t n = read(fd, buf, sizeof buf - 1);
        if (n < 0) buf[0] = 0;
        close(fd);
      }
      const std::string stat = buf;
      std::size_t paren = stat.rfind(')');
      if (paren != std::string::npos && stat.compare(paren, 3, ") Z") == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The program run again without a terminal or a key script: 5 with the
  // line that it waited for input when it shows its dialogs.
  int RunAgain(const char* program) {
    std::string cmd = "cd '" + dir_.path() +
                      "' && env -u TESS_KEYS TESS_SCREEN=headless TESS_CLOCK=virtual '" +
                      testterminal::Bin(program) + "' in </dev/null >again.txt 2>&1";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

TEST_P(KilledRunTest, NextRunAsksAgain) {
  const sample::Importer& imp = std::get<0>(GetParam());
  const Kill& k = std::get<1>(GetParam());
  imp.write(dir_);
  Start(imp.program, "; stty -a > stty.txt; sleep 30", "TERM=xterm-256color");
  KeysAfter("Security Info", "Enter");
  ASSERT_TRUE(WaitFor(imp.first_row)) << Screen();
  const int pid = ProgramPid();
  ASSERT_GT(pid, 0);
  if (k.signal != 0) {
    ASSERT_EQ(kill(pid, k.signal), 0);
  } else {
    ASSERT_EQ(Tmux("kill-session -t run"), 0);
  }
  ASSERT_TRUE(Gone(pid));
  const std::string list = imp.list_file ? std::string("in/") + imp.list_file : "in/QSEC2SI";
  if (k.signal == SIGKILL) {
    EXPECT_EQ(ExitCode(), 128 + SIGKILL);
    // Nothing verified is left under the list's name.
    EXPECT_TRUE(!dir_.exists(list) || dir_.read(list).size() < 92) << dir_.read(list).size();
  } else {
    if (k.signal != 0) {
      EXPECT_EQ(ExitCode(), 5) << dir_.read("stderr.txt");
      // The terminal is as it was: the main screen, lines typed and echoed.
      ASSERT_TRUE(WaitForFile("stty.txt"));
      EXPECT_EQ(testterminal::Output("tmux -L " + socket_ + " display-message -p -t run '#{alternate_on}'"),
                "0\n");
      const std::string stty = dir_.read("stty.txt");
      EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
      EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
    }
    EXPECT_TRUE(dir_.exists("{pmcl}.esc"));
    EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
    EXPECT_FALSE(dir_.exists(list));
    EXPECT_FALSE(dir_.exists(list + ".TMP"));
    EXPECT_FALSE(dir_.exists("_ffstor.age"));
  }
  EXPECT_EQ(RunAgain(imp.program), 5) << dir_.read("again.txt");
  EXPECT_NE(dir_.read("again.txt").find("no terminal and no key script"), std::string::npos)
      << dir_.read("again.txt");
}

INSTANTIATE_TEST_SUITE_P(Importers, KilledRunTest,
                         ::testing::Combine(::testing::ValuesIn(sample::kImporters),
                                            ::testing::ValuesIn(kKills)),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param).program) + "_" +
                                  std::get<1>(param_info.param).name;
                         });

}  // namespace

}  // namespace portimport
