/*
 * Checks the push button by sending messages to ButtonHandler and looking at what reaches the
 * screen. The fixture puts one button at a known cell, and the tests compare its cells in text
 * mode or its pixels in graphics mode. Timed tests swap in a virtual clock and mouse tests feed a
 * script, so no test depends on real time or a real device. A result of -1 from the handler means
 * that the button took the key or click.
 */
#include "dialogs/button.h"

#include <vector>

#include <ostream>
#include "dialogs/keys.h"
#include "dialogs/mouse.h"

#include "platform/screen/graphics.h"
#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

class DlgButtonTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The window stands away from the screen's corner, so a mix-up of window and screen
    // coordinates shows: column 20 + 10 = 30, row 5 + 4 = 9.
    WinColours(&window);
    window.x = 20;
    window.y = 5;
  }
  // "  OK  " at window (10, 4): screen columns 30 to 35, row 9.
  void Make(int hot_key) {
    InitButton(&window, &item, &button, 10, 4, "  OK  ", hot_key);
    ButtonHandler(&button, kMsgDraw, 0, 0);
  }
  std::int16_t Key(int k) { return ButtonHandler(&button, kMsgKey, static_cast<std::int16_t>(k), 0); }
  // Copies the whole frame, so that comparing two copies finds a stray pixel anywhere on the
  // screen, not just on the button.
  static std::vector<std::uint8_t> Pixels() {
    return std::vector<std::uint8_t>(gfx::framebuffer(), gfx::framebuffer() + gfx::kWidth * gfx::kHeight);
  }

  Window window;
  DialogItem item;
  ButtonData button;
};

TEST_F(DlgButtonTest, InitialiserFillsTheRecord) {
  Make(27);
  EXPECT_EQ(item.type, kItemButton);
  EXPECT_EQ(button.row, 9);
  EXPECT_EQ(button.column, 30);
  EXPECT_EQ(button.width, 6);
  EXPECT_EQ(button.attr_normal, 0x3F);
  // The pressed look swaps the two halves of 3Fh, and the focus look is 3Fh with the top bit set.
  // The next test shows that the focus look is not painted.
  EXPECT_EQ(button.attr_pressed, 0xF3);
  EXPECT_EQ(button.attr_focus, 0xBF);
  EXPECT_EQ(button.flags, kButtonBevel);
  EXPECT_EQ(Text(30, 9, 6), "  OK  ");
  EXPECT_EQ(Attr(30, 9), 0x3F);
}

TEST_F(DlgButtonTest, FocusIsNotShown) {
  Make(27);
  ButtonHandler(&button, kMsgTakeFocus, 2, 0);
  EXPECT_EQ(Attr(32, 9), 0x3F);
  ButtonHandler(&button, kMsgLoseFocus, 0, 0);
  EXPECT_EQ(Attr(32, 9), 0x3F);
}

// The codes are ints because extended keys lie above 255.
struct HotKeyCase {
  int hot_key, key;
  bool matches;
};
void PrintTo(const HotKeyCase& c, std::ostream* os) { *os << "hot key " << c.hot_key << ", key " << c.key; }

class DlgButtonHotKeyTest : public DlgButtonTest, public ::testing::WithParamInterface<HotKeyCase> {};

TEST_P(DlgButtonHotKeyTest, HotKeyMatching) {
  Make(GetParam().hot_key);
  EXPECT_EQ(Key(GetParam().key), GetParam().matches ? -1 : 0);
}

// Letters match in either case. Code 276 must be compared whole: its low byte is 20, and that key
// is refused. '[' and '{' differ by 20h just as 'c' and 'C' do, so the case folding has to be
// limited to letters.
INSTANTIATE_TEST_SUITE_P(Keys, DlgButtonHotKeyTest,
                         ::testing::Values(HotKeyCase{27, 27, true}, HotKeyCase{27, 13, false},
                                           HotKeyCase{'c', 'c', true}, HotKeyCase{'c', 'C', true},
                                           HotKeyCase{'C', 'c', true}, HotKeyCase{'c', 'd', false},
                                           HotKeyCase{276, 276, true}, HotKeyCase{276, 'T', false},
                                           HotKeyCase{276, 20, false}, HotKeyCase{10, 13, false},
                                           HotKeyCase{'1', '1', true}, HotKeyCase{'[', '{', false}),
                         [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

struct HitCase {
  int column, row;
  bool taken;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << "click at " << c.column << "," << c.row; }

class DlgButtonHitTest : public DlgButtonTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(DlgButtonHitTest, ClicksOnTheLabelOnly) {
  Make(27);
  EXPECT_EQ(ButtonHandler(&button, kMsgClick, static_cast<std::int16_t>(GetParam().column),
                          static_cast<std::int16_t>(GetParam().row)),
            GetParam().taken ? -1 : 0);
  EXPECT_EQ(Attr(30, 9), 0x3F);  // a text-mode press ends in the normal look
}

// The label covers columns 30 to 35 of row 9. The cases take both end cells, the cell beyond each
// end, and the rows directly above and below.
INSTANTIATE_TEST_SUITE_P(Edges, DlgButtonHitTest,
                         ::testing::Values(HitCase{29, 9, false}, HitCase{30, 9, true}, HitCase{35, 9, true},
                                           HitCase{36, 9, false}, HitCase{30, 10, false},
                                           HitCase{30, 8, false}),
                         [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

TEST_F(DlgButtonTest, TextModeHasNoBevelOrAnimation) {
  EXPECT_EQ(ButtonBevel(1, 1, 4, 1), -1);
  EXPECT_EQ(ButtonPressAnim(1, 1, 4, 1), -1);
}

TEST_F(DlgButtonTest, BevelPixels) {
  UseGraphics();
  Make(27);
  // Graphics cells are 8 x 14 pixels, so the button spans x 240 to 287 and y 126 to 139.
  const int left = 30 * 8, top = 9 * 14, right = left + 6 * 8 - 1, bottom = top + 13;
  EXPECT_EQ(gfx::get_pixel(left, top), 11);
  EXPECT_EQ(gfx::get_pixel(left, top + 7), 11);
  EXPECT_EQ(gfx::get_pixel(left + 20, top), 11);
  EXPECT_EQ(gfx::get_pixel(right, top), 8);
  EXPECT_EQ(gfx::get_pixel(right, top + 7), 8);
  EXPECT_EQ(gfx::get_pixel(left + 20, bottom), 8);
  // The bottom left corner belongs to the dark edge, while the top left corner belongs to the
  // light one.
  EXPECT_EQ(gfx::get_pixel(left, bottom), 8);
  // The outer border is one pixel wide and lies outside the label's cells; two pixels out, the
  // screen is untouched.
  EXPECT_EQ(gfx::get_pixel(left - 1, top - 1), 7);
  EXPECT_EQ(gfx::get_pixel(right + 1, bottom + 1), 7);
  EXPECT_EQ(gfx::get_pixel(left + 20, top - 1), 7);
  EXPECT_EQ(gfx::get_pixel(left + 1, top + 1), 3);  // inside: the label's background (attribute 3Fh)
  EXPECT_EQ(gfx::get_pixel(left - 2, top), 0);
}

TEST_F(DlgButtonTest, FlatButtonHasNoBevel) {
  UseGraphics();
  InitButton(&window, &item, &button, 10, 4, "  OK  ", 27);
  // The initialiser turns the bevel on, so the flag is cleared before the first draw; Make would
  // have drawn the bevel already.
  button.flags = 0;
  ButtonHandler(&button, kMsgDraw, 0, 0);
  EXPECT_EQ(gfx::get_pixel(30 * 8, 9 * 14), 3);
  EXPECT_EQ(gfx::get_pixel(30 * 8 - 1, 9 * 14 - 1), 0);
  const std::vector<std::uint8_t> before = Pixels();
  const std::int32_t t0 = bios::read_ticks().ticks;
  EXPECT_EQ(Key(27), -1);
  EXPECT_EQ(ButtonHandler(&button, kMsgClick, 31, 9), -1);
  // The one tick comes from the test's own first read, so the handler did not consult the clock.
  EXPECT_EQ(bios::read_ticks().ticks - t0, 1);  // no wait
  EXPECT_EQ(Pixels(), before);
}

TEST_F(DlgButtonTest, HotKeyAnimatesThePressForTwoTicks) {
  UseGraphics();
  Make(10);
  const std::vector<std::uint8_t> before = Pixels();
  bios::use_virtual_clock(5000, 1);
  EXPECT_EQ(Key(10), -1);
  const std::int32_t after = bios::read_ticks().ticks;
  // The wait's first read stands at 5000; its target, 5002, is reached
  // on the third read.
  EXPECT_EQ(after, 5003);
  // An equal frame proves that the animation puts back what it moved, including the pixels around
  // the label.
  EXPECT_EQ(Pixels(), before);  // the label is back and the border raised again
}

TEST_F(DlgButtonTest, PressAnimationEndsWithTheMouseRelease) {
  UseGraphics();
  Make(10);
  const std::vector<std::uint8_t> before = Pixels();
  Script("PRESS 31 9 MOVE 32 9 RELEASE");
  // This poll takes the press from the script, so the button is already held when the handler gets
  // the click.
  ASSERT_EQ(MouseLeftDown(), 1);
  bios::use_virtual_clock(5000, 0);  // the wait is for the release, not the clock
  EXPECT_EQ(ButtonHandler(&button, kMsgClick, 31, 9), -1);
  EXPECT_EQ(MouseLeftDown(), 0);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(DlgButtonTest, PressAnimationOfAnImageTooLargeIsSkipped) {
  UseGraphics();
  bios::use_virtual_clock(5000, 0);
  // A label of 72 cells is refused and one of 71 is accepted further down. The 30 x 3 case is
  // narrower than 71 but has 90 cells, so width alone does not decide. A width of zero is refused
  // as well.
  EXPECT_EQ(ButtonPressAnim(0, 0, 72, 1), -1);
  EXPECT_EQ(ButtonPressAnim(0, 0, 30, 3), -1);
  EXPECT_EQ(ButtonPressAnim(0, 0, 80, 25), -1);
  EXPECT_EQ(ButtonPressAnim(0, 0, 0, 1), -1);
  bios::use_virtual_clock(5000, 1);
  EXPECT_EQ(ButtonPressAnim(0, 0, 71, 1), 0);
}

}  // namespace
}  // namespace dialogs_test
