// Keyboard and mouse of the headless backend, driven by key scripts.
#include <gtest/gtest.h>

#include "platform/screen/bios_clock.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/mouse.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"

namespace {

// Reads one whole key. A key without a character arrives as 0 and then its scan code in a second
// read; joining them gives the code used in scripts, such as 256 + 72 = 328 for UP.
int read_key() {
  int c = kbd::read_char();
  return c == 0 ? 256 + kbd::read_char() : c;
}

TEST(HeadlessKeys, ScriptKeysReadAsDosCharacters) {
  screen::start_headless("UP \"a\" ALT-T CTRL-ENTER SHIFT-TAB ENTER");
  EXPECT_TRUE(kbd::key_waiting());
  EXPECT_EQ(kbd::read_char(), 0);
  EXPECT_TRUE(kbd::key_waiting());  // the scan code is still to come
  EXPECT_EQ(kbd::read_char(), kbd::kScanUp);
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), 276);
  EXPECT_EQ(read_key(), 10);
  EXPECT_EQ(read_key(), 271);
  // ENTER is still unread, so the script counts as used up only after the next read.
  EXPECT_FALSE(screen::key_script_used_up());
  EXPECT_EQ(read_key(), 13);
  EXPECT_TRUE(screen::key_script_used_up());
  EXPECT_FALSE(kbd::key_waiting());
}

// The first read takes ESC and the second finds nothing left. The statement runs in a child
// process, so neither the exit nor the settings made there reach the other tests.
TEST(HeadlessKeys, ReadAfterTheScriptEndsTheProgramWithTheCancelCode) {
  EXPECT_EXIT(
      {
        screen::start_headless("ESC");
        screen::set_input_exhausted(13);
        read_key();
        read_key();
      },
      testing::ExitedWithCode(13), "key script ran out");
}

// Without a script the exit has its own message, so the user can tell a missing script from one
// that was too short.
TEST(HeadlessKeys, NoScriptAtAllEndsTheFirstRead) {
  EXPECT_EXIT(
      {
        screen::start_headless();
        screen::set_input_exhausted(7);
        kbd::read_char();
      },
      testing::ExitedWithCode(7), "no terminal and no key script");
}

TEST(HeadlessKeys, HandlerRunsBeforeTheExit) {
  EXPECT_EXIT(
      {
        screen::start_headless();
        screen::set_input_exhausted(5, [] { fprintf(stderr, "cleaned up\n"); });
        kbd::read_char();
      },
      testing::ExitedWithCode(5), "cleaned up");
}

// The exception leaves through read_char to its caller, so a program can unwind instead of
// exiting.
TEST(HeadlessKeys, HandlerMayThrowInstead) {
  screen::start_headless();
  screen::set_input_exhausted(5, [] { throw 42; });
  EXPECT_THROW(kbd::read_char(), int);
  // The setting outlives the test, so the throwing handler is replaced here.
  screen::set_input_exhausted(1);
}

TEST(HeadlessKeys, EndlessPollForInputEnds) {
  // A wait for a key or a click that reads no clock can only be ended by
  // input; without any left it must not spin for ever.
  EXPECT_EXIT(
      {
        screen::start_headless("CLICK 1 1");
        screen::set_input_exhausted(13);
        for (;;) {
          // On the first pass the press ends this wait and the release ends the next one. On the
          // second pass no input is left, and the polling itself has to end the program with code
          // 13.
          while (!kbd::key_waiting() && !(mouse::buttons() & mouse::kLeft)) {}
          while (mouse::buttons() & mouse::kLeft) {}
        }
      },
      testing::ExitedWithCode(13), "ran out");
}

// A loop that reads the clock between its polls ends by time, so running out of input must not
// stop the program here.
TEST(HeadlessKeys, TimedWaitsEndOnTheirOwn) {
  screen::start_headless();
  bios::use_virtual_clock(100, 1);
  std::int32_t target = bios::read_ticks().ticks + 5000;
  int passes = 0;
  while (!kbd::key_waiting() && bios::read_ticks().ticks < target) ++passes;
  // The first read gives 100, so the target is 5100. Each pass reads one tick more, and the
  // readings 101 to 5099 make 4999 passes.
  EXPECT_GE(passes, 4999);
  bios::use_real_clock();
}

// Each call of buttons takes at most one mouse event from the script, so a click is seen as down
// by one poll and as up by the next. Asking for a key or for the position does not use up the
// click.
TEST(HeadlessMouse, ClickIsSeenDownThenUp) {
  screen::start_headless("CLICK 10 3");
  video::set_mode(video::kModeColourText80);
  EXPECT_EQ(mouse::reset(), 0xFFFF);
  EXPECT_FALSE(kbd::key_waiting());
  EXPECT_EQ(mouse::buttons(), mouse::kLeft);
  int x = 0, y = 0;
  mouse::position(&x, &y);
  // Column 10 times 8 pixels; the position is that of the cell's upper left corner.
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 24);  // text screen: 8 pixels a row
  EXPECT_EQ(mouse::buttons(), 0);
  EXPECT_EQ(mouse::buttons(), 0);
}

// The same script cell gives another y in graphics mode: row 3 is 3 * 14 = 42 instead of 24, while
// columns stay 8 pixels wide.
TEST(HeadlessMouse, GraphicsRowsAre14Pixels) {
  screen::start_headless("CLICK 10 3");
  video::set_mode(video::kModeEga16);
  EXPECT_EQ(mouse::buttons(), mouse::kLeft);
  int x = 0, y = 0;
  mouse::position(&x, &y);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 42);
  video::set_mode(video::kModeColourText80);
}

// One poll, one step: the moves are not merged, so a drag loop sees columns 2, 6 and 9 as x = 16,
// 48 and 72 before the release.
TEST(HeadlessMouse, DragMovesWhileHeld) {
  screen::start_headless("PRESS 2 1 MOVE 6 1 MOVE 9 1 RELEASE");
  int x = 0, y = 0;
  EXPECT_EQ(mouse::buttons(), mouse::kLeft);
  mouse::position(&x, &y);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(mouse::buttons(), mouse::kLeft);
  mouse::position(&x, &y);
  EXPECT_EQ(x, 48);
  EXPECT_EQ(mouse::buttons(), mouse::kLeft);
  mouse::position(&x, &y);
  EXPECT_EQ(x, 72);
  EXPECT_EQ(mouse::buttons(), 0);
}

// Keys and mouse events share one queue in script order. Whatever is at its front hides the rest:
// the mouse stays idle until 'x' is read, and 'y' waits until both halves of the click are taken.
TEST(HeadlessMouse, KeysBeforeAClickComeFirst) {
  screen::start_headless("\"x\" CLICK 1 1 \"y\"");
  EXPECT_EQ(mouse::buttons(), 0);  // the key is not read yet
  EXPECT_TRUE(kbd::key_waiting());
  EXPECT_EQ(kbd::read_char(), 'x');
  EXPECT_FALSE(kbd::key_waiting());  // the click is next
  EXPECT_EQ(mouse::buttons(), mouse::kLeft);
  EXPECT_EQ(mouse::buttons(), 0);
  EXPECT_EQ(kbd::read_char(), 'y');
}

// The script has no RELEASE, yet the second poll reports the button up; otherwise a loop waiting
// for the release would never finish.
TEST(HeadlessMouse, HeldButtonLetGoWhenTheScriptEnds) {
  screen::start_headless("PRESS 1 1");
  EXPECT_EQ(mouse::buttons(), mouse::kLeft);
  EXPECT_EQ(mouse::buttons(), 0);
}

TEST(HeadlessMouse, PressCountsAndTheirClearing) {
  screen::start_headless("CLICK 4 2 CLICK 5 2");
  mouse::reset();
  while (!screen::key_script_used_up()) mouse::buttons();
  int x = 0, y = 0;
  // Both clicks are counted, and the position is that of the last press: column 5 gives x = 40.
  EXPECT_EQ(mouse::press_count(0, &x, &y), 2);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(mouse::press_count(0, nullptr, nullptr), 0);  // reading cleared them
  EXPECT_EQ(mouse::press_count(1, nullptr, nullptr), 0);
}

// Hiding once is enough after two calls of show, because a second show does not add to the
// counter.
TEST(HeadlessMouse, ShowAndHideCount) {
  screen::start_headless("ENTER");
  mouse::reset();
  EXPECT_FALSE(mouse::pointer_visible());
  mouse::show();
  EXPECT_TRUE(mouse::pointer_visible());
  mouse::show();  // the counter stops at shown
  mouse::hide();
  EXPECT_FALSE(mouse::pointer_visible());
}

// A reset result of 0 tells the program that there is no mouse; polling it then is harmless and
// does not end the program.
TEST(HeadlessMouse, NoScriptNoDriver) {
  screen::start_headless();
  EXPECT_EQ(mouse::reset(), 0);
  EXPECT_EQ(mouse::buttons(), 0);
  EXPECT_EQ(mouse::press_count(0, nullptr, nullptr), 0);
}

TEST(HeadlessMouse, SettingRemovesTheDriver) {
  // Set before the backend starts and removed at the end, so that later tests find a mouse again.
  // The click in the script is not delivered.
  setenv("TESS_MOUSE", "none", 1);
  screen::start_headless("CLICK 1 1");
  EXPECT_EQ(mouse::reset(), 0);
  EXPECT_EQ(mouse::buttons(), 0);
  unsetenv("TESS_MOUSE");
}

}  // namespace
