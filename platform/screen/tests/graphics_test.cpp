/*
 * Checks the drawing calls in the 640 x 350 mode with 16 colours by reading pixels back from the
 * framebuffer. Colour, write mode, fill mask and current position are state of the graphics
 * module, not of the fixture, so each test starts from the values set in SetUp. Most results are
 * pixel counts worked out by hand, which catch stray pixels as well as absent ones.
 */
#include "platform/screen/graphics.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"

namespace {

// Puts the graphics module into a known state before each test and leaves the default mode behind.
class EgaGraphics : public testing::Test {
 protected:
  void SetUp() override {
    screen::start_headless();
    // A failed ASSERT here makes the test framework skip the test body, so nothing draws without a
    // graphics mode.
    ASSERT_NE(gfx::set_video_mode(video::kModeEga16), 0);
    gfx::set_write_mode(gfx::WriteMode::Pset);
    gfx::set_fill_mask(nullptr);
    gfx::set_color(15);
  }
  void TearDown() override { gfx::set_video_mode(gfx::kDefaultMode); }
  // Counts the pixels of one colour in a rectangle whose corners are both included.
  static int count(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += gfx::get_pixel(x, y) == colour;
    }
    return n;
  }
};

TEST_F(EgaGraphics, ModeAndConfiguration) {
  gfx::VideoConfig c = gfx::get_video_config();
  EXPECT_EQ(c.mode, 16);
  EXPECT_EQ(c.x_pixels, 640);
  EXPECT_EQ(c.y_pixels, 350);
  EXPECT_EQ(c.adapter, gfx::kAdapterVga);
  EXPECT_EQ(c.monitor, gfx::kMonitorAnalogColour);
  // A refused mode returns 0 and leaves the current one in force, as the next check shows.
  EXPECT_EQ(gfx::set_video_mode(4), 0);  // 320 x 200 is not offered
  EXPECT_EQ(video::get_mode(), 16);
  EXPECT_EQ(gfx::set_video_mode(gfx::kDefaultMode), 1);
  EXPECT_EQ(video::get_mode(), 3);
}

TEST_F(EgaGraphics, LinesIncludeBothEndsAndMoveThePosition) {
  gfx::set_color(8);
  gfx::move_to(10, 20);
  gfx::line_to(10, 30);
  gfx::line_to(2, 30);
  // Rows 20-30 make 11 pixels; columns 10 down to 2 make 9, but the corner at (10, 30) is already
  // counted, so 8 are new.
  EXPECT_EQ(count(8, 0, 0, 639, 349), 11 + 8);
  EXPECT_EQ(gfx::get_pixel(10, 20), 8);
  EXPECT_EQ(gfx::get_pixel(2, 30), 8);
  int x = 0, y = 0;
  gfx::current_position(&x, &y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 30);
  gfx::move_to(0, 0);
  gfx::line_to(4, 2);  // a slanted line: one pixel a column
  EXPECT_EQ(count(8, 0, 0, 4, 2), 5);
}

TEST_F(EgaGraphics, RectangleBorderAndInterior) {
  gfx::set_color(11);
  gfx::rectangle(gfx::Fill::Border, 108, 42, 100, 55);  // corners in either order
  // The box is 9 wide (100-108) and 14 high (42-55). The top and bottom take 9 each, and the sides
  // add 12 each without the corners.
  EXPECT_EQ(count(11, 0, 0, 639, 349), 2 * 9 + 2 * 12);
  EXPECT_EQ(gfx::get_pixel(104, 48), 0);
  gfx::set_color(3);
  gfx::rectangle(gfx::Fill::Interior, 0, 0, 7, 13);
  EXPECT_EQ(count(3, 0, 0, 7, 13), 112);
}

TEST_F(EgaGraphics, DitheredShadowWithFillMaskAndAnd) {
  gfx::set_color(15);
  gfx::rectangle(gfx::Fill::Interior, 0, 0, 15, 15);
  const std::uint8_t mask[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  gfx::set_fill_mask(mask);
  gfx::set_write_mode(gfx::WriteMode::And);
  gfx::set_color(0);
  // Only pixels whose mask bit is set are written, and And with colour 0 clears them. Half the
  // bits are set, so 128 of the 256 pixels turn black and the others stay 15.
  gfx::rectangle(gfx::Fill::Interior, 0, 0, 15, 15);
  EXPECT_EQ(gfx::get_pixel(0, 0), 0);  // bit 7 of AAh
  EXPECT_EQ(gfx::get_pixel(1, 0), 15);
  EXPECT_EQ(gfx::get_pixel(0, 1), 15);  // 55h
  EXPECT_EQ(gfx::get_pixel(1, 1), 0);
  EXPECT_EQ(count(0, 0, 0, 15, 15), 128);
  std::uint8_t back[8];
  EXPECT_TRUE(gfx::get_fill_mask(back));
  EXPECT_EQ(back[1], 0x55);
  gfx::set_fill_mask(nullptr);
  // Without a mask there is nothing to copy, and false tells the caller so.
  EXPECT_FALSE(gfx::get_fill_mask(back));
}

TEST_F(EgaGraphics, WriteModes) {
  struct Case {
    gfx::WriteMode mode;
    int old, colour, result;
  } cases[] = {
      {gfx::WriteMode::Pset, 5, 3, 3}, {gfx::WriteMode::Preset, 5, 3, 12}, {gfx::WriteMode::And, 5, 3, 1},
      {gfx::WriteMode::Or, 5, 3, 7},   {gfx::WriteMode::Xor, 5, 3, 6},
  };
  // The old colour is planted with Pset because set_pixel obeys the current write mode too. Preset
  // writes the complement within four bits: 3 gives 12. The other modes combine old and new, as in
  // 5 Xor 3 = 6.
  for (const Case& c : cases) {
    gfx::set_write_mode(gfx::WriteMode::Pset);
    gfx::set_pixel(1, 1, c.old);
    gfx::set_write_mode(c.mode);
    gfx::set_pixel(1, 1, c.colour);
    EXPECT_EQ(gfx::get_pixel(1, 1), c.result) << static_cast<int>(c.mode);
  }
}

TEST_F(EgaGraphics, ImagesSaveAndPutBack) {
  // The button press animation's area: an image of a 71-cell label fits
  // 4,000 bytes, a 72-cell one does not.
  EXPECT_LT(gfx::image_size(0, 0, 71 * 8 - 1, 13), 4000 + 16);
  // Four header bytes, then for each row four planes of one bit a pixel, rounded up to whole
  // bytes: 8 pixels need 1 byte a plane, so 14 rows take 60 bytes in all.
  EXPECT_EQ(gfx::image_size(0, 0, 7, 13), 4 + 14 * 4 * 1);
  // The ninth pixel starts a second byte in each plane: 4 + 4 * 2 = 12 bytes for one row.
  EXPECT_EQ(gfx::image_size(0, 0, 8, 0), 4 + 4 * 2);
  for (int x = 0; x < 10; ++x) gfx::set_pixel(20 + x, 30, x);
  std::vector<std::uint8_t> img(gfx::image_size(20, 30, 29, 31));
  gfx::get_image(20, 30, 29, 31, img.data());
  // Neither 20 nor 101 is a multiple of 8, and they differ within their bytes, so the image bits
  // have to be shifted on the way.
  gfx::put_image(101, 201, img.data(), gfx::WriteMode::Pset);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(gfx::get_pixel(101 + x, 201), x) << x;
  EXPECT_EQ(gfx::get_pixel(101, 202), 0);
  // Xor of the image over its own copy gives 0 everywhere, which is how a drawing is taken away
  // again: all 10 x 2 pixels are black.
  gfx::put_image(101, 201, img.data(), gfx::WriteMode::Xor);
  EXPECT_EQ(count(0, 101, 201, 110, 202), 20);
  // The spare display memory takes such an image.
  ASSERT_GE(gfx::kSpareAreaBytes, gfx::image_size(20, 30, 29, 31));
  gfx::get_image(20, 30, 29, 31, gfx::spare_area());
  gfx::put_image(0, 0, gfx::spare_area(), gfx::WriteMode::Pset);
  EXPECT_EQ(gfx::get_pixel(9, 0), 9);
}

TEST_F(EgaGraphics, EverythingIsClippedToTheScreen) {
  gfx::set_color(9);
  gfx::rectangle(gfx::Fill::Interior, -10, -10, 2000, 2000);
  EXPECT_EQ(count(9, 0, 0, 639, 349), 640 * 350);
  // Reading outside the screen gives 0 even though every pixel on it is now 9.
  EXPECT_EQ(gfx::get_pixel(-1, 0), 0);
  EXPECT_EQ(gfx::get_pixel(640, 0), 0);
  EXPECT_EQ(gfx::get_pixel(0, 350), 0);
  gfx::move_to(-100, 340);
  gfx::line_to(700, 360);  // half outside: no writes past the page
  // The buffer is sized for the full 20 x 20 area, though only its upper left 10 x 10 pixels lie
  // on the screen.
  std::vector<std::uint8_t> img(gfx::image_size(630, 340, 649, 359));
  gfx::get_image(630, 340, 649, 359, img.data());
  gfx::put_image(630, 345, img.data(), gfx::WriteMode::Pset);
  gfx::paint_glyph(632, 340, video::rom_font_8x14() + 219 * 14, 1);
  // The solid glyph covers rows 340-353, of which only those up to 349 exist; its part on the
  // screen is still painted.
  EXPECT_EQ(gfx::get_pixel(639, 349), 1);
  EXPECT_EQ(gfx::get_pixel(631, 349), 9);  // the glyph's column is rounded down to 632
}

TEST_F(EgaGraphics, GlyphPaintsOnlyItsSetBits) {
  const std::uint8_t* font = video::rom_font_8x14();
  gfx::paint_glyph(80, 28, font + 219 * 14, 1);   // background box
  gfx::paint_glyph(83, 28, font + 'A' * 14, 14);  // column rounds down to 80
  int yellow = 0, blue = 0;
  for (int r = 0; r < 14; ++r) {
    for (int b = 0; b < 8; ++b) {
      // Bit 7 is the leftmost pixel. A clear bit leaves the blue box below as it was, so text can
      // be laid over a background painted first.
      bool set = font['A' * 14 + r] & (0x80 >> b);
      int p = gfx::get_pixel(80 + b, 28 + r);
      EXPECT_EQ(p, set ? 14 : 1);
      (set ? yellow : blue)++;
    }
  }
  // Guards against an empty glyph, with which the loop would pass without any yellow pixel.
  EXPECT_GT(yellow, 10);
  // The pixels just left of, right of and below the cell (columns 80-87, rows 28-41) stay black.
  EXPECT_EQ(gfx::get_pixel(79, 28), 0);
  EXPECT_EQ(gfx::get_pixel(88, 28), 0);
  EXPECT_EQ(gfx::get_pixel(80, 42), 0);
}

}  // namespace
