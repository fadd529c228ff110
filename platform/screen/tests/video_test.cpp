/*
 * Checks the video services on the headless backend, mostly by writing through the calls and
 * reading the cell stores or pixels back. The fixture starts each of its tests in 80-column colour
 * text, which gives a blank screen and a cursor at the top left. The monochrome case needs another
 * adapter, so it runs in a child process with its own environment.
 */
#include "platform/screen/video.h"

#include <gtest/gtest.h>

#include "platform/screen/graphics.h"
#include "platform/screen/screen_backend.h"

namespace {

class VideoBios : public testing::Test {
 protected:
  void SetUp() override {
    screen::start_headless();
    ASSERT_TRUE(video::set_mode(video::kModeColourText80));
  }
};

TEST_F(VideoBios, CellStoresBySegment) {
  std::uint16_t* colour = video::cell_store(video::kSegColour);
  std::uint16_t* mono = video::cell_store(video::kSegMono);
  std::uint16_t* graphics = video::cell_store(video::kSegGraphicsCells);
  EXPECT_NE(colour, mono);
  EXPECT_NE(colour, graphics);
  EXPECT_EQ(video::cell_store(0xA000), graphics);  // anything below B000h
  EXPECT_EQ(colour[0], 0x0720);                    // a mode set blanks the screen
  colour[24 * 80 + 79] = 0x1F41;
  // 24 * 80 + 79 is 1999, the last cell; a second call must give the same store.
  EXPECT_EQ(video::cell_store(video::kSegColour)[1999], 0x1F41);
}

TEST_F(VideoBios, CursorIsClippedToTheScreen) {
  video::set_cursor(30, -4);
  int row = 0, column = 0;
  video::get_cursor(&row, &column);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(column, 0);
  // 0x20 has to survive the masking of the start line.
  video::set_cursor_shape(0x20, 0);
  int start = 0, end = 0;
  video::get_cursor_shape(&start, &end);
  EXPECT_EQ(start, 0x20);
}

TEST_F(VideoBios, CharacterCallsAtTheCursor) {
  video::set_cursor(2, 78);
  // Five characters from column 78 fill 78 and 79 of row 2, then 0 to 2 of row 3.
  video::write_char_attr('x', 0x4E, 5);  // stops at nothing but the screen's end
  std::uint16_t* cells = video::cell_store(video::kSegColour);
  EXPECT_EQ(cells[2 * 80 + 78], 0x4E78);
  EXPECT_EQ(cells[3 * 80 + 2], 0x4E78);
  EXPECT_EQ(cells[3 * 80 + 3], 0x0720);
  int row = 0, column = 0;
  video::get_cursor(&row, &column);
  EXPECT_EQ(row, 2);  // the cursor does not move
  EXPECT_EQ(column, 78);
  EXPECT_EQ(video::read_char_attr(), 0x4E78);
  video::write_char('y', 1);  // keeps the attribute
  EXPECT_EQ(cells[2 * 80 + 78], 0x4E79);
  video::set_cursor(24, 79);
  // Only one cell is left, so the other 99 are dropped and nothing scrolls.
  video::write_char_attr('z', 0x07, 100);
  EXPECT_EQ(cells[1999], 0x077A);
}

TEST(VideoAdapter, MonochromeAdapterOffersOnlyMode7) {
  EXPECT_EXIT(
      {
        setenv("TESS_VIDEO", "mono", 1);
        screen::start_headless();
        bool ok = video::get_mode() == 7 && !video::set_mode(16) && !video::set_mode(3) &&
                  video::set_mode(7) && gfx::get_video_config().adapter == gfx::kAdapterMda &&
                  gfx::get_video_config().monitor == gfx::kMonitorMono;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(VideoBios, GraphicsModeCharacterCalls) {
  ASSERT_TRUE(video::set_mode(video::kModeEga16));
  // Cells are 8 by 14 pixels, so row 1, column 2 covers x 16 to 23 and y 14 to 27. Character 219
  // is the full block and sets them all.
  video::set_cursor(1, 2);
  video::write_char_attr(219, 0x0C, 1);
  EXPECT_EQ(gfx::get_pixel(16, 14), 12);
  EXPECT_EQ(gfx::get_pixel(23, 27), 12);
  EXPECT_EQ(gfx::get_pixel(24, 14), 0);
  // Colour 12 XORed onto 12 gives 0, so a second write erases the block.
  video::write_char_attr(219, 0x8C, 1);  // bit 7: XOR onto the screen
  EXPECT_EQ(gfx::get_pixel(16, 14), 0);
  EXPECT_EQ(video::read_char_attr(), 0);
}

}  // namespace
