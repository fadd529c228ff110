#include <gtest/gtest.h>

#include <string>

#include "platform/screen/video.h"

namespace {

int set_pixels(int code) {
  const std::uint8_t* g = video::rom_font_8x14() + code * video::kFontHeight;
  int n = 0;
  for (int r = 0; r < video::kFontHeight; ++r) n += __builtin_popcount(g[r]);
  return n;
}

TEST(RomFont, FullBlockIsSolid) {
  const std::uint8_t* g = video::rom_font_8x14() + 219 * 14;
  for (int r = 0; r < 14; ++r) EXPECT_EQ(g[r], 0xFF) << r;
}

TEST(RomFont, BlanksAndShapes) {
  EXPECT_EQ(set_pixels(0), 0);
  EXPECT_EQ(set_pixels(' '), 0);
  EXPECT_EQ(set_pixels(255), 0);  // no-break space
  const std::uint8_t* upper_half = video::rom_font_8x14() + 0xDF * 14;
  EXPECT_EQ(upper_half[0], 0xFF);
  EXPECT_EQ(upper_half[13], 0x00);
  const std::uint8_t* bar = video::rom_font_8x14() + 0xB3 * 14;  // single vertical line
  for (int r = 0; r < 14; ++r) EXPECT_NE(bar[r], 0) << r;
}

TEST(RomFont, LettersAndTheSymbolsTheDialogsUse) {
  for (int c = '!'; c <= '~'; ++c) EXPECT_GE(set_pixels(c), 4) << c;
  for (int c : {0x11, 0x1E, 0x1F, 0xB0, 0xC4, 0xCD, 0xD9, 0xDA, 0xDC, 0xDF}) EXPECT_GT(set_pixels(c), 4) << c;
  // 'A' and 'B' differ; glyphs are not all one shape.
  EXPECT_NE(set_pixels('A'), set_pixels('I'));
}

TEST(RomFont, DoubleBoxLinesDifferFromSingleOnes) {
  const std::uint8_t* font = video::rom_font_8x14();
  auto glyph = [&](int code) { return std::string(reinterpret_cast<const char*>(font + code * 14), 14); };
  // Each frame set of the dialogs looks different.
  EXPECT_NE(glyph(0xC9), glyph(0xDA));
  EXPECT_NE(glyph(0xCD), glyph(0xC4));
  EXPECT_NE(glyph(0xBA), glyph(0xB3));
  EXPECT_NE(glyph(0xD5), glyph(0xC9));
  int double_rows = 0;
  for (int r = 0; r < 14; ++r) double_rows += font[0xCD * 14 + r] == 0xFF;
  EXPECT_EQ(double_rows, 2);  // two horizontal lines
  for (int r = 0; r < 14; ++r)
    EXPECT_EQ(__builtin_popcount(font[0xBA * 14 + r]), 4) << r;  // two vertical ones
  // A double line meets a single one: the single vertical of a top-left
  // corner with double top reaches the upper line.
  int first = -1;
  for (int r = 0; r < 14 && first < 0; ++r) {
    if (font[0xD5 * 14 + r]) first = r;
  }
  EXPECT_EQ(font[0xD5 * 14 + first] & 0x0F, 0x0F);  // the line runs right to the edge
}

}  // namespace
