// Pictures of the screen read back by tests: the pixels of a PNG, and the
// characters of its 8 x 14 cells as the ROM font draws them. Tests that use
// it link platform_screen (the font) and libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/video.h"

namespace testsupport {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row after row

  bool ok() const { return !rgb.empty(); }

  // 0xRRGGBB of a pixel.
  std::uint32_t at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  }

  // The character a cell shows: the first code (ASCII first) whose glyph
  // splits the cell's pixels into two colours, its set pixels one and the
  // others the other; '?' when none does.
  char cell(int column, int row) const {
    const std::uint8_t* font = video::rom_font_8x14();
    const int x0 = column * 8, y0 = row * video::kFontHeight;
    auto fits = [&](int code) {
      const std::uint8_t* glyph = font + code * video::kFontHeight;
      bool have_fg = false, have_bg = false;
      std::uint32_t fg = 0, bg = 0;
      for (int r = 0; r < video::kFontHeight; ++r) {
        for (int b = 0; b < 8; ++b) {
          const bool set = glyph[r] & (0x80 >> b);
          const std::uint32_t p = at(x0 + b, y0 + r);
          bool& have = set ? have_fg : have_bg;
          std::uint32_t& colour = set ? fg : bg;
          if (!have) {
            have = true;
            colour = p;
          } else if (colour != p) {
            return false;
          }
        }
      }
      return !have_fg || !have_bg || fg != bg;
    };
    for (int code = 32; code < 256; ++code) {
      if (fits(code)) return static_cast<char>(code);
    }
    return '?';
  }

  // n cells of a row from a column.
  std::string text(int column, int row, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(cell(column + i, row));
    return s;
  }
};

// The picture in a PNG file; not ok() when it cannot be read.
inline Picture read_picture(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb = std::move(rgb);
  return p;
}

}  // namespace testsupport
