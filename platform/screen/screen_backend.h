// Start-up of the PC screen, keyboard and mouse: either a terminal that a
// person sees and types into (ncursesw), or headless, where keys and clicks
// come from a key script and the screen is seen only in PNG pictures.
// While the terminal shows the screen, what the program writes to standard
// output and error is kept and written out when the terminal is given back.
//
// The backend starts by itself at the first drawing or input service,
// chosen from the settings (README.md, "Screen, keyboard, clock and mouse"):
//   TESS_SCREEN   "terminal" or "headless"; unset: terminal when standard
//                 input and output are terminals and no key script is given
//   TESS_KEYS     file of the key script (headless)
//   TESS_SCREEN_PNG  file that receives a picture of the screen at the end
//   TESS_VIDEO    "colour" (default: VGA, mode 3), "mono" (monochrome
//                 adapter, mode 7) or "graphics" (VGA, start in mode 16)
//   TESS_CLOCK    "virtual": a virtual BIOS clock (bios_clock.h)
//   TESS_MOUSE    "none": no mouse driver
//
// Key script: words separated by blanks or line ends; '#' starts a comment
// to the end of the line.
//   ENTER ESC TAB SHIFT-TAB BACKSPACE SPACE CTRL-ENTER (10) UP DOWN LEFT
//   RIGHT HOME END PGUP PGDN INS DEL F1..F10 ALT-A..ALT-Z ALT-0..ALT-9
//   CTRL-A..CTRL-Z          one key each
//   "text"                  the characters of the text (\" and \\ inside)
//   CODE n                  the key code n as ReadKey returns it (n >= 256:
//                           an extended key 0, n - 256)
//   CLICK c r               left button pressed at cell (c, r), released
//   PRESS c r / MOVE c r / RELEASE   the same in steps (drags)
//   PNG file                a picture of the screen when the program next
//                           waits for a key (after what it draws before
//                           that wait), or at its end when it waits no more
//   any other word          its characters, as text
// Keys wait until the program reads them; a mouse event waits for the keys
// before it, and the program sees each mouse state at least once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace screen {

enum class Backend { None, Terminal, Headless };

// Starts the backend the settings choose (no-op when one runs).
void start();
// Starts a given backend; a running one is stopped first. Headless with a
// script text (may be empty: no keys at all).
void start_headless(std::string_view key_script = {});
// Returns false (and a message) when no terminal can be used.
bool start_terminal(std::string* error);
// Restores the terminal; also runs at exit and on fatal signals.
void stop();
Backend backend();
// The screen as a new process finds it: no backend (a terminal given back),
// the exit code of input that runs out 1 and no handler, the video adapter
// read again from the settings, the video memory and the graphics screen
// as at the start. For a host that starts over, and for tests, which run
// many starts in one process.
void reset_screen_state();

// Replaces the rest of the key script; false and a message (naming the line)
// for a script that does not parse.
bool set_key_script(std::string_view text, std::string* error);
bool load_key_script_file(const std::string& path, std::string* error);
// True when a key script was given and all of it has been used.
bool key_script_used_up();

// When a read would wait forever (the script ran out, or no terminal and no
// script) the program ends: one line on standard error, the optional
// handler (a program's own cancel clean-up; a test may throw from it), a
// PNG picture when TESS_SCREEN_PNG asks for one, then exit(exit_code).
// The default code is 1. The same code ends a program whose terminal
// cannot be used (too small, or asked for and absent) or whose key script
// does not parse, so programs set it first thing in main.
void set_input_exhausted(int exit_code, std::function<void()> handler = {});
[[noreturn]] void input_exhausted(const char* what);

// From now on SIGHUP, SIGINT and SIGTERM end the program as input that ran
// out does (the terminal given back, one line on standard error, the
// handler, exit with the code above), at its next wait for a key or the
// mouse: the signal handler only notes the signal, so that the clean-up
// runs at that point and not inside the handler. Without this call those
// signals end the program at once, the terminal given back first.
void end_at_input_on_signals();

// Writes the screen as it is shown (the text cells drawn with the 8 x 14
// font, or the graphics framebuffer) as a 640 x 350 RGB PNG. Returns false
// and a message on failure.
bool write_png(const std::string& path, std::string* error);

// The screen as the terminal shows it: 25 lines of 80 characters in UTF-8
// (graphics mode: the characters recognised in the framebuffer).
std::string screen_text();

// Brings the terminal up to date now (the services also do so on their own,
// at most every few hundredths of a second).
void refresh();

// The cell store was written: the terminal catches up within a few
// hundredths of a second. Cheap; for writers of the cell store that may not
// ask for input for a while (a progress window during long work).
void cells_written();

}  // namespace screen
