// The drawing side of the terminal backend, over ncursesw. Kept apart from
// the rest because curses' names must not meet the screen services' names.
#pragma once

#include <string>

namespace termdisplay {

// Starts curses on standard input and the terminal open as `tty_fd`; false
// and a message when the terminal is unknown or smaller than 80 x 25.
bool open(int tty_fd, std::string* error);
void close();
int columns();
int lines();
// The terminal changed its size to rows x columns.
void resize(int rows, int cols);
void clear();
// One cell: a Unicode character in DOS colours (0-15 each), underlined
// and blinking when asked.
void put(int row, int column, char32_t ch, int fg, int bg, bool underline = false, bool blink = false);
// A line of plain text (messages of the backend itself).
void message(int row, const char* text);
void cursor(bool visible, int row, int column);
void flush();

}  // namespace termdisplay
