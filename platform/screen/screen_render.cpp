// What the screen shows: the cells of the text screen, or the graphics
// framebuffer read back as characters (for a terminal, which has no
// pixels), and both as pixels (for pictures).

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/screen/cp437.h"
#include "platform/screen/graphics.h"
#include "platform/screen/screen_internal.h"
#include "platform/screen/video.h"

namespace screen::detail {
namespace {

constexpr int kH = video::kFontHeight;

using Pattern = std::array<std::uint8_t, kH>;

struct PatternHash {
  std::size_t operator()(const Pattern& p) const {
    std::size_t h = 1469598103934665603ull;
    for (std::uint8_t b : p) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};

// Codes in the order in which they claim a shape that several share.
const std::vector<int>& preference_order() {
  static const std::vector<int> order = [] {
    // Shapes that several codes share read back as the plainest: the
    // console font draws the triangles as arrows, for one.
    std::vector<int> o;
    for (int c = 32; c < 127; ++c) o.push_back(c);
    for (int c : {0xB3, 0xB4, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xD9, 0xDA}) o.push_back(c);
    for (int c = 128; c < 256; ++c) o.push_back(c);
    for (int c = 24; c < 28; ++c) o.push_back(c);
    for (int c = 1; c < 32; ++c) o.push_back(c);
    o.push_back(127);
    return o;
  }();
  return order;
}

// Each glyph shape to the code that shows it; where codes share a shape
// the plainest wins (ASCII first).
const std::unordered_map<Pattern, std::uint8_t, PatternHash>& glyph_codes() {
  static const auto map = [] {
    std::unordered_map<Pattern, std::uint8_t, PatternHash> m;
    auto add = [&](int code) {
      Pattern p;
      std::memcpy(p.data(), video::rom_font_8x14() + code * kH, kH);
      m.emplace(p, static_cast<std::uint8_t>(code));
    };
    for (int code : preference_order()) add(code);
    return m;
  }();
  return map;
}

// The same, over the inside of the box only (rows 1-12, columns 1-6): lines
// drawn along a cell's edges, such as a button's bevel, cover its outer ring.
Pattern inner(Pattern p) {
  p[0] = p[kH - 1] = 0;
  for (int r = 1; r < kH - 1; ++r) p[r] &= 0x7E;
  return p;
}

const std::unordered_map<Pattern, std::uint8_t, PatternHash>& inner_glyph_codes() {
  static const auto map = [] {
    std::unordered_map<Pattern, std::uint8_t, PatternHash> m;
    for (int code : preference_order()) {
      Pattern p;
      std::memcpy(p.data(), video::rom_font_8x14() + code * kH, kH);
      m.emplace(inner(p), static_cast<std::uint8_t>(code));
    }
    return m;
  }();
  return map;
}

// One 8 x 14 box of the framebuffer as a character: the most common colour
// is the background; the first other colour whose pixels form a glyph of
// the font gives the character. Boxes that hold no glyph (lines, bevels,
// patterns) show as shades of their two main colours.
ShownCell recognise(const std::uint8_t* fb, int column, int row) {
  int count[16] = {};
  const int x0 = column * 8, y0 = row * kH;
  for (int r = 0; r < kH; ++r) {
    for (int b = 0; b < 8; ++b) ++count[fb[(y0 + r) * gfx::kWidth + x0 + b]];
  }
  int order[16];
  for (int i = 0; i < 16; ++i) order[i] = i;
  std::stable_sort(order, order + 16, [&](int a, int b) { return count[a] > count[b]; });
  int bg = order[0];
  ShownCell cell;
  cell.attr = static_cast<std::uint8_t>(bg << 4 | bg);
  cell.ch = ' ';
  auto pattern_of = [&](int fg) {
    Pattern p{};
    for (int r = 0; r < kH; ++r) {
      for (int b = 0; b < 8; ++b) {
        if (fb[(y0 + r) * gfx::kWidth + x0 + b] == fg) p[r] |= static_cast<std::uint8_t>(0x80 >> b);
      }
    }
    return p;
  };
  for (int pass = 0; pass < 2; ++pass) {
    const auto& codes = pass == 0 ? glyph_codes() : inner_glyph_codes();
    for (int k = 1; k < 16 && count[order[k]] > 0; ++k) {
      int fg = order[k];
      Pattern p = pattern_of(fg);
      if (pass == 1) p = inner(p);
      auto it = codes.find(p);
      if (it != codes.end() && (pass == 0 || it->second != ' ')) {
        cell.ch = it->second;
        cell.attr = static_cast<std::uint8_t>(bg << 4 | fg);
        return cell;
      }
    }
  }
  int fg = order[1];
  int others = kH * 8 - count[bg];
  cell.attr = static_cast<std::uint8_t>(bg << 4 | fg);
  if (others * 8 < kH * 8)
    cell.ch = ' ';
  else if (others * 8 < 3 * kH * 8)
    cell.ch = 176;
  else if (others * 8 < 5 * kH * 8)
    cell.ch = 177;
  else
    cell.ch = 178;
  return cell;
}

// A cell of the graphics-mode cell store, when the box shows it: its glyph
// in its colours over the inside of the box (rows 1-12, columns 1-6), as
// lines drawn along the edges (a button's bevel) leave the text as it was.
// A blank whose box has a line along one edge only shows that line; lines
// along both the top and the bottom are the inside of a bevel, whose
// blanks stay blanks.
bool stored_cell_shown(const std::uint8_t* fb, int column, int row, std::uint16_t stored, ShownCell* out) {
  const auto ch = static_cast<std::uint8_t>(stored & 0xFF);
  const auto attr = static_cast<std::uint8_t>(stored >> 8);
  const int fg = attr & 15, bg = attr >> 4;
  const std::uint8_t* glyph = video::rom_font_8x14() + ch * kH;
  const int x0 = column * 8, y0 = row * kH;
  auto pixel = [&](int r, int b) { return fb[(y0 + r) * gfx::kWidth + x0 + b]; };
  for (int r = 1; r < kH - 1; ++r) {
    for (int b = 1; b < 7; ++b) {
      if (pixel(r, b) != ((glyph[r] & (0x80 >> b)) ? fg : bg)) return false;
    }
  }
  *out = ShownCell{ch, attr, 0};
  if (std::any_of(glyph, glyph + kH, [](std::uint8_t bits) { return bits != 0; })) return true;
  // One colour other than the background along a whole edge.
  auto line = [&](int r0, int b0, int dr, int db, int n, int* colour) {
    *colour = pixel(r0, b0);
    for (int i = 0; i < n; ++i) {
      if (pixel(r0 + i * dr, b0 + i * db) != *colour) return false;
    }
    return *colour != bg;
  };
  int top = 0, bottom = 0, left = 0, right = 0;
  const bool t = line(0, 0, 0, 1, 8, &top), u = line(kH - 1, 0, 0, 1, 8, &bottom);
  const bool l = line(0, 0, 1, 0, kH, &left), rt = line(0, 7, 1, 0, kH, &right);
  if (t + u + l + rt != 1) return true;
  const int colour = t ? top : u ? bottom : l ? left : right;
  out->attr = static_cast<std::uint8_t>(bg << 4 | colour);
  out->marks = t ? kMarkEdgeTop : u ? kMarkEdgeBottom : l ? kMarkEdgeLeft : kMarkEdgeRight;
  return true;
}

bool text_mode(int mode) {
  return mode == video::kModeBwText80 || mode == video::kModeColourText80 || mode == video::kModeMonoText;
}

}  // namespace

char32_t shown_char(const ShownCell& cell) {
  if (cell.marks & kMarkEdgeTop) return U'\u2594';     // upper one eighth block
  if (cell.marks & kMarkEdgeBottom) return U'\u2581';  // lower one eighth block
  if (cell.marks & kMarkEdgeLeft) return U'\u258F';    // left one eighth block
  if (cell.marks & kMarkEdgeRight) return U'\u2595';   // right one eighth block
  return cell.ch == 0 ? U' ' : cp437::to_unicode(cell.ch);
}

ShownCell mono_cell(std::uint8_t ch, std::uint8_t attr) {
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  ShownCell cell;
  cell.ch = ch;
  cell.marks = (attr & 0x80) ? kMarkBlink : 0;
  if (fg == 0 && bg == 0) {
    cell.ch = ' ';
    cell.attr = 0x00;
    cell.marks = 0;
  } else if (fg == 0 && bg == 7) {
    cell.attr = 0x70;
  } else {
    cell.attr = (attr & 8) ? 0x0F : 0x07;
    if (fg == 1 && bg == 0) cell.marks |= kMarkUnderline;
  }
  return cell;
}

void shown_cells(ShownCell* cells) {
  int mode = video::get_mode();
  if (text_mode(mode)) {
    bool mono = mode == video::kModeMonoText;
    const std::uint16_t* store = video::cell_store(mono ? video::kSegMono : video::kSegColour);
    for (int i = 0; i < video::kCells; ++i) {
      const auto ch = static_cast<std::uint8_t>(store[i] & 0xFF);
      const auto a = static_cast<std::uint8_t>(store[i] >> 8);
      cells[i] = mono ? mono_cell(ch, a) : ShownCell{ch, a, 0};
    }
    return;
  }
  if (mode == video::kModeEga16) {
    static std::uint64_t cached_generation = 0;
    static std::uint16_t cached_store[video::kCells];
    static ShownCell cached[video::kCells];
    const std::uint16_t* store = video::cell_store(video::kSegGraphicsCells);
    if (cached_generation != graphics_generation() ||
        std::memcmp(cached_store, store, sizeof cached_store) != 0) {
      const std::uint8_t* fb = gfx::framebuffer();
      for (int r = 0; r < video::kRows; ++r) {
        for (int c = 0; c < video::kColumns; ++c) {
          const int i = r * video::kColumns + c;
          if (!stored_cell_shown(fb, c, r, store[i], &cached[i])) cached[i] = recognise(fb, c, r);
        }
      }
      cached_generation = graphics_generation();
      std::memcpy(cached_store, store, sizeof cached_store);
    }
    std::copy(cached, cached + video::kCells, cells);
    return;
  }
  for (int i = 0; i < video::kCells; ++i) cells[i] = ShownCell{' ', 0, 0};
}

bool shown_cursor(int* row, int* column) {
  if (!text_mode(video::get_mode())) return false;
  int start = 0, end = 0;
  video::get_cursor_shape(&start, &end);
  if (start & 0x20) return false;
  video::get_cursor(row, column);
  return true;
}

void shown_pixels(std::uint32_t* rgb) {
  int mode = video::get_mode();
  if (mode == video::kModeEga16) {
    const std::uint8_t* fb = gfx::framebuffer();
    for (int i = 0; i < gfx::kWidth * gfx::kHeight; ++i) rgb[i] = gfx::palette_rgb(fb[i]);
    return;
  }
  ShownCell cells[video::kCells];
  shown_cells(cells);
  const std::uint8_t* font = video::rom_font_8x14();
  for (int r = 0; r < video::kRows; ++r) {
    for (int c = 0; c < video::kColumns; ++c) {
      const ShownCell& cell = cells[r * video::kColumns + c];
      std::uint32_t fg = gfx::palette_rgb(cell.attr & 15), bg = gfx::palette_rgb(cell.attr >> 4);
      for (int y = 0; y < kH; ++y) {
        std::uint8_t bits = font[cell.ch * kH + y];
        if (y == kUnderlineRow && (cell.marks & kMarkUnderline)) bits = 0xFF;
        for (int b = 0; b < 8; ++b)
          rgb[(r * kH + y) * gfx::kWidth + c * 8 + b] = (bits & (0x80 >> b)) ? fg : bg;
      }
    }
  }
}

}  // namespace screen::detail
