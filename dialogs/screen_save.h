// Saving a rectangle of cells and writing it back, and the drop shadow of a
// window. Both work on cells, so they behave alike on text and graphics
// screens; both are clipped to the 80 x 25 grid.
#pragma once

#include <cstdint>

namespace dialogs {

struct SaveRect {
  std::int16_t x = 0, y = 0;                       // top-left cell
  std::int16_t width = 0, height = 0;              // requested size
  std::int16_t saved_width = 0, saved_height = 0;  // size actually saved
  std::uint16_t* buffer = nullptr;                 // saved_width x saved_height cells
  // -1: ScrSave allocates the buffer (then sets 0); 1: ScrRestore frees it
  // after writing it back; 0: the caller owns the buffer.
  std::int16_t alloc_flag = 0;
};

// Clips the rectangle at the screen's right and bottom edge, allocates the
// buffer when asked (from the far heap) and copies the cells into it;
// returns the saved height. When the allocation fails nothing is saved
// (saved size 0) and the result is 0.
int ScrSave(SaveRect* rect);
// Writes the saved cells back, clipped to the screen; frees the buffer when
// the flag is 1. Returns the number of rows written.
int ScrRestore(SaveRect* rect);
// Gives the cells right of and below the window attribute 08h, keeping
// their characters: two columns right, one row down.
int ScrShadow(int x, int y, int width, int height);

}  // namespace dialogs
