// The mouse driver (interrupt 33h) services 0 (reset), 1 (show pointer),
// 2 (hide pointer), 3 (buttons and position) and 5 (press count of a
// button). Positions are the driver's pixel coordinates: on the 640 x 350
// graphics screen a cell is 8 x 14 pixels, on a text screen 8 x 8.
//
// The mouse is the terminal's (its mouse reports) or, headless, the key
// script's clicks. Service 3 is split in three typed calls: buttons(), which
// lets the mouse move on (it takes the script's next mouse event once the
// present state has been seen) and is what a wait for input asks;
// held_buttons(), which moves on only while a button is held (a wait for
// its release); and position(), which only looks. Without a
// driver (TESS_MOUSE=none, or a terminal without mouse reports, or headless
// without a script) both buttons read as released and the presses as none.
#pragma once

#include <cstdint>

namespace mouse {

constexpr std::uint16_t kLeft = 1;  // bit of the button word
constexpr std::uint16_t kRight = 2;

// Service 0: FFFFh when a driver and a mouse are present, else 0. Hides the
// pointer and clears the press counts.
std::uint16_t reset();
// Services 1 and 2: the pointer is shown while shows outnumber hides (the
// driver's counter starts at -1 after a reset).
void show();
void hide();
bool pointer_visible();

// Service 3: the button word (bit 0 left, bit 1 right, set while down).
std::uint16_t buttons();
// Service 3 as a wait for a release asks it: the button word, letting the
// mouse move on only while a button is held (to its release, or a drag).
// With no button held it takes nothing, so that a press the person or the
// script makes next is left for the next wait for input.
std::uint16_t held_buttons();
// Service 3: pointer position in pixels.
void position(int* x, int* y);

// Service 5 (button 0 left, 1 right): presses since the last call for that
// button, which clears them; the position of the last press into x, y (may
// be null).
int press_count(int button, int* x, int* y);

}  // namespace mouse
