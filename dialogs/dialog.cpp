#include "dialogs/dialog.h"

#include "dialogs/keys.h"
#include "dialogs/mouse.h"
#include "dialogs/screen_cells.h"
#include "dialogs/screen_host.h"
#include "platform/screen/keyboard.h"

namespace dialogs {

namespace {

std::int16_t send(DialogItem* item, std::int16_t message, std::int16_t a, std::int16_t b) {
  if (!item || !item->handler) return 0;
  return item->handler(item->data, message, a, b);
}

bool is_button(DialogItem* item) { return item->type == kItemButton; }

struct Run {
  DialogItem** items;
  int n;
  int c;

  void focus_to(int i) {
    send(items[c], kMsgLoseFocus, 0, 0);
    c = i;
    send(items[c], kMsgTakeFocus, 2, 0);
  }

  // Steps the focus to the next (or previous) item that is not a button;
  // with no other such item it comes back to where it was.
  void move_focus(int step) {
    send(items[c], kMsgLoseFocus, 0, 0);
    for (int s = 0; s < n; ++s) {
      c = ((c + step) % n + n) % n;
      if (!is_button(items[c])) break;
    }
    send(items[c], kMsgTakeFocus, 2, 0);
  }

  // True when the key ended the run.
  bool key(int k) {
    if (k == kKeyEnter && is_button(items[c])) return true;
    for (int i = 0; i < n; ++i) {
      if (is_button(items[i]) && send(items[i], kMsgKey, static_cast<std::int16_t>(k), 0) != 0) {
        focus_to(i);
        return true;
      }
    }
    if (send(items[c], kMsgKey, static_cast<std::int16_t>(k), 0) == 0) {
      if (k == kKeyTab || k == kKeyEnter || k == kKeyDown)
        move_focus(1);
      else if (k == kKeyShiftTab || k == kKeyUp)
        move_focus(-1);
    }
    return false;
  }

  // True when the click ended the run.
  bool click() {
    std::int16_t py = 0, px = 0;
    MousePos(&py, &px);
    const std::int16_t column = static_cast<std::int16_t>(px / 8);
    const std::int16_t row = static_cast<std::int16_t>(ScreenIsGraphics() ? py / 14 : py / 8);
    const std::int16_t r = send(items[c], kMsgClick, column, row);
    if (r != 0 && is_button(items[c])) return true;
    if (r == kClickConfirm) {
      // Each button that accepts Enter becomes the focused item, so the
      // last accepting one wins; no focus messages are sent.
      bool accepted = false;
      for (int i = 0; i < n; ++i) {
        if (is_button(items[i]) && send(items[i], kMsgKey, kKeyEnter, 0) != 0) {
          c = i;
          accepted = true;
        }
      }
      return accepted;
    }
    if (r != 0) return false;
    for (int i = 0; i < n; ++i) {
      if (send(items[i], kMsgClick, column, row) != 0) {
        focus_to(i);
        return is_button(items[i]);
      }
    }
    return false;
  }
};

}  // namespace

std::int16_t DialogRun(Window* /*window: the controls draw themselves*/, DialogItem** dialog,
                       std::int16_t focus) {
  Run run{dialog, 0, 0};
  while (dialog && dialog[run.n]) ++run.n;
  if (run.n == 0) return -1;
  // The text cursor shows only where a focused edit field puts it.
  hide_text_cursor();
  for (int i = 0; i < run.n; ++i) send(dialog[i], kMsgDraw, 0, 0);
  run.c = (focus >= 0 && focus < run.n) ? focus : 0;
  send(dialog[run.c], kMsgTakeFocus, 2, 0);

  const ScreenHost& host = screen_host();
  for (;;) {
    if (host.have_mouse) MouseShow();
    // The button state is polled on every screen, also without a reset
    // driver. Without a terminal the keyboard ends this wait when no input
    // can come any more.
    bool key_ready = false;
    for (;;) {
      key_ready = kbd::key_waiting();
      if (key_ready || MouseLeftDown()) break;
    }
    if (host.have_mouse) MouseHide();
    const bool ended = key_ready ? run.key(ReadKey()) : run.click();
    if (ended) break;
  }
  MouseWaitLeftRelease();
  // The field that had the focus keeps it shown no longer.
  hide_text_cursor();
  return static_cast<std::int16_t>(run.c);
}

DialogItem* NextStaticItem() {
  static DialogItem slots[16];
  static int next = 0;
  DialogItem* item = &slots[next];
  next = (next + 1) % 16;
  return item;
}

}  // namespace dialogs
