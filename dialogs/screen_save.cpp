/*
 * Copies a rectangle of screen cells to memory and back, and darkens the cells that form a
 * window's shadow. ScrSave stores the clipped size in the record and ScrRestore relies on it, so a
 * save must come first. The buffer's ownership passes between them in alloc_flag.
 */
#include "dialogs/screen_save.h"

#include <algorithm>

#include "dialogs/screen_cells.h"
#include "platform/dos/dos_heap.h"

namespace dialogs {

int ScrSave(SaveRect* r) {
  int h = r->height;
  if (r->y + h > kScreenRows) h = kScreenRows - r->y;
  int w = r->width;
  if (r->x + w > kScreenColumns) w = kScreenColumns - r->x;
  // A rectangle wholly right of or below the screen saves nothing (the
  // clipped sizes would otherwise go negative).
  h = std::max(h, 0);
  w = std::max(w, 0);
  r->saved_height = static_cast<std::int16_t>(h);
  r->saved_width = static_cast<std::int16_t>(w);
  if (r->alloc_flag == -1) {
    // The 8 spare cells keep the request above zero for an empty rectangle; 10 x 4 cells ask for
    // (40 + 8) * 2 = 96 bytes.
    r->buffer = static_cast<std::uint16_t*>(
        dos::heap_alloc(dos::HeapSource::Far, (static_cast<std::size_t>(w) * h + 8) * 2));
    // Cleared even on failure, so a second ScrSave does not try to allocate again.
    r->alloc_flag = 0;
    if (!r->buffer) {
      r->saved_height = r->saved_width = 0;
      return 0;
    }
  }
  if (!r->buffer) {
    r->saved_height = r->saved_width = 0;
    return 0;
  }
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) r->buffer[i * w + j] = ScrGetCell(r->x + j, r->y + i);
  return h;
}

int ScrRestore(SaveRect* r) {
  const int rows = std::max(0, std::min<int>(r->saved_height, kScreenRows - r->y));
  const int columns = std::max(0, std::min<int>(r->saved_width, kScreenColumns - r->x));
  if (!r->buffer) return 0;
  // The row stride is saved_width, not the clipped column count, so the rows stay aligned.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) ScrPutCell(r->x + j, r->y + i, r->buffer[i * r->saved_width + j]);
  if (r->alloc_flag == 1) {
    dos::heap_free(r->buffer);
    r->buffer = nullptr;
  }
  return rows;
}

namespace {
void shade(int x, int y) {
  if (x < 0 || x >= kScreenColumns || y < 0 || y >= kScreenRows) return;
  ScrPutCell(x, y, static_cast<std::uint16_t>((ScrGetCell(x, y) & 0x00FF) | 0x0800));
}
}  // namespace

int ScrShadow(int x, int y, int width, int height) {
  // A 20 x 5 window at (10, 4) shades columns 30 and 31 on rows 5 to 8, then columns 12 to 31 on
  // row 9.
  for (int c = x + width; c <= x + width + 1; ++c) {
    if (c >= kScreenColumns) continue;
    for (int row = y + 1; row <= y + height - 1; ++row) shade(c, row);
  }
  if (y + height < kScreenRows) {
    for (int c = x + 2; c <= x + width - 1; ++c) shade(c, y + height);
    for (int c = x + width; c <= x + width + 1; ++c)
      if (c < kScreenColumns) shade(c, y + height);
  }
  return 0;
}

}  // namespace dialogs
