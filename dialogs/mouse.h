// Thin wrappers over the mouse driver. Coordinates are the driver's pixel
// coordinates; the dialog loop turns them into cells.
#pragma once

#include <cstdint>

namespace dialogs {

// Nonzero (FFFFh) when a driver and a mouse are present, 0 otherwise.
std::uint16_t MouseReset();
void MouseShow();
void MouseHide();
// 1 when the left button is up / down, else 0.
int MouseLeftUp();
int MouseLeftDown();
// 1 while the left button is still held, else 0: the question of a wait for
// the release (or a drag), which takes no new press.
int MouseLeftHeld();
// 2 when the right button is up / down, else 0.
int MouseRightUp();
int MouseRightDown();
// The pointer's pixel row into the first argument, its pixel column into
// the second.
void MousePos(std::int16_t* y, std::int16_t* x);
// Reads (and so clears) the press counters of both buttons.
void MouseFlushPresses();

// Waits while the left button is down. Ends also when no release can come
// any more (a headless run whose script is used up), so that it never
// waits for ever without a person at the mouse.
void MouseWaitLeftRelease();
// True when the mouse can change no more: a headless run whose key script
// is used up. Loops that follow a held button end on it.
bool MouseInputEnded();

}  // namespace dialogs
