#include "platform/screen/terminal_display.h"

#include <curses.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace termdisplay {
namespace {

SCREEN* g_screen = nullptr;
FILE* g_out = nullptr;
int g_pair_of[256];  // colour pair of each (bg << 4 | fg), 0 = not made yet
int g_next_pair = 1;
bool g_sixteen = false;

// DOS colour index to the terminal's: DOS counts blue, green, red; curses
// red, green, blue.
short curses_colour(int dos) {
  static constexpr short kMap[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return static_cast<short>(kMap[dos & 7] + ((dos & 8) ? 8 : 0));
}

}  // namespace

bool open(int tty_fd, std::string* error) {
  int fd = dup(tty_fd);
  g_out = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!g_out) {
    if (fd >= 0) ::close(fd);
    *error = "The screen cannot write to the terminal.";
    return false;
  }
  g_screen = newterm(nullptr, g_out, stdin);
  if (!g_screen) {
    std::fclose(g_out);
    g_out = nullptr;
    *error = "The screen cannot use this terminal (its TERM is not known).";
    return false;
  }
  set_term(g_screen);
  if (COLS < 80 || LINES < 25) {
    *error = "The screen needs a terminal of at least 80 columns by 25 rows; this one has " +
             std::to_string(COLS) + " by " + std::to_string(LINES) + ".";
    close();
    return false;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    g_sixteen = COLORS >= 16 && COLOR_PAIRS >= 257;
  }
  std::memset(g_pair_of, 0, sizeof g_pair_of);
  g_next_pair = 1;
  ::clear();
  ::refresh();
  return true;
}

void close() {
  if (!g_screen) return;
  endwin();
  delscreen(g_screen);
  g_screen = nullptr;
  // Out with what curses still holds before anything else reaches the
  // terminal.
  std::fclose(g_out);
  g_out = nullptr;
}

int columns() { return COLS; }
int lines() { return LINES; }

void resize(int rows, int cols) { resizeterm(rows, cols); }

void clear() { ::clear(); }

void put(int row, int column, char32_t ch, int fg, int bg, bool underline, bool blink) {
  attr_t extra = A_NORMAL;
  if (underline) extra |= A_UNDERLINE;
  if (blink) extra |= A_BLINK;
  short pair = 0;
  if (has_colors()) {
    // The blink bit arrives here as a bright background; with 8 colours a
    // bright foreground becomes bold and a bright background plain.
    if (!g_sixteen) {
      if (fg & 8) extra |= A_BOLD;
      fg &= 7;
      bg &= 7;
    }
    int key = bg << 4 | fg;
    if (g_pair_of[key] == 0 && g_next_pair < COLOR_PAIRS) {
      init_pair(static_cast<short>(g_next_pair), curses_colour(fg), curses_colour(bg));
      g_pair_of[key] = g_next_pair++;
    }
    pair = static_cast<short>(g_pair_of[key]);
  } else if (bg > fg) {
    extra |= A_REVERSE;
  }
  wchar_t wc[2] = {static_cast<wchar_t>(ch), 0};
  cchar_t cc;
  setcchar(&cc, wc, extra, pair, nullptr);
  mvadd_wch(row, column, &cc);
}

void message(int row, const char* text) { mvaddnstr(row, 0, text, COLS); }

void cursor(bool visible, int row, int column) {
  curs_set(visible ? 1 : 0);
  if (visible) move(row, column);
}

void flush() { ::refresh(); }

}  // namespace termdisplay
