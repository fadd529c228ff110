/*
 * Keeps a 16-colour picture in memory, one byte a pixel, and draws lines, rectangles, glyphs and
 * saved images into it. One static State holds the pixels along with the colour, write mode,
 * position, fill mask and spare bytes, so a setting lasts until it is changed or reset_graphics
 * runs. Shapes and images reach the pixels through combine, while glyphs overwrite them; each
 * drawing call then raises a generation number that tells a viewer to redraw. The screen::detail
 * functions at the end hand out the raw pixels and reset the state.
 */
#include "platform/screen/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/screen/screen_internal.h"
#include "platform/screen/video.h"

namespace gfx {
namespace {

struct State {
  std::uint8_t pixels[kWidth * kHeight] = {};
  int colour = 15;
  WriteMode mode = WriteMode::Pset;
  int x = 0, y = 0;
  bool masked = false;
  std::uint8_t mask[8] = {};
  std::uint8_t spare[kSpareAreaBytes] = {};
  std::uint64_t generation = 1;
};

State& state() {
  static State s;
  return s;
}

bool on_screen(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }

// The result stays within 0 to 15. Xor with the same colour twice restores the pixel: 12 ^ 10 is
// 6, and 6 ^ 10 is 12 again.
std::uint8_t combine(int old, int colour, WriteMode mode) {
  switch (mode) {
    case WriteMode::Pset: return static_cast<std::uint8_t>(colour & 15);
    case WriteMode::Preset: return static_cast<std::uint8_t>(~colour & 15);
    case WriteMode::And: return static_cast<std::uint8_t>(old & colour & 15);
    case WriteMode::Or: return static_cast<std::uint8_t>((old | colour) & 15);
    case WriteMode::Xor: return static_cast<std::uint8_t>((old ^ colour) & 15);
  }
  return 0;
}

// Clips pixel by pixel and leaves the generation alone, so a caller runs changed() once after the
// whole shape.
void plot(int x, int y) {
  State& s = state();
  if (!on_screen(x, y)) return;
  std::uint8_t& p = s.pixels[y * kWidth + x];
  p = combine(p, s.colour, s.mode);
}

void changed() {
  screen::detail::graphics_changed();
  screen::detail::touch();
}

// Bresenham's line, both ends included, each pixel once.
void draw_line(int x1, int y1, int x2, int y2) {
  // dy is kept negative, so err weighs both axes at once. From (0,0) to (3,1) err starts at 2 and
  // the pixels are (0,0), (1,0), (2,1), (3,1).
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

int row_bytes(int width) { return (width + 7) / 8; }

}  // namespace

VideoConfig get_video_config() {
  const screen::detail::Adapter& a = screen::detail::adapter();
  VideoConfig c;
  c.mode = video::get_mode();
  c.adapter = a.adapter;
  c.monitor = a.monitor;
  // Outside this graphics mode the pixel sizes keep the defaults of VideoConfig.
  if (c.mode == video::kModeEga16) {
    c.x_pixels = kWidth;
    c.y_pixels = kHeight;
    c.colours = 16;
  } else {
    c.colours = c.mode == video::kModeMonoText ? 1 : 16;
  }
  return c;
}

int set_video_mode(int mode) {
  if (mode == kDefaultMode) mode = screen::detail::adapter().start_mode;
  return video::set_mode(mode) ? 1 : 0;
}

void set_color(int colour) { state().colour = colour & 15; }
int get_color() { return state().colour; }
void set_write_mode(WriteMode mode) { state().mode = mode; }
WriteMode get_write_mode() { return state().mode; }

void move_to(int x, int y) {
  state().x = x;
  state().y = y;
}

// The end pixel is plotted again as the start of a line joined to it, which shows under Xor.
void line_to(int x, int y) {
  State& s = state();
  draw_line(s.x, s.y, x, y);
  s.x = x;
  s.y = y;
  changed();
}

void current_position(int* x, int* y) {
  *x = state().x;
  *y = state().y;
}

// The eight bytes are copied; null turns masking off.
void set_fill_mask(const std::uint8_t* mask8) {
  State& s = state();
  s.masked = mask8 != nullptr;
  if (mask8) std::memcpy(s.mask, mask8, 8);
}

bool get_fill_mask(std::uint8_t* mask8) {
  State& s = state();
  if (s.masked) std::memcpy(mask8, s.mask, 8);
  return s.masked;
}

void rectangle(Fill fill, int x1, int y1, int x2, int y2) {
  State& s = state();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (fill == Fill::Interior) {
    int left = std::max(x1, 0), right = std::min(x2, kWidth - 1);
    int top = std::max(y1, 0), bottom = std::min(y2, kHeight - 1);
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        // The pattern is tied to screen coordinates, not to the rectangle's corner, so
        // neighbouring fills join without a seam. Clipping beforehand keeps both remainders from
        // going negative.
        if (!s.masked || (s.mask[y % 8] & (0x80 >> (x % 8)))) plot(x, y);
      }
    }
  } else {
    for (int x = x1; x <= x2; ++x) plot(x, y1);
    // A border pixel plotted twice would cancel itself under Xor, so one-row and one-column
    // rectangles skip the second side, and the vertical sides leave out the corners.
    if (y2 != y1) {
      for (int x = x1; x <= x2; ++x) plot(x, y2);
    }
    for (int y = y1 + 1; y < y2; ++y) {
      plot(x1, y);
      if (x2 != x1) plot(x2, y);
    }
  }
  changed();
}

// Four header bytes, then four bit planes for each row. Corners (0,0) and (9,2) give 10 by 3
// pixels, two bytes a plane row: 4 + 3 * 4 * 2 = 28.
std::int32_t image_size(int x1, int y1, int x2, int y2) {
  std::int32_t w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  return 4 + h * 4 * row_bytes(w);
}

// The buffer must hold image_size bytes for the same corners. Pixels off the screen are saved as
// colour 0.
void get_image(int x1, int y1, int x2, int y2, std::uint8_t* image) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int w = x2 - x1 + 1, h = y2 - y1 + 1, rb = row_bytes(w);
  image[0] = static_cast<std::uint8_t>(w & 0xFF);
  image[1] = static_cast<std::uint8_t>(w >> 8);
  image[2] = static_cast<std::uint8_t>(h & 0xFF);
  image[3] = static_cast<std::uint8_t>(h >> 8);
  std::uint8_t* out = image + 4;
  // The loop below only sets bits, so old buffer contents must go first.
  std::memset(out, 0, static_cast<std::size_t>(h) * 4 * rb);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      int colour = get_pixel(x1 + c, y1 + r);
      // With two bytes a plane row, colour 5 at column 9 of row 0 sets 40h in data bytes 1 and 5,
      // for planes 0 and 2.
      for (int plane = 0; plane < 4; ++plane) {
        if (colour & (1 << plane))
          out[(r * 4 + plane) * rb + c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
      }
    }
  }
}

// Size comes from the image header, and `action` applies in place of the current write mode.
// Clipped pixels are skipped without shifting the rest.
void put_image(int x, int y, const std::uint8_t* image, WriteMode action) {
  State& s = state();
  int w = image[0] | image[1] << 8, h = image[2] | image[3] << 8, rb = row_bytes(w);
  const std::uint8_t* in = image + 4;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      if (!on_screen(x + c, y + r)) continue;
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        if (in[(r * 4 + plane) * rb + c / 8] & (0x80 >> (c % 8))) colour |= 1 << plane;
      }
      std::uint8_t& p = s.pixels[(y + r) * kWidth + x + c];
      p = combine(p, colour, action);
    }
  }
  changed();
}

std::uint8_t* spare_area() { return state().spare; }

void paint_glyph(int px, int py, const std::uint8_t* rows, int colour) {
  if (!rows) return;
  State& s = state();
  // Rounds down to a multiple of 8, below zero too: 13 gives 8 and -3 gives -8.
  int left = px - ((px % 8) + 8) % 8;
  for (int r = 0; r < video::kFontHeight; ++r) {
    int y = py + r;
    if (y < 0 || y >= kHeight) continue;
    for (int b = 0; b < 8; ++b) {
      int x = left + b;
      if ((rows[r] & (0x80 >> b)) && x >= 0 && x < kWidth)
        s.pixels[y * kWidth + x] = static_cast<std::uint8_t>(colour & 15);
    }
  }
  changed();
}

int get_pixel(int x, int y) { return on_screen(x, y) ? state().pixels[y * kWidth + x] : 0; }

void set_pixel(int x, int y, int colour) {
  State& s = state();
  if (!on_screen(x, y)) return;
  std::uint8_t& p = s.pixels[y * kWidth + x];
  p = combine(p, colour, s.mode);
  changed();
}

const std::uint8_t* framebuffer() { return state().pixels; }

std::uint32_t palette_rgb(int colour) {
  static constexpr std::uint32_t kPalette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
  };
  return kPalette[colour & 15];
}

}  // namespace gfx

namespace screen::detail {

// Writing through this pointer does not raise the generation; the writer has to call
// graphics_changed.
std::uint8_t* framebuffer_mut() { return gfx::state().pixels; }

void framebuffer_clear() {
  std::memset(gfx::state().pixels, 0, sizeof gfx::state().pixels);
  graphics_changed();
}

std::uint64_t graphics_generation() { return gfx::state().generation; }
void graphics_changed() { ++gfx::state().generation; }

void reset_graphics() {
  // A new generation, so that what was shown of the old pixels is drawn again.
  const std::uint64_t next = gfx::state().generation + 1;
  // This puts the generation back to 1, hence the value saved above. The state is assigned in
  // place, so pointers to the pixels and spare area stay valid.
  gfx::state() = {};
  gfx::state().generation = next;
}

}  // namespace screen::detail
