/*
 * Checks how screen detection fills the shared screen_host record with the cell segment and the
 * graphics flag, and returns 1 for a colour screen and 0 for a monochrome one. The record shows
 * the mode at the time of the last detection, so the tests detect again after a mode change. The
 * last test paints a glyph right after that step.
 */
#include "dialogs/screen_host.h"

#include <cstdlib>

#include "dialogs/ega_glyph.h"
#include "platform/dos/dos_clock.h"
#include "platform/screen/graphics.h"
#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

using DlgScreenHostTest = ScreenTest;

TEST_F(DlgScreenHostTest, ColourTextAndGraphicsScreens) {
  EXPECT_EQ(DetectScreenPc(), 1);
  EXPECT_EQ(screen_host().screen_seg, 0xB800);
  EXPECT_EQ(screen_host().graphics_mode, 0);
  EXPECT_FALSE(ScreenIsGraphics());
  video::set_mode(video::kModeEga16);
  EXPECT_EQ(DetectScreenPc(), 1);
  EXPECT_EQ(screen_host().screen_seg, 0xA700);
  EXPECT_EQ(screen_host().graphics_mode, 1);
  EXPECT_TRUE(ScreenIsGraphics());
}

TEST_F(DlgScreenHostTest, WithoutADetectionRoutineTheScreenCountsAsColour) {
  reset_screen_host();
  EXPECT_EQ(DetectScreen(), 1);
  EXPECT_EQ(screen_host().screen_seg, 0xB800);
}

// The adapter is chosen once per process from TESS_VIDEO, so the
// monochrome adapter is seen in a process of its own.
TEST(DlgScreenHostMonoTest, MonochromeAdapterGivesB000hAndZero) {
  // The threadsafe style runs the test program afresh for the child, so no earlier test has chosen
  // an adapter there. The variable must be set before the screen starts, and the exit code carries
  // the result back.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dos::set_env("TESS_VIDEO", "mono");
        screen::start_headless("");
        const int colour = DetectScreenPc();
        std::exit(colour == 0 && screen_host().screen_seg == 0xB000 && screen_host().graphics_mode == 0 ? 0
                                                                                                        : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DlgScreenHostTest, GlyphsPaintBeforeTheFontWasAskedFor) {
  video::set_mode(video::kModeEga16);
  DetectScreen();
  EgaDrawGlyph(8, 14, 219, 5);  // no EgaFontInit in this process
  // The two checks are opposite corners of the glyph's box, 8 to 15 across and 14 to 27 down.
  EXPECT_EQ(gfx::get_pixel(8, 14), 5);
  EXPECT_EQ(gfx::get_pixel(15, 27), 5);
}

}  // namespace
}  // namespace dialogs_test
