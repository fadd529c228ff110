/*
 * Paints windows directly into the screen's cells and can put back what they covered. A caller
 * fills a Window through WinColours and set_up_window, then WinOpen draws it and WinClose restores
 * the background. Since set_up_window clears save_flag, a caller that wants the background kept
 * sets the flag and save_buffer afterwards, before WinOpen.
 */
#include "dialogs/window.h"

#include <cstring>

#include "dialogs/frames.h"
#include "dialogs/screen_cells.h"
#include "dialogs/screen_host.h"
#include "dialogs/screen_save.h"

namespace dialogs {

int WinColours(Window* w) {
  const int colour = DetectScreen();
  w->attr_normal = static_cast<std::int16_t>(colour ? kAttrNormalColour : kAttrNormalMono);
  w->attr_second = kAttrSecond;
  w->attr_frame = kAttrFrame;
  return colour;
}

void set_up_window(Window* w, int x, int y, int width, int height, const char* title) {
  w->x = static_cast<std::int16_t>(x);
  w->y = static_cast<std::int16_t>(y);
  w->width = static_cast<std::int16_t>(width);
  w->height = static_cast<std::int16_t>(height);
  w->shadow = 1;
  w->title = title;
  w->frame_type = kFrameBlankUnderlined;
  w->save_flag = 0;
}

void WinOpen(Window* w) {
  // A window has no place for the blinking text cursor.
  hide_text_cursor();
  // Saving must precede the painting below; clearing the flag keeps a second WinOpen from saving
  // the window's own cells as background.
  if (w->save_flag == -1) {
    SaveRect r;
    r.x = w->x;
    r.y = w->y;
    // The shadow adds two columns and one row, so a 20 x 5 window saves 22 x 6 cells.
    r.width = static_cast<std::int16_t>(w->shadow ? w->width + 2 : w->width);
    r.height = static_cast<std::int16_t>(w->shadow ? w->height + 1 : w->height);
    r.buffer = w->save_buffer;
    r.alloc_flag = 0;
    ScrSave(&r);
    w->save_flag = 0;
    w->saved_rows = r.saved_height;
    w->saved_columns = r.saved_width;
  }
  ScrBlank(w->x, w->y, w->width, w->height, w->attr_normal);
  if (w->frame_type != 0) DrawFrame(w->x, w->y, w->width, w->height, w->attr_frame, w->frame_type);
  const char* title = w->title ? w->title : "";
  const int len = static_cast<int>(std::strlen(title));
  // Drawn after the frame, which shares this row. Width 40 and a 21-character title give offset 19
  // / 2 = 9.
  ScrPutText(w->x + (w->width - len) / 2, w->y, title, w->attr_frame, 80);
  if (w->shadow) ScrShadow(w->x, w->y, w->width, w->height);
}

void WinClose(Window* w) {
  SaveRect r;
  r.x = w->x;
  r.y = w->y;
  // Uses the size ScrSave reported, not the window's current one.
  r.width = r.saved_width = w->saved_columns;
  r.height = r.saved_height = w->saved_rows;
  r.buffer = w->save_buffer;
  r.alloc_flag = 0;
  ScrRestore(&r);
}

int WinText(const Window* w, int x, int y, const char* text, int attribute, int width) {
  // Kept as the callers expect: the minimum is taken unsigned, so a
  // negative width means "as wide as the window allows".
  const std::uint16_t inner = static_cast<std::uint16_t>(w->width - 4);
  // For example, -1 becomes 65535, so a 40-wide window limits the text to 36.
  const std::uint16_t asked = static_cast<std::uint16_t>(width);
  const std::uint16_t n = inner < asked ? inner : asked;
  ScrPutText(w->x + x, w->y + y, text, attribute, static_cast<std::int16_t>(n));
  return 0;
}

}  // namespace dialogs
