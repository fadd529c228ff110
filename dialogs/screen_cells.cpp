#include "dialogs/screen_cells.h"

#include <string>

#include "dialogs/ega_glyph.h"
#include "dialogs/screen_host.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"

namespace dialogs {

namespace {

bool on_screen(int x, int y) { return x >= 0 && x < kScreenColumns && y >= 0 && y < kScreenRows; }

std::uint16_t* cells() { return video::cell_store(screen_host().screen_seg); }

}  // namespace

// Bit 5 of the cursor's start line hides it; the shape itself is kept.
constexpr int kCursorHidden = 0x20;

void hide_text_cursor() {
  int start = 0, end = 0;
  video::get_cursor_shape(&start, &end);
  if (!(start & kCursorHidden)) video::set_cursor_shape(start | kCursorHidden, end);
}

void show_text_cursor_at(int x, int y) {
  // The graphics screen has no text cursor to show.
  if (ScreenIsGraphics() || !on_screen(x, y)) {
    hide_text_cursor();
    return;
  }
  video::set_cursor(y, x);
  int start = 0, end = 0;
  video::get_cursor_shape(&start, &end);
  if (start & kCursorHidden) video::set_cursor_shape(start & ~kCursorHidden, end);
}

bool text_cursor_within(int x, int y, int width) {
  int start = 0, end = 0, row = 0, column = 0;
  video::get_cursor_shape(&start, &end);
  video::get_cursor(&row, &column);
  return !(start & kCursorHidden) && row == y && column >= x && column < x + width;
}

void ScrPutCell(int x, int y, std::uint16_t cell) {
  if (!on_screen(x, y)) return;
  cells()[y * kScreenColumns + x] = cell;
  // a window drawn during long work reaches the terminal without waiting
  // for the next key check
  screen::cells_written();
  if (ScreenIsGraphics()) {
    // The full block clears the box to the background; the glyph's set
    // bits then take the foreground.
    const int attribute = cell >> 8;
    EgaDrawGlyph(x * 8, y * video::kFontHeight, 219, (attribute >> 4) & 0x0F);
    EgaDrawGlyph(x * 8, y * video::kFontHeight, static_cast<std::uint8_t>(cell & 0xFF), attribute & 0x0F);
  }
}

std::uint16_t ScrGetCell(int x, int y) {
  if (!on_screen(x, y)) return 0;
  return cells()[y * kScreenColumns + x];
}

int ScrPutText(int x, int y, const char* text, int attribute, int width) {
  if (!text) return 0;
  for (int i = 0; i < width && text[i] != '\0'; ++i) {
    if (x + i >= kScreenColumns) break;  // the rest is off the screen
    ScrPutCell(x + i, y, MakeCell(static_cast<unsigned char>(text[i]), attribute));
  }
  return 0;
}

int ScrPutPadded(int x, int y, const char* text, int attribute, int width) {
  if (width <= 0) return 0;
  // Only the cells up to the screen's right edge can show; a wider request
  // is cut there rather than overrunning a fixed line buffer.
  const int visible = kScreenColumns - x;
  if (visible <= 0) return 0;
  const int n = width < visible ? width : visible;
  std::string line(static_cast<std::size_t>(n), ' ');
  for (int i = 0; text && i < n && text[i] != '\0'; ++i) line[static_cast<std::size_t>(i)] = text[i];
  for (int i = 0; i < n; ++i)
    ScrPutCell(x + i, y, MakeCell(static_cast<unsigned char>(line[static_cast<std::size_t>(i)]), attribute));
  return 0;
}

int ScrPutRepeat(int x, int y, std::uint16_t cell, std::uint16_t count) {
  for (int i = 0; i < count && x + i < kScreenColumns; ++i) ScrPutCell(x + i, y, cell);
  return 0;
}

int ScrBlank(int x, int y, int width, int height, int attribute) {
  for (int i = 0; i < height; ++i) ScrPutPadded(x, y + i, "", attribute, width);
  return 0;
}

}  // namespace dialogs
