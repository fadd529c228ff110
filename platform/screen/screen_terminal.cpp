// The terminal backend: the screen drawn with ncursesw (code page 437 as
// Unicode, the 16 DOS colours on the terminal's colours), and keys and mouse
// reports read raw from the terminal and decoded by terminal_keys.cpp.
// The terminal is put back as it was on every way out: stop(), exit, and
// the signals that end a program.

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/screen/screen_internal.h"
#include "platform/screen/terminal_display.h"
#include "platform/screen/terminal_keys.h"
#include "platform/screen/video.h"

namespace screen::detail {
namespace {

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
// Everything the backend changed, undone with plain writes (safe in a
// signal handler): mouse reports off, colours reset, cursor shown, the
// terminal's main screen back.
constexpr char kRestore[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

struct Terminal {
  bool active = false;
  termios saved{};
  bool have_saved = false;
  std::string pending;  // bytes read but not decoded yet
  std::chrono::steady_clock::time_point pending_since;
  bool too_small = false;
  // What the screen shows now, to skip redraws that change nothing.
  ShownCell last[video::kCells];
  int last_row = -1, last_column = -1;
  bool drawn = false;
};

Terminal& term() {
  static Terminal t;
  return t;
}

volatile sig_atomic_t g_resized = 0;
termios g_saved_for_signal;
volatile sig_atomic_t g_have_saved = 0;
struct sigaction g_old_actions[NSIG];
bool g_taken[NSIG];  // the signals whose handler is ours while the terminal is up

// Signals whose default action ends the program: every one but these, which
// cannot be caught, or by default are ignored, stop or continue it.
bool ends_program_by_default(int sig) {
  switch (sig) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return false;
    default: return true;
  }
}

// While curses owns the terminal, what the program writes to standard
// output and error would land in the middle of its screen and vanish with
// it; it is kept aside and written out when the terminal is given back.
int g_tty_fd = -1;     // the terminal, for curses and our own sequences
int g_saved_out = -1;  // standard output and error as they were
int g_saved_err = -1;
int g_console_fd = -1;  // what the program wrote meanwhile

void write_fd(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Puts standard output and error back and writes out what was kept; only
// calls that a signal handler may make.
void give_back_console() {
  if (g_console_fd < 0) return;
  dup2(g_saved_out, 1);
  dup2(g_saved_err, 2);
  char buf[4096];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(g_console_fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    write_fd(1, buf, static_cast<std::size_t>(n));
    at += n;
  }
  close(g_console_fd);
  close(g_saved_out);
  close(g_saved_err);
  g_console_fd = g_saved_out = g_saved_err = -1;
}

void write_all(const char* s, std::size_t n) { write_fd(g_tty_fd >= 0 ? g_tty_fd : 1, s, n); }

void on_fatal_signal(int sig) {
  write_all(kRestore, sizeof kRestore - 1);
  if (g_have_saved) tcsetattr(0, TCSAFLUSH, &g_saved_for_signal);
  give_back_console();
  sigaction(sig, &g_old_actions[sig], nullptr);
  raise(sig);
}

void on_resize(int) { g_resized = 1; }

// Signals that the program has asked to end it at its next wait for input
// are left to that (the wait gives the terminal back).
bool left_to_input(int sig) {
  return (sig == SIGHUP || sig == SIGINT || sig == SIGTERM) && end_signals_noted_for_input();
}

void install_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig = 1; sig < NSIG; ++sig) {
    g_taken[sig] = false;
    if (!ends_program_by_default(sig) || left_to_input(sig)) continue;
    // A signal the program was started with ignored does not end it.
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) continue;
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;
    g_taken[sig] = sigaction(sig, &sa, &g_old_actions[sig]) == 0;
  }
  struct sigaction wa {};
  wa.sa_handler = on_resize;
  sigemptyset(&wa.sa_mask);
  sigaction(SIGWINCH, &wa, &g_old_actions[SIGWINCH]);
}

void remove_signals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_taken[sig]) sigaction(sig, &g_old_actions[sig], nullptr);
    g_taken[sig] = false;
  }
  sigaction(SIGWINCH, &g_old_actions[SIGWINCH], nullptr);
}

bool size_ok() { return termdisplay::columns() >= video::kColumns && termdisplay::lines() >= video::kRows; }

void show_too_small() {
  termdisplay::clear();
  termdisplay::message(termdisplay::lines() / 2, "Please make this terminal at least 80 columns by 25 rows.");
  termdisplay::cursor(false, 0, 0);
  termdisplay::flush();
}

void check_resize() {
  if (!g_resized) return;
  g_resized = 0;
  winsize ws{};
  if (ioctl(g_tty_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    termdisplay::resize(ws.ws_row, ws.ws_col);
  Terminal& t = term();
  t.too_small = !size_ok();
  t.drawn = false;
  termdisplay::clear();
  if (t.too_small)
    show_too_small();
  else
    terminal_refresh(true);
}

}  // namespace

bool terminal_start(std::string* error) {
  Terminal& t = term();
  if (t.active) return true;
  if (!isatty(0) || !isatty(1)) {
    *error = "The screen needs a terminal: standard input and output are not one (set TESS_SCREEN=headless).";
    return false;
  }
  // Wide characters need a UTF-8 locale.
  if (!std::setlocale(LC_CTYPE, "")) std::setlocale(LC_CTYPE, "C.UTF-8");
  if (std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  if (tcgetattr(0, &t.saved) == 0) {
    t.have_saved = true;
    g_saved_for_signal = t.saved;
    g_have_saved = 1;
  }
  winsize ws{};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
      (ws.ws_col < video::kColumns || ws.ws_row < video::kRows)) {
    // Said before curses starts, so that nothing of it is left on the screen.
    *error = "The screen needs a terminal of at least 80 columns by 25 rows; this one has " +
             std::to_string(ws.ws_col) + " by " + std::to_string(ws.ws_row) + ".";
    return false;
  }
  // Our handlers go in first: curses then leaves these signals to them, and
  // a signal still ends the program as that signal.
  install_signals();
  std::fflush(stdout);
  std::fflush(stderr);
  g_tty_fd = dup(1);
  int kept = memfd_create("tess-console", MFD_CLOEXEC);
  if (g_tty_fd >= 0 && kept >= 0) {
    g_saved_out = dup(1);
    g_saved_err = dup(2);
    g_console_fd = kept;
    dup2(kept, 1);
    dup2(kept, 2);
  } else if (kept >= 0) {
    close(kept);
  }
  if (!termdisplay::open(g_tty_fd >= 0 ? g_tty_fd : 1, error)) {
    std::fflush(stdout);
    std::fflush(stderr);
    give_back_console();
    if (g_tty_fd >= 0) close(g_tty_fd);
    g_tty_fd = -1;
    remove_signals();
    if (t.have_saved) tcsetattr(0, TCSAFLUSH, &t.saved);
    g_have_saved = 0;
    return false;
  }
  t.pending.clear();
  t.drawn = false;
  t.too_small = false;
  t.active = true;
  write_all(kMouseOn, sizeof kMouseOn - 1);
  terminal_refresh(true);
  return true;
}

void terminal_stop() {
  Terminal& t = term();
  if (!t.active) return;
  t.active = false;
  termdisplay::close();
  write_all(kRestore, sizeof kRestore - 1);
  if (t.have_saved) tcsetattr(0, TCSAFLUSH, &t.saved);
  g_have_saved = 0;
  std::fflush(stdout);
  std::fflush(stderr);
  give_back_console();
  remove_signals();
  close(g_tty_fd);
  g_tty_fd = -1;
}

void terminal_refresh(bool force) {
  Terminal& t = term();
  if (!t.active) return;
  check_resize();
  if (t.too_small) return;
  ShownCell cells[video::kCells];
  shown_cells(cells);
  int row = -1, column = -1;
  bool cursor = shown_cursor(&row, &column);
  if (!force && t.drawn && std::memcmp(cells, t.last, sizeof cells) == 0 && row == t.last_row &&
      column == t.last_column) {
    return;
  }
  for (int i = 0; i < video::kCells; ++i) {
    if (t.drawn && !force && std::memcmp(&cells[i], &t.last[i], sizeof cells[i]) == 0) continue;
    char32_t ch = shown_char(cells[i]);
    termdisplay::put(i / video::kColumns, i % video::kColumns, ch, cells[i].attr & 15, cells[i].attr >> 4,
                     cells[i].marks & kMarkUnderline, cells[i].marks & kMarkBlink);
  }
  std::memcpy(t.last, cells, sizeof cells);
  t.drawn = true;
  t.last_row = row;
  t.last_column = column;
  termdisplay::cursor(cursor, row, column);
  termdisplay::flush();
}

bool terminal_pump(int wait_ms) {
  Terminal& t = term();
  if (!t.active) return true;
  check_resize();
  pollfd p{0, POLLIN, 0};
  int timeout = wait_ms;
  for (;;) {
    int n = poll(&p, 1, timeout);
    if (n < 0 && errno == EINTR) {
      check_resize();
      continue;
    }
    if (n <= 0) break;
    char buf[256];
    ssize_t got = ::read(0, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // the terminal is gone
    t.pending_since = std::chrono::steady_clock::now();
    t.pending.append(buf, static_cast<std::size_t>(got));
    timeout = 0;
  }
  // An Esc with nothing after it for a moment is the Esc key itself.
  bool more_may_follow = std::chrono::steady_clock::now() - t.pending_since < std::chrono::milliseconds(25);
  while (!t.pending.empty()) {
    TerminalInput in = decode_terminal_input(t.pending, more_may_follow);
    if (in.kind == TerminalInput::NeedMore) break;
    t.pending.erase(0, in.used);
    t.pending_since = std::chrono::steady_clock::now();
    if (in.kind == TerminalInput::Key) {
      InputEvent e;
      e.kind = InputEvent::Key;
      e.code = in.code;
      queue_event(e);
    } else if (in.kind == TerminalInput::Mouse) {
      queue_event(in.event);
    }
  }
  return true;
}

}  // namespace screen::detail
