// The button: a one-row label that ends a dialog, by its hot key from
// anywhere in the dialog, by Enter while focused, or by a click. On a text
// screen a click shows the label pressed until the mouse button is
// released; on a graphics screen the button has a bevel and a press moves
// the label's image one pixel right and down for a moment.
#pragma once

#include <cstdint>

#include "dialogs/dialog.h"
#include "dialogs/window.h"

namespace dialogs {

constexpr std::int16_t kButtonBevel = 2;  // flag: bevel and press animation in graphics mode

struct ButtonData {
  std::int16_t row = 0, column = 0;  // screen position of the label's first character
  std::int16_t width = 0;            // label length in cells
  const char* label = "";
  std::int16_t attr_normal = 0x3F;
  std::int16_t attr_pressed = 0xF3;
  std::int16_t attr_focus = 0xBF;  // the focus is not shown; kept for callers
  std::int16_t hot_key = 0;
  std::int16_t flags = kButtonBevel;
};

DialogItem* InitButton(const Window* w, DialogItem* item, ButtonData* data, int x, int y, const char* label,
                       int hot_key);
// Both records from the far heap; null when either cannot be had.
DialogItem* NewButton(const Window* w, int x, int y, const char* label, int hot_key);
// A static item slot and the next of 11 static ButtonData records.
DialogItem* NewButtonStatic(const Window* w, int x, int y, const char* label, int hot_key);

std::int16_t ButtonHandler(void* data, std::int16_t message, std::int16_t a, std::int16_t b);

// In cells. -1 outside graphics mode.
int ButtonBevel(int column, int row, int width, int height);
// -1 outside graphics mode or when the image would not fit the image area
// (wider than 71 cells for one row), else 0.
int ButtonPressAnim(int column, int row, int width, int height);

}  // namespace dialogs
