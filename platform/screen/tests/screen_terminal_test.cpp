// The terminal backend in a real terminal: screen_demo runs inside a tmux
// session of its own; keys and mouse reports go in with send-keys, the
// screen comes back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class Tmux {
 public:
  // `before`: shell commands run before the program, in the same shell.
  Tmux(int columns, int rows, const std::string& command, const std::string& before = "") {
    static int serial = 0;
    socket_ = "tess-screen-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    std::string demo = SCREEN_DEMO_PATH;
    // A shell runs the program and then says how it ended and whether the
    // terminal's settings are as before, and stays, so that the terminal's
    // state afterwards can be read. No core files from signals that make
    // them.
    tmux("-f /dev/null new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " \"sh -c 'ulimit -c 0; " + before +
         " S=\\$(stty -g); env TERM=xterm-256color TESS_SCREEN=terminal " + demo + " " + command +
         "; echo EXIT=\\$?; if [ \\\"\\$(stty -g)\\\" = \\\"\\$S\\\" ]; then echo TTY=same; else echo "
         "TTY=changed; fi; sleep 60'\"");
  }
  ~Tmux() { tmux("kill-server"); }
  std::string tmux(const std::string& args) const { return run("tmux -L " + socket_ + " " + args + " 2>&1"); }
  // Bytes as the terminal would send them (mouse reports).
  void send_bytes(const std::string& bytes) const {
    std::string hex;
    char b[4];
    for (unsigned char c : bytes) {
      std::snprintf(b, sizeof b, " %02x", c);
      hex += b;
    }
    tmux("send-keys -t t -H" + hex);
  }
  std::string screen() const { return tmux("capture-pane -p -t t"); }
  // Everything the pane printed, wrapped lines joined.
  std::string history() const { return tmux("capture-pane -p -J -S - -t t"); }
  std::string format(const std::string& f) const { return tmux("display-message -p -t t '" + f + "'"); }
  // Waits until the screen shows the text (or 10 s pass).
  bool wait_for(const std::string& text) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits for the program to end and returns its exit status (-1: it did
  // not end within 10 s).
  int wait_exit() const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      std::string h = history();
      std::size_t at = h.find("EXIT=");
      if (at != std::string::npos && h.find('\n', at) != std::string::npos)
        return std::atoi(h.c_str() + at + 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  // Process id of the program (the shell's child).
  std::string program_pid() const {
    std::string shell = format("#{pane_pid}");
    shell.erase(shell.find_last_not_of("\n") + 1);
    std::string children = run("cat /proc/" + shell + "/task/" + shell + "/children");
    return children.substr(0, children.find(' '));
  }

 private:
  std::string socket_;
};

bool have_tmux() { return system("tmux -V > /dev/null 2>&1") == 0; }

TEST(ScreenTerminal, KeysAndClicksReachTheProgramAndTheTerminalIsRestored) {
  ASSERT_TRUE(have_tmux()) << "tmux is not installed (scripts/setup.sh installs it)";
  Tmux t(80, 25, "");
  ASSERT_TRUE(t.wait_for("screen demo: type keys")) << t.screen();
  std::string shown = t.screen();
  EXPECT_NE(shown.find("╔═══"), std::string::npos) << shown;
  EXPECT_NE(shown.find("░▒▓█▀▄ ◄┘ ↑↓→←"), std::string::npos) << shown;
  EXPECT_EQ(t.format("#{alternate_on}#{mouse_sgr_flag}#{mouse_button_flag}"), "111\n");
  t.tmux("send-keys -t t Up");
  t.tmux("send-keys -t t -l 'aZ'");
  t.tmux("send-keys -t t F10 BTab C-j Enter M-t Home PgDn DC BSpace Tab");
  ASSERT_TRUE(t.wait_for("keys: 328 97 90 324 271 10 13 276 327 337 339 8 9")) << t.screen();
  // A click on cell (14, 9): the SGR report counts from 1.
  t.send_bytes("\x1b[<0;15;10M\x1b[<0;15;10m");
  ASSERT_TRUE(t.wait_for("click 112,72")) << t.screen();
  // A drag: pressed on (2, 9), moved to (29, 9) with the button held, let go.
  t.send_bytes("\x1b[<0;3;10M");
  t.send_bytes("\x1b[<32;30;10M");
  t.send_bytes("\x1b[<0;30;10m");
  ASSERT_TRUE(t.wait_for("drag 232,72")) << t.screen();
  EXPECT_NE(t.screen().find("click 16,72"), std::string::npos) << t.screen();
  t.tmux("send-keys -t t Escape");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen();
  // What the program printed while its screen was up comes after it.
  std::string after = t.history();
  std::size_t typed = after.find("screen_demo: typed keys:");
  EXPECT_NE(typed, std::string::npos) << after;
  EXPECT_NE(after.find("screen_demo: bye", typed), std::string::npos) << after;
  EXPECT_EQ(t.format("#{alternate_on}#{mouse_sgr_flag}#{mouse_button_flag}"), "000\n");
}

// Every signal whose default action ends a program, sent while the screen
// is up: the program ends by that signal, and the terminal is as it was
// (settings, main screen, mouse reports off, cursor shown). The faults that
// the sanitizers of a test build report (SIGSEGV, SIGBUS, SIGFPE, SIGILL)
// go through the same handler and are left out.
TEST(ScreenTerminal, RestoredWhenASignalEndsTheProgram) {
  ASSERT_TRUE(have_tmux()) << "tmux is not installed (scripts/setup.sh installs it)";
  const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTRAP,   SIGABRT,  SIGUSR1,      SIGUSR2,
                         SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,  SIGXFSZ,      SIGVTALRM,
                         SIGPROF, SIGIO,   SIGPWR,  SIGSYS,    SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  // All sessions start at once; each is then ended by its signal.
  std::vector<std::unique_ptr<Tmux>> sessions;
  for (std::size_t i = 0; i < std::size(signals); ++i) sessions.push_back(std::make_unique<Tmux>(80, 25, ""));
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    const int sig = signals[i];
    const Tmux& t = *sessions[i];
    SCOPED_TRACE("signal " + std::to_string(sig) + " (" + strsignal(sig) + ")");
    ASSERT_TRUE(t.wait_for("screen demo: type keys")) << t.screen();
    std::string pid = t.program_pid();
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(system(("kill -" + std::to_string(sig) + " " + pid).c_str()), 0);
  }
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    const int sig = signals[i];
    const Tmux& t = *sessions[i];
    SCOPED_TRACE("signal " + std::to_string(sig) + " (" + strsignal(sig) + ")");
    EXPECT_EQ(t.wait_exit(), 128 + sig) << t.screen();
    // What it wrote while its screen was up is not lost.
    EXPECT_NE(t.history().find("screen_demo: screen up"), std::string::npos) << t.history();
    EXPECT_NE(t.history().find("TTY=same"), std::string::npos) << t.history();
    EXPECT_EQ(t.format("#{alternate_on}#{mouse_sgr_flag}#{mouse_button_flag}#{cursor_flag}"), "0001\n");
  }
}

TEST(ScreenTerminal, ASignalTheProgramWasStartedWithIgnoredStaysIgnored) {
  ASSERT_TRUE(have_tmux()) << "tmux is not installed (scripts/setup.sh installs it)";
  Tmux t(80, 25, "", "trap \\\"\\\" USR1 PIPE;");
  ASSERT_TRUE(t.wait_for("screen demo: type keys")) << t.screen();
  const std::string pid = t.program_pid();
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(system(("kill -USR1 " + pid + "; kill -PIPE " + pid).c_str()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  t.tmux("send-keys -t t Down");
  ASSERT_TRUE(t.wait_for("keys: 336")) << t.screen();
  t.tmux("send-keys -t t Escape");
  EXPECT_EQ(t.wait_exit(), 0) << t.screen();
}

TEST(ScreenTerminal, TooSmallATerminalGetsAClearMessage) {
  ASSERT_TRUE(have_tmux()) << "tmux is not installed (scripts/setup.sh installs it)";
  Tmux t(60, 20, "");
  EXPECT_EQ(t.wait_exit(), 3);  // the program's failure code
  std::string shown = t.history();
  EXPECT_NE(shown.find("at least 80 columns by 25 rows; this one has 60 by 20"), std::string::npos) << shown;
}

TEST(ScreenTerminal, GraphicsScreenShowsItsCharacters) {
  ASSERT_TRUE(have_tmux()) << "tmux is not installed (scripts/setup.sh installs it)";
  Tmux t(80, 25, "graphics");
  ASSERT_TRUE(t.wait_for("screen demo: type keys, click, Esc ends")) << t.screen();
  // The cells the program keeps in the graphics-mode cell store read as
  // they do in text mode, although in pixels a dark shade on one colour is
  // the light shade of the other and the console font draws the triangles
  // as arrows.
  EXPECT_NE(t.screen().find("╔═══"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("░▒▓█▀▄ ◄┘ ↑↓→←"), std::string::npos) << t.screen();
  t.tmux("send-keys -t t Down");
  ASSERT_TRUE(t.wait_for("keys: 336")) << t.screen();
  t.tmux("send-keys -t t Escape");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen();
}

}  // namespace
