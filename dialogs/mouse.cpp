#include "dialogs/mouse.h"

#include "platform/screen/mouse.h"
#include "platform/screen/screen_backend.h"

namespace dialogs {

std::uint16_t MouseReset() { return mouse::reset(); }
void MouseShow() { mouse::show(); }
void MouseHide() { mouse::hide(); }
int MouseLeftUp() { return (mouse::buttons() & mouse::kLeft) ? 0 : 1; }
int MouseLeftDown() { return (mouse::buttons() & mouse::kLeft) ? 1 : 0; }
int MouseLeftHeld() { return (mouse::held_buttons() & mouse::kLeft) ? 1 : 0; }
int MouseRightUp() { return (mouse::buttons() & mouse::kRight) ? 0 : 2; }
int MouseRightDown() { return (mouse::buttons() & mouse::kRight) ? 2 : 0; }

void MousePos(std::int16_t* y, std::int16_t* x) {
  // The driver gives the column first, while the arguments here take the row first.
  int px = 0, py = 0;
  mouse::position(&px, &py);
  *y = static_cast<std::int16_t>(py);
  *x = static_cast<std::int16_t>(px);
}

void MouseFlushPresses() {
  mouse::press_count(0, nullptr, nullptr);
  mouse::press_count(1, nullptr, nullptr);
}

bool MouseInputEnded() {
  // On the Terminal backend input never counts as ended, whatever the key script's state.
  return screen::backend() != screen::Backend::Terminal && screen::key_script_used_up();
}

void MouseWaitLeftRelease() {
  // Only a press already taken is waited for: the script's next click (or
  // the person's) belongs to the next wait for input.
  while (MouseLeftHeld()) {
    if (MouseInputEnded()) return;
  }
}

}  // namespace dialogs
