/*
 * Keeps the state of an emulated PC video BIOS in memory: the mode, the cursor and three arrays of
 * 80 x 25 cells. All calls share one State, which state() fills in on first use from the adapter's
 * start mode. In a text mode characters go into the cell array of that mode; in mode 16 they are
 * painted as ROM font glyphs into the framebuffer. Calls that change the mode, the cursor or the
 * screen end with touch().
 */
#include "platform/screen/video.h"

#include <algorithm>
#include <cstring>

#include "platform/screen/graphics.h"
#include "platform/screen/rom_font_data.h"
#include "platform/screen/screen_internal.h"

namespace video {
namespace {

struct State {
  bool ready = false;
  int mode = kModeColourText80;
  int row = 0, column = 0;
  int shape_start = 6, shape_end = 7;
  std::uint16_t mono[kCells];
  std::uint16_t colour[kCells];
  std::uint16_t graphics_cells[kCells];
};

// Clearing `ready` is enough to make the next call load the start mode and blank all three arrays
// again. The object is static, so pointers into its arrays stay valid across that.
State& state() {
  static State s;
  if (!s.ready) {
    s.ready = true;
    s.mode = screen::detail::adapter().start_mode;
    if (s.mode == kModeMonoText) {
      s.shape_start = 11;
      s.shape_end = 12;
    }
    std::fill(std::begin(s.mono), std::end(s.mono), 0x0720);
    std::fill(std::begin(s.colour), std::end(s.colour), 0x0720);
    std::fill(std::begin(s.graphics_cells), std::end(s.graphics_cells), 0);
  }
  return s;
}

bool is_text(int mode) { return mode == kModeBwText80 || mode == kModeColourText80 || mode == kModeMonoText; }

std::uint16_t* text_store() {
  State& s = state();
  return s.mode == kModeMonoText ? s.mono : s.colour;
}

// Paints one character at the cursor of the graphics screen as the BIOS does:
// on colour 0, or XORed onto what is there.
void paint_at(int row, int column, std::uint8_t ch, int colour, bool xor_onto) {
  const std::uint8_t* glyph = rom_font_8x14() + ch * kFontHeight;
  int px = column * 8, py = row * kFontHeight;
  if (!xor_onto) {
    // The solid character 219 in colour 0 clears the 8 x 14 box first, so the glyph stands on
    // colour 0.
    gfx::paint_glyph(px, py, rom_font_8x14() + 219 * kFontHeight, 0);
    gfx::paint_glyph(px, py, glyph, colour);
    return;
  }
  std::uint8_t* fb = screen::detail::framebuffer_mut();
  for (int r = 0; r < kFontHeight; ++r) {
    int y = py + r;
    if (y < 0 || y >= gfx::kHeight) continue;
    for (int b = 0; b < 8; ++b) {
      int x = px + b;
      // Bit 7 is the leftmost pixel. Painting the same glyph twice in the same colour brings back
      // what was there.
      if ((glyph[r] & (0x80 >> b)) && x >= 0 && x < gfx::kWidth) fb[y * gfx::kWidth + x] ^= colour;
    }
  }
  screen::detail::graphics_changed();
}

// A negative attr means none was given: text cells keep their own, graphics uses colour 15. The
// cursor itself does not move.
void write_cells(std::uint8_t ch, int attr, int count) {
  State& s = state();
  if (count <= 0) return;
  if (is_text(s.mode)) {
    std::uint16_t* store = text_store();
    // The index runs on across row ends: from row 24, column 78, a count of 5 writes cells 1998
    // and 1999 and stops.
    for (int i = s.row * kColumns + s.column; i < kCells && count > 0; ++i, --count) {
      int a = attr < 0 ? store[i] >> 8 : attr;
      store[i] = static_cast<std::uint16_t>(a << 8 | ch);
    }
    return;
  }
  if (s.mode != kModeEga16) return;
  int row = s.row, column = s.column;
  for (; count > 0 && row < kRows; --count) {
    int a = attr < 0 ? 15 : attr;
    // Attribute 8Ch, for example, XORs in colour 12.
    paint_at(row, column, ch, a & 15, attr >= 0 && (a & 0x80));
    if (++column == kColumns) {
      column = 0;
      ++row;
    }
  }
}

}  // namespace

std::uint16_t* cell_store(std::uint16_t segment) {
  State& s = state();
  if (segment < kSegMono) return s.graphics_cells;
  if (segment < kSegColour) return s.mono;
  return s.colour;
}

int get_mode() { return state().mode; }

bool set_mode(int mode) {
  const screen::detail::Adapter& a = screen::detail::adapter();
  bool mono_adapter = a.adapter == gfx::kAdapterMda || a.adapter == gfx::kAdapterHercules;
  bool offered = mono_adapter ? mode == kModeMonoText
                              : (mode == kModeBwText80 || mode == kModeColourText80 ||
                                 mode == kModeMonoText || mode == kModeEga16);
  if (!offered) return false;
  State& s = state();
  s.mode = mode;
  s.row = s.column = 0;
  s.shape_start = mode == kModeMonoText ? 11 : 6;
  s.shape_end = mode == kModeMonoText ? 12 : 7;
  // text_store() goes by s.mode, so the new mode must be set before this. The other text store
  // keeps its cells.
  if (is_text(mode)) std::fill(text_store(), text_store() + kCells, 0x0720);
  if (mode == kModeEga16) screen::detail::framebuffer_clear();
  screen::detail::graphics_changed();
  screen::detail::touch();
  return true;
}

void set_cursor(int row, int column) {
  State& s = state();
  // The clamping keeps row * 80 + column at 1999 or less, which read_char_attr relies on to index
  // without a check.
  s.row = std::clamp(row, 0, kRows - 1);
  s.column = std::clamp(column, 0, kColumns - 1);
  screen::detail::touch();
}

void get_cursor(int* row, int* column) {
  *row = state().row;
  *column = state().column;
}

void set_cursor_shape(int start_line, int end_line) {
  // The mask 3Fh lets bit 5, which hides the cursor, through.
  state().shape_start = start_line & 0x3F;
  state().shape_end = end_line & 0x1F;
  screen::detail::touch();
}

void get_cursor_shape(int* start_line, int* end_line) {
  *start_line = state().shape_start;
  *end_line = state().shape_end;
}

std::uint16_t read_char_attr() {
  State& s = state();
  if (!is_text(s.mode)) return 0;
  return text_store()[s.row * kColumns + s.column];
}

void write_char_attr(std::uint8_t ch, std::uint8_t attr, int count) {
  write_cells(ch, attr, count);
  screen::detail::touch();
}

void write_char(std::uint8_t ch, int count) {
  write_cells(ch, -1, count);
  screen::detail::touch();
}

const std::uint8_t* rom_font_8x14() { return kRomFont8x14; }

}  // namespace video

namespace screen::detail {

void reset_video() { video::state().ready = false; }

}  // namespace screen::detail
