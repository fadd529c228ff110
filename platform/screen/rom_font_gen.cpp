// Build-time tool: reads a PC screen font (PSF 1 or 2, gzip-compressed, with
// a Unicode table) and writes the C++ source of the 8 x 14 ROM font, code
// page 437 in code order. The characters are found through the font's
// Unicode table; character 219 must come out solid, because painting a
// cell clears its box with it.
//
//   rom_font_gen FONT.psf.gz OUTPUT.cpp

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/screen/cp437.h"

namespace {

constexpr int kHeight = 14;

bool read_gz(const char* path, std::vector<std::uint8_t>* out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  std::uint8_t buf[8192];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Decodes one UTF-8 character at d[*i]; advances *i.
char32_t utf8_at(const std::vector<std::uint8_t>& d, std::size_t* i) {
  std::uint8_t b = d[(*i)++];
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t u = more == 3 ? b & 7 : more == 2 ? b & 15 : more == 1 ? b & 31 : b;
  while (more-- > 0 && *i < d.size()) u = u << 6 | (d[(*i)++] & 0x3F);
  return u;
}

struct Font {
  int glyphs = 0, height = 0, bytes_per_glyph = 0;
  std::size_t glyph_offset = 0;
  std::map<char32_t, int> by_unicode;  // first glyph that carries it
};

bool parse(const std::vector<std::uint8_t>& d, Font* f, std::string* err) {
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    int mode = d[2];
    f->height = d[3];
    f->bytes_per_glyph = f->height;
    f->glyphs = (mode & 1) ? 512 : 256;
    f->glyph_offset = 4;
    std::size_t i = 4 + static_cast<std::size_t>(f->glyphs) * f->bytes_per_glyph;
    if (!(mode & 6) || i > d.size()) {
      *err = "PSF1 font without a Unicode table";
      return false;
    }
    for (int g = 0; g < f->glyphs && i + 1 < d.size(); ++g) {
      bool in_sequence = false;
      while (i + 1 < d.size()) {
        char32_t u = d[i] | d[i + 1] << 8;
        i += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE)
          in_sequence = true;
        else if (!in_sequence)
          f->by_unicode.emplace(u, g);
      }
    }
    return true;
  }
  if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    std::uint32_t header = le32(d, 8), flags = le32(d, 12);
    f->glyphs = static_cast<int>(le32(d, 16));
    f->bytes_per_glyph = static_cast<int>(le32(d, 20));
    f->height = static_cast<int>(le32(d, 24));
    if (le32(d, 28) != 8) {
      *err = "font is not 8 pixels wide";
      return false;
    }
    f->glyph_offset = header;
    std::size_t i = header + static_cast<std::size_t>(f->glyphs) * f->bytes_per_glyph;
    if (!(flags & 1) || i > d.size()) {
      *err = "PSF2 font without a Unicode table";
      return false;
    }
    for (int g = 0; g < f->glyphs && i < d.size(); ++g) {
      bool in_sequence = false;
      while (i < d.size()) {
        if (d[i] == 0xFF) {
          ++i;
          break;
        }
        if (d[i] == 0xFE) {
          in_sequence = true;
          ++i;
          continue;
        }
        char32_t u = utf8_at(d, &i);
        if (!in_sequence) f->by_unicode.emplace(u, g);
      }
    }
    return true;
  }
  *err = "not a PSF font";
  return false;
}

// Box-drawing characters B3h-DAh: the lines of each arm (up, down, left,
// right), 0 none, 1 single, 2 double.
struct Arms {
  int code;
  int up, down, left, right;
};
constexpr Arms kBoxArms[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0},
    {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
    {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
    {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1},
    {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2},
    {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// Where the lines of a box character lie, taken from the font's own single
// lines: vertical lines as column ranges, horizontal ones as rows.
struct BoxGeometry {
  int single_left = 3, single_right = 4;  // columns of the single vertical line
  int single_row = 7;                     // row of the single horizontal line
};

// Draws a box character with double lines. Each line of an arm runs from
// the cell's edge towards the middle and stops at the first line across
// its way on its own side (the quadrant between it and the next arm); with
// no arm on that side it runs on through the middle when the opposite arm
// goes on, else to the far line of the crossing arm. Single lines take the
// longer of their two sides, and cross the middle when they go on.
void draw_box(const Arms& a, const BoxGeometry& g, std::uint8_t* rows) {
  // Lines across each axis: index 0 the left (or upper) line, 1 the right
  // (or lower); a single line is both.
  struct Span {
    int lo, hi;
  };
  auto vertical = [&](int weight, int side) -> Span {
    if (weight == 1) return {g.single_left, g.single_right};
    return side == 0 ? Span{g.single_left - 2, g.single_right - 2}
                     : Span{g.single_left + 1, g.single_right + 1};
  };
  auto horizontal = [&](int weight, int side) -> Span {
    if (weight == 1) return {g.single_row, g.single_row};
    return side == 0 ? Span{g.single_row - 2, g.single_row - 2} : Span{g.single_row, g.single_row};
  };
  std::uint8_t out[kHeight] = {};
  auto set = [&](int x, int y) {
    if (x >= 0 && x < 8 && y >= 0 && y < kHeight) out[y] |= static_cast<std::uint8_t>(0x80 >> x);
  };
  const int h_weight = a.left ? a.left : a.right;
  const int v_weight = a.up ? a.up : a.down;
  // Vertical arms: dir 0 up, 1 down.
  for (int dir = 0; dir < 2; ++dir) {
    int weight = dir == 0 ? a.up : a.down;
    int opposite = dir == 0 ? a.down : a.up;
    if (!weight) continue;
    for (int line = 0; line < (weight == 2 ? 2 : 1); ++line) {
      Span cols = vertical(weight, line);
      int reach = dir == 0 ? 0 : kHeight - 1;  // how far towards the middle
      // A single line that goes on through the middle crosses everything.
      if (weight == 1 && opposite) reach = dir == 0 ? kHeight - 1 : 0;
      for (int side = 0; side < 2 && !(weight == 1 && opposite); ++side) {
        if (weight == 2 && side != line) continue;
        int side_arm = side == 0 ? a.left : a.right;
        int r;
        if (side_arm) {
          Span near = horizontal(side_arm, dir == 0 ? 0 : 1);
          r = dir == 0 ? near.hi : near.lo;
        } else if (opposite) {
          r = dir == 0 ? kHeight - 1 : 0;
        } else if (h_weight) {
          Span far = horizontal(h_weight, dir == 0 ? 1 : 0);
          r = dir == 0 ? far.hi : far.lo;
        } else {
          r = g.single_row;
        }
        reach = dir == 0 ? std::max(reach, r) : std::min(reach, r);
      }
      for (int y = dir == 0 ? 0 : reach; y <= (dir == 0 ? reach : kHeight - 1); ++y) {
        for (int x = cols.lo; x <= cols.hi; ++x) set(x, y);
      }
    }
  }
  // Horizontal arms: dir 0 left, 1 right.
  for (int dir = 0; dir < 2; ++dir) {
    int weight = dir == 0 ? a.left : a.right;
    int opposite = dir == 0 ? a.right : a.left;
    if (!weight) continue;
    for (int line = 0; line < (weight == 2 ? 2 : 1); ++line) {
      Span rowspan = horizontal(weight, line);
      int reach = dir == 0 ? 0 : 7;
      if (weight == 1 && opposite) reach = dir == 0 ? 7 : 0;
      for (int side = 0; side < 2 && !(weight == 1 && opposite); ++side) {
        if (weight == 2 && side != line) continue;
        int side_arm = side == 0 ? a.up : a.down;
        int c;
        if (side_arm) {
          Span near = vertical(side_arm, dir == 0 ? 0 : 1);
          c = dir == 0 ? near.hi : near.lo;
        } else if (opposite) {
          c = dir == 0 ? 7 : 0;
        } else if (v_weight) {
          Span far = vertical(v_weight, dir == 0 ? 1 : 0);
          c = dir == 0 ? far.hi : far.lo;
        } else {
          c = g.single_right;
        }
        reach = dir == 0 ? std::max(reach, c) : std::min(reach, c);
      }
      for (int y = rowspan.lo; y <= rowspan.hi; ++y) {
        for (int x = dir == 0 ? 0 : reach; x <= (dir == 0 ? reach : 7); ++x) set(x, y);
      }
    }
  }
  std::memcpy(rows, out, kHeight);
}

// Some console fonts draw the double box lines as single ones (their
// Unicode table sends the double characters to the single glyphs). The PC's
// ROM font has them, and the frames of the dialogs differ by them, so such
// characters are drawn from their lines instead, in the font's own line
// positions.
void restore_double_lines(std::uint8_t (*table)[kHeight]) {
  BoxGeometry g;
  const std::uint8_t* bar = table[0xB3];
  int left = -1, right = -1;
  for (int b = 0; b < 8; ++b) {
    if (bar[0] & (0x80 >> b)) {
      if (left < 0) left = b;
      right = b;
    }
  }
  int row = -1;
  for (int r = 0; r < kHeight; ++r) {
    if (table[0xC4][r] == 0xFF) row = r;
  }
  if (left < 2 || right > 5 || row < 2) return;  // single lines not where they can be doubled
  g.single_left = left;
  g.single_right = right;
  g.single_row = row;
  for (const Arms& a : kBoxArms) {
    bool has_double = a.up == 2 || a.down == 2 || a.left == 2 || a.right == 2;
    if (!has_double) continue;
    bool same_as_single = false;
    for (const Arms& s : kBoxArms) {
      bool single = s.up < 2 && s.down < 2 && s.left < 2 && s.right < 2;
      if (single && std::memcmp(table[a.code], table[s.code], kHeight) == 0) same_as_single = true;
    }
    if (same_as_single) draw_box(a, g, table[a.code]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rom_font_gen FONT.psf.gz OUTPUT.cpp\n");
    return 2;
  }
  std::vector<std::uint8_t> data;
  if (!read_gz(argv[1], &data)) {
    std::fprintf(stderr, "rom_font_gen: cannot read %s\n", argv[1]);
    return 1;
  }
  Font font;
  std::string err;
  if (!parse(data, &font, &err)) {
    std::fprintf(stderr, "rom_font_gen: %s: %s\n", argv[1], err.c_str());
    return 1;
  }
  if (font.height != kHeight) {
    std::fprintf(stderr, "rom_font_gen: %s has %d scan lines, not %d\n", argv[1], font.height, kHeight);
    return 1;
  }
  std::uint8_t table[256][kHeight] = {};
  std::string missing;
  for (int code = 1; code < 256; ++code) {
    char32_t u = cp437::to_unicode(static_cast<std::uint8_t>(code));
    auto it = font.by_unicode.find(u);
    // Shapes that the font carries under a neighbouring character only.
    static constexpr char32_t kAlternates[][2] = {{0x00A0, U' '}, {0x25BA, 0x25B6}, {0x25C4, 0x25C0}};
    for (const auto& alt : kAlternates) {
      if (it == font.by_unicode.end() && u == alt[0]) it = font.by_unicode.find(alt[1]);
    }
    if (it == font.by_unicode.end()) {
      missing += " " + std::to_string(code);
      continue;
    }
    const std::uint8_t* g =
        &data[font.glyph_offset + static_cast<std::size_t>(it->second) * font.bytes_per_glyph];
    for (int r = 0; r < kHeight; ++r) table[code][r] = g[r];
  }
  restore_double_lines(table);
  if (!missing.empty()) {
    std::fprintf(stderr, "rom_font_gen: note: %s has no glyph for the codes%s; they stay blank\n", argv[1],
                 missing.c_str());
  }
  for (int r = 0; r < kHeight; ++r) {
    if (table[219][r] != 0xFF) {
      std::fprintf(stderr, "rom_font_gen: character 219 of %s is not solid\n", argv[1]);
      return 1;
    }
  }
  std::string out =
      "// Generated at build time by rom_font_gen from the console font\n"
      "// " +
      std::string(argv[1]) +
      "; do not edit.\n"
      "#include \"platform/screen/rom_font_data.h\"\n\n"
      "namespace video {\n"
      "const std::uint8_t kRomFont8x14[256 * 14] = {\n";
  char line[160];
  for (int code = 0; code < 256; ++code) {
    std::string row = "   ";
    for (int r = 0; r < kHeight; ++r) {
      std::snprintf(line, sizeof line, " 0x%02X,", table[code][r]);
      row += line;
    }
    std::snprintf(line, sizeof line, "  // %d\n", code);
    out += row + line;
  }
  out += "};\n}  // namespace video\n";
  std::string tmp = std::string(argv[2]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "rom_font_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "rom_font_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
