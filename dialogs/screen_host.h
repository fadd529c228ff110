// The screen state that the program owns and the dialog library reads.
//
// Each program decides what screen it runs on: its DetectScreen sets the
// cell store's segment and the graphics flag before the first window opens,
// and its start-up sets have_mouse. The words live here, in one record that
// the program fills at start-up, so that the library and the program read
// the same three words; the program installs its DetectScreen beside them.
#pragma once

#include <cstdint>

namespace dialogs {

struct ScreenHost {
  // Segment of the 80 x 25 cell store: B000h monochrome text, B800h colour
  // text, A700h the graphics-mode store. Below B000h means graphics mode.
  std::uint16_t screen_seg = 0xB800;
  // 1 in an EGA/VGA graphics mode, else 0.
  std::int16_t graphics_mode = 0;
  // Nonzero when the mouse driver was reset successfully: the dialogs then
  // show the pointer while they wait.
  std::int16_t have_mouse = 0;
  // The program's screen detection: sets screen_seg and graphics_mode and
  // returns nonzero for a colour screen, 0 for a monochrome one. Without
  // one the words stay as they are and the screen counts as colour.
  std::int16_t (*DetectScreen)() = nullptr;
};

ScreenHost& screen_host();
// Back to the start values (for tests and for a program that starts over).
void reset_screen_host();

// Calls the program's DetectScreen (see ScreenHost).
std::int16_t DetectScreen();

// The rule the programs of this system detect the screen by, ready to be
// installed as ScreenHost::DetectScreen: a monochrome adapter (MDA or
// Hercules) gives B000h and 0; otherwise text mode 3 gives B800h and any
// other mode A700h with graphics_mode 1; the result is 0 on a monochrome or
// analog monochrome monitor, else 1.
std::int16_t DetectScreenPc();

// True while screen_seg names the graphics-mode cell store.
bool ScreenIsGraphics();

}  // namespace dialogs
