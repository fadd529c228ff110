#include "dialogs/button.h"

#include <cstring>

#include "dialogs/heap_records.h"
#include "dialogs/keys.h"
#include "dialogs/mouse.h"
#include "dialogs/screen_cells.h"
#include "dialogs/screen_host.h"
#include "platform/dos/ascii.h"
#include "platform/screen/graphics.h"

namespace dialogs {

namespace {

bool bevelled(const ButtonData* b) { return screen_host().graphics_mode && (b->flags & kButtonBevel); }

void draw(const ButtonData* b) {
  ScrPutText(b->column, b->row, b->label, b->attr_normal, 80);
  if (bevelled(b)) ButtonBevel(b->column, b->row, b->width, 1);
}

// In graphics mode a button without the bevel flag gives no sign of the click; the handler ends
// the dialog all the same.
void click(const ButtonData* b) {
  if (screen_host().graphics_mode) {
    if (b->flags & kButtonBevel) ButtonPressAnim(b->column, b->row, b->width, 1);
    return;
  }
  ScrPutText(b->column, b->row, b->label, b->attr_pressed, 80);
  MouseWaitLeftRelease();
  ScrPutText(b->column, b->row, b->label, b->attr_normal, 80);
}

struct PixelBox {
  int left, top, right, bottom;
};

// Right and bottom are the last pixels inside the area, hence the - 1: column 10, row 5, 4 cells
// wide and 1 high gives 80, 70 to 111, 83.
PixelBox box(int column, int row, int width, int height) {
  PixelBox p;
  p.left = column * 8;
  p.top = row * 14;
  p.right = p.left + width * 8 - 1;
  p.bottom = p.top + height * 14 - 1;
  return p;
}

// Two strokes of the border: from (left, bottom) up to (left, top) and on to
// (right, top) in the first colour, then down to (right, bottom) and back to
// (left, bottom) in the second.
void border(const PixelBox& p, int first, int second) {
  gfx::set_color(first);
  gfx::move_to(p.left, p.bottom);
  gfx::line_to(p.left, p.top);
  gfx::line_to(p.right, p.top);
  gfx::set_color(second);
  gfx::line_to(p.right, p.bottom);
  gfx::line_to(p.left, p.bottom);
}

// The record is reset first, so a caller that wants other attributes or flags sets them after the
// constructor. Only the label's pointer is kept: the text must live as long as the button, and
// width stays at the length measured here.
void fill(const Window* w, DialogItem* item, ButtonData* b, int x, int y, const char* label, int hot_key) {
  *b = ButtonData{};
  b->row = static_cast<std::int16_t>(w->y + y);
  b->column = static_cast<std::int16_t>(w->x + x);
  b->label = label ? label : "";
  b->width = static_cast<std::int16_t>(std::strlen(b->label));
  b->hot_key = static_cast<std::int16_t>(hot_key);
  item->type = kItemButton;
  item->data = b;
  item->handler = ButtonHandler;
}

}  // namespace

int ButtonBevel(int column, int row, int width, int height) {
  if (!screen_host().graphics_mode) return -1;
  const PixelBox p = box(column, row, width, height);
  gfx::set_color(11);
  gfx::rectangle(gfx::Fill::Border, p.left, p.top, p.right, p.bottom);
  gfx::set_color(8);
  gfx::move_to(p.right, p.top);
  gfx::line_to(p.right, p.bottom);
  gfx::line_to(p.left, p.bottom);
  gfx::set_color(7);
  gfx::rectangle(gfx::Fill::Border, p.left - 1, p.top - 1, p.right + 1, p.bottom + 1);
  return 0;
}

int ButtonPressAnim(int column, int row, int width, int height) {
  if (!screen_host().graphics_mode) return -1;
  // The size test is done in 32 bits: a 16-bit product can wrap round to a
  // small value and let an image far larger than the area through.
  const std::int32_t w = static_cast<std::int32_t>(width) * 8;
  const std::int32_t h = static_cast<std::int32_t>(height) * 14;
  if (w <= 0 || h <= 0 || (w * h) / 2 + 16 >= 4000) return -1;
  const PixelBox p = box(column, row, width, height);
  if (gfx::image_size(p.left + 1, p.top + 1, p.right - 1, p.bottom - 1) > gfx::kSpareAreaBytes) return -1;
  std::uint8_t* image = gfx::spare_area();
  gfx::get_image(p.left + 1, p.top + 1, p.right - 1, p.bottom - 1, image);
  gfx::put_image(p.left + 2, p.top + 2, image, gfx::WriteMode::Pset);
  border(p, 8, 3);  // sunken
  MouseShow();
  // A press by the mouse is held until its release; a key's press lasts two
  // ticks and leaves a click that follows it to the next wait for input.
  if (MouseLeftHeld())
    MouseWaitLeftRelease();
  else
    WaitTicks(2);
  MouseHide();
  gfx::put_image(p.left + 1, p.top + 1, image, gfx::WriteMode::Pset);
  border(p, 11, 8);  // raised
  return 0;
}

DialogItem* InitButton(const Window* w, DialogItem* item, ButtonData* data, int x, int y, const char* label,
                       int hot_key) {
  fill(w, item, data, x, y, label, hot_key);
  return item;
}

DialogItem* NewButton(const Window* w, int x, int y, const char* label, int hot_key) {
  DialogItem* item = nullptr;
  ButtonData* data = nullptr;
  if (!NewItemRecords(&item, &data)) return nullptr;
  return InitButton(w, item, data, x, y, label, hot_key);
}

DialogItem* NewButtonStatic(const Window* w, int x, int y, const char* label, int hot_key) {
  static ButtonData ring[11];
  static int next = 0;
  ButtonData* data = &ring[next];
  // The twelfth call overwrites the first record, so at most 11 static buttons can be in use at
  // once, although there are 16 item slots.
  next = (next + 1) % 11;
  return InitButton(w, NextStaticItem(), data, x, y, label, hot_key);
}

std::int16_t ButtonHandler(void* data, std::int16_t message, std::int16_t a, std::int16_t b) {
  ButtonData* btn = static_cast<ButtonData*>(data);
  switch (message) {
    case kMsgLoseFocus:
    case kMsgTakeFocus:
    case kMsgDraw:
      draw(btn);  // every state looks alike: the focus is not shown
      return 0;
    case kMsgKey:
      // Letter case is ignored. Enter on the focused button ends the run before it gets here;
      // otherwise Enter matches only a button that has it as hot key, which is how a list's
      // kClickConfirm finds its button.
      if (dos::ascii_upper(a) != dos::ascii_upper(btn->hot_key)) return 0;
      if (bevelled(btn)) ButtonPressAnim(btn->column, btn->row, btn->width, 1);
      return -1;
    case kMsgClick:
      if (b == btn->row && a >= btn->column && a <= btn->column + btn->width - 1) {
        click(btn);
        return -1;
      }
      return 0;
    default: return 0;
  }
}

}  // namespace dialogs
