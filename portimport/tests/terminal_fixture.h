// A real terminal for the importers' tests: a tmux pane of 80 x 25 in which
// a program runs, is answered with keys typed once the dialogs show, and
// leaves its exit code in rc.txt. Tests skip where tmux is not installed.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "testsupport/scratch_dir.h"
#include "testsupport/test_paths.h"

namespace portimport {

namespace testterminal {

inline std::string Bin(const char* name) { return testsupport::build_dir() + "/bin/" + name; }

inline std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class TerminalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0)
        << "tmux is not installed (scripts/setup.sh installs it)";
    std::filesystem::create_directory(dir_.file("in"));
    // A server of its own for each test: a server that the test before
    // in this process told to stop may still hold the session's name.
    static int tests_started = 0;
    socket_ = "portimport-" + std::to_string(getpid()) + "-" + std::to_string(++tests_started);
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server >/dev/null 2>&1");
  }
  int Tmux(const std::string& args) { return std::system(("tmux -L " + socket_ + " " + args).c_str()); }

  // Runs the program on the directory "in"; `after` runs in the pane once
  // the program ended (e.g. a sleep that keeps the pane to be read), `env`
  // are settings for the program (NAME=value ...).
  void Start(const char* program, const std::string& after = "", const std::string& env = "") {
    std::string inner = "cd '" + dir_.path() + "' && TESS_FAKE_NOW='1994-06-15 10:00:00' " + env + " '" +
                        Bin(program) + "' in 2>stderr.txt; echo \\$? > rc.txt" + after;
    ASSERT_EQ(Tmux("new-session -d -x 80 -y 25 -s run \"" + inner + "\""), 0);
  }
  std::string Screen() { return Output("tmux -L " + socket_ + " capture-pane -p -t run 2>/dev/null"); }
  // The screen with the terminal's attributes as escape sequences.
  std::string ScreenWithAttributes() {
    return Output("tmux -L " + socket_ + " capture-pane -e -p -t run 2>/dev/null");
  }
  // The line of the screen (with attributes) that holds the text.
  std::string LineWith(const std::string& text) {
    std::string screen = ScreenWithAttributes();
    std::size_t at = screen.find(text);
    if (at == std::string::npos) return "";
    std::size_t begin = screen.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return screen.substr(begin, screen.find('\n', at) - begin);
  }
  // Waits (at most 10 s) until the pane shows the text.
  bool WaitFor(const std::string& text) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits (at most 10 s) until the pane shows the text and then stays the
  // same for a moment: a program that waits for a key has drawn all of it,
  // however slowly the terminal took its output.
  bool WaitForSettled(const std::string& text) {
    if (!WaitFor(text)) return false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string before = ScreenWithAttributes();
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::string now = ScreenWithAttributes();
      if (now == before) return true;
      before = std::move(now);
    }
    return false;
  }
  // Types keys once the pane shows `text`.
  void KeysAfter(const std::string& text, const std::string& keys) {
    ASSERT_TRUE(WaitFor(text)) << "never shown: " << text << "\n" << Screen();
    ASSERT_EQ(Tmux("send-keys -t run " + keys), 0);
  }
  // Process id of the program (the pane's shell's child), 0 when none.
  int ProgramPid() {
    std::string shell = Output("tmux -L " + socket_ + " display-message -p -t run '#{pane_pid}'");
    shell.erase(shell.find_last_not_of('\n') + 1);
    if (shell.empty()) return 0;
    return std::atoi(Output("cat /proc/" + shell + "/task/" + shell + "/children").c_str());
  }
  // Waits (at most 10 s) until a file of the scratch directory has content.
  bool WaitForFile(const std::string& name) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (!dir_.read(name).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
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

}  // namespace testterminal

}  // namespace portimport
