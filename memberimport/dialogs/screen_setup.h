// The importer's screen: its body of the dialog library's DetectScreen hook
// and the set-up of screen and mouse at start-up.
#pragma once

#include <cstdint>

namespace memberimport {

// Colour (1) or monochrome (0); sets screen_seg and graphics_mode by the
// system's common rule (dialogs::DetectScreenPc): a monochrome adapter gives
// B000h; text mode 3 gives B800h; any other mode A700h with graphics_mode 1;
// a monochrome or analog monochrome monitor gives 0.
std::int16_t DetectScreen();

// Once at start-up: installs DetectScreen as the dialog library's hook,
// clears have_mouse and detects the screen; on a graphics screen it readies
// the graphics-mode font and resets the mouse driver (have_mouse is its
// result). On a text screen the mouse is never used.
//
// The program also chooses, first thing in main, the exit code that ends a
// run whose dialogs can get no more input (no terminal and no key script,
// or a script used up): screen::set_input_exhausted with its cancel code.
void InitScreenAndMouse();

}  // namespace memberimport
