// Windows: framed, titled rectangles of cells with an optional drop shadow,
// drawn over whatever is on the screen. Dialogs place their controls
// relative to a window.
#pragma once

#include <cstdint>

namespace dialogs {

struct Window {
  std::int16_t x = 0, y = 0;           // top-left cell
  std::int16_t width = 0, height = 0;  // size in cells, frame included
  std::int16_t shadow = 0;             // nonzero: drop shadow right and below
  const char* title = "";              // centred on the top row
  std::int16_t attr_normal = 0;        // fill and texts; a list's normal rows
  std::int16_t attr_second = 0;        // a list's selected row
  std::int16_t attr_frame = 0;         // frame and title
  // Where WinOpen saves the background: at least saved_rows x saved_columns
  // cells (at most the window's size plus its shadow).
  std::uint16_t* save_buffer = nullptr;
  std::int16_t frame_type = 0;  // 0 no frame, else a DrawFrame type
  std::int16_t save_flag = 0;   // -1: save the background on open
  std::int16_t saved_rows = 0, saved_columns = 0;
};

// Attributes of the system's windows.
constexpr int kAttrNormalColour = 0xF8;
constexpr int kAttrNormalMono = 0xF7;
constexpr int kAttrSecond = 0x0F;
constexpr int kAttrFrame = 0x3F;

// Asks the program's DetectScreen and sets the window's attributes for the
// screen; returns the DetectScreen result (nonzero: colour).
int WinColours(Window* w);
// Places the system's dialog window at (x, y), width x height cells, with
// a shadow and the title centred on a blank, underlined frame, and no saved
// background; its attributes are left as they are.
void set_up_window(Window* w, int x, int y, int width, int height, const char* title);
void WinOpen(Window* w);
// Writes back the background that WinOpen saved.
void WinClose(Window* w);
// Text at (x, y) inside the window, limited to min(window width - 4, width)
// characters.
int WinText(const Window* w, int x, int y, const char* text, int attribute, int width);

}  // namespace dialogs
