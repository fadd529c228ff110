// Both programs in a real terminal (a tmux pane of 80 x 25), answered with
// keys typed after the dialogs show. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/tests/support/scratch_dir.h"
#include "platform/tests/support/test_paths.h"

namespace {

std::string Bin(const char* name) {
  return testsupport::build_dir() + "/bin/" + name;
}

std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directory(dir_.file("in"));
    socket_ = "portimport-" + std::to_string(getpid());
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server >/dev/null 2>&1");
  }
  int Tmux(const std::string& args) { return std::system(("tmux -L " + socket_ + " " + args).c_str()); }

  void Start(const char* program) {
    std::string inner = "cd '" + dir_.path() + "' && TESS_FAKE_NOW='1994-06-15 10:00:00' '" + Bin(program) +
                        "' in 2>stderr.txt; echo \\$? > rc.txt";
    ASSERT_EQ(Tmux("new-session -d -x 80 -y 25 -s run \"" + inner + "\""), 0);
  }
  std::string Screen() { return Output("tmux -L " + socket_ + " capture-pane -p -t run 2>/dev/null"); }
  // Waits (at most 10 s) until the pane shows the text.
  bool WaitFor(const std::string& text) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Types keys once the pane shows `text`.
  void KeysAfter(const std::string& text, const std::string& keys) {
    ASSERT_TRUE(WaitFor(text)) << "never shown: " << text << "\n" << Screen();
    ASSERT_EQ(Tmux("send-keys -t run " + keys), 0);
  }
  // The exit code once the program ended (at most 10 s), else -1.
  int ExitCode() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      std::string rc = dir_.read("rc.txt");
      if (!rc.empty() && rc.back() == '\n') return std::atoi(rc.c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  testsupport::ScratchDir dir_;
  std::string socket_;
};

}  // namespace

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
  dir_.write("in/QSEC", "Security             Symbol   Type\n-------------------- -------- ----\n"
                        "Acme Corp            ACM      Stock\n");
  dir_.write("in/QPORT", "Portfolio Value\n\n-------------------- ---------- ---------- ----------\n"
                         "Acme Corp                   100       10.5       1050\n");
  Start("quickenimport");
  KeysAfter("Verify Quicken Security Info", "Enter");
  KeysAfter("ACM          STK      MCGE", "Escape");
  ASSERT_EQ(ExitCode(), 5);
  EXPECT_TRUE(dir_.exists("{pmcl}.esc"));
  EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
  EXPECT_FALSE(dir_.exists("in/QSEC2SI"));
}
