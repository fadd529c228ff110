// What the screen, keyboard and mouse services share among themselves; not
// for callers outside platform/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/input_event.h"

namespace screen::detail {

// Starts the backend when none runs; then lets a terminal catch up with
// what was drawn (at most every few hundredths of a second).
void touch();

// The video adapter as the settings describe it, read once (again after
// forget_adapter).
struct Adapter {
  int adapter = 0;
  int monitor = 0;
  int start_mode = 3;
};
const Adapter& adapter();
void forget_adapter();
// The video memory and mode back to the adapter's start (video.cpp), and
// the graphics screen blank with its drawing settings at their start
// (graphics.cpp).
void reset_video();
void reset_graphics();

// A cell as the screen shows it: character and attribute in colour terms
// (monochrome attributes already turned into greys), and what a colour
// cannot say: the monochrome adapter's underline and blink.
struct ShownCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  std::uint8_t marks = 0;
};
inline constexpr std::uint8_t kMarkUnderline = 1;
inline constexpr std::uint8_t kMarkBlink = 2;
// A blank of the graphics screen with a line along one edge of its box (the
// outside of a button's bevel): shown as that line, in the foreground.
inline constexpr std::uint8_t kMarkEdgeTop = 4;
inline constexpr std::uint8_t kMarkEdgeBottom = 8;
inline constexpr std::uint8_t kMarkEdgeLeft = 16;
inline constexpr std::uint8_t kMarkEdgeRight = 32;

// The Unicode character a terminal shows for the cell.
char32_t shown_char(const ShownCell& cell);

// A monochrome attribute as the adapter shows it: 00h, 08h, 80h and 88h
// blank; 70h, 78h, F0h and F8h reverse; foreground 1 on background 0
// underlined; every other one normal; bit 3 bright, bit 7 blink. The
// character comes back blank where nothing of it shows.
ShownCell mono_cell(std::uint8_t ch, std::uint8_t attr);
// Scan line of the 8 x 14 box that the underline takes.
inline constexpr int kUnderlineRow = 12;
// The 80 x 25 cells the screen shows now: the text store of the mode, or on
// the graphics screen the cells of its cell store where the pixels show
// them, elsewhere the characters recognised in the framebuffer.
void shown_cells(ShownCell* cells);
// Cursor of the text screen when it is shown (text mode, not hidden).
bool shown_cursor(int* row, int* column);
// The screen as 640 x 350 pixels of 0xRRGGBB.
void shown_pixels(std::uint32_t* rgb);
// Bumped by every change of mode or pixels, so that a terminal can skip
// work when nothing changed.
std::uint64_t graphics_generation();
void graphics_changed();

// The framebuffer for the BIOS's own painting (graphics.cpp).
std::uint8_t* framebuffer_mut();
void framebuffer_clear();

// The clock was read: a loop that does so is a timed wait, not a wait for
// input alone.
void note_clock_read();

// Pictures the script asked for that no later wait for a key took: the
// program ends, and they show its last screen.
void take_last_pictures();

// SIGHUP, SIGINT and SIGTERM are noted for the next wait for input
// (end_at_input_on_signals); the terminal then leaves them alone.
bool end_signals_noted_for_input();
// Ends the program through input_exhausted when such a signal came; the
// services that wait for input call it.
void end_if_signalled();

// The terminal backend (screen_terminal.cpp).
bool terminal_start(std::string* error);
void terminal_stop();
void terminal_refresh(bool force);
// Reads what the terminal sent within `wait_ms` into the input queue; false
// when the terminal is gone (end of input).
bool terminal_pump(int wait_ms);

// The ordered input queue that both backends fill; emptied (with the mouse
// state) when a backend starts.
void queue_event(const InputEvent& e);
void reset_input(bool script_given);

}  // namespace screen::detail
