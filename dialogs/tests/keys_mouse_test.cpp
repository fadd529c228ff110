/*
 * Checks the key reader, the tick wait and the mouse calls that the dialogs are built on. Keys and
 * mouse events come from a script, and time comes from a virtual clock that a test steps itself or
 * lets advance with each read. That makes the number of reads countable and the passage over
 * midnight repeatable.
 */
#include "dialogs/keys.h"
#include "dialogs/mouse.h"

#include "platform/screen/keyboard.h"
#include "platform/screen/mouse.h"
#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

using DlgKeysTest = ScreenTest;

// An extended key is 256 plus its scan code: Up is 256 + 72 = 328, and Alt-T is 256 + 20 = 276.
TEST_F(DlgKeysTest, ReadKeyFoldsExtendedKeysIntoOneCode) {
  Script("UP SHIFT-TAB CTRL-ENTER ENTER ESC a ALT-T DEL PGDN BACKSPACE");
  EXPECT_EQ(ReadKey(), 328);
  EXPECT_EQ(ReadKey(), 271);
  EXPECT_EQ(ReadKey(), 10);
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 276);
  EXPECT_EQ(ReadKey(), 339);
  EXPECT_EQ(ReadKey(), 337);
  EXPECT_EQ(ReadKey(), 8);
}

TEST_F(DlgKeysTest, ReadKeyWithoutInputEndsInsteadOfWaiting) {
  Script("");
  EXPECT_THROW(ReadKey(), InputExhausted);
}

TEST_F(DlgKeysTest, WaitTicksRunsOutAfterTheTicks) {
  // With a step of 0 the clock moves just when the reader below advances it.
  bios::use_virtual_clock(5000, 0);
  int reads = 0;
  const int r = WaitTicksFrom(10, [&] {
    ++reads;
    bios::advance_clock(1);
    return bios::read_ticks();
  });
  EXPECT_EQ(r, -1);
  EXPECT_EQ(reads, 1 + 10);  // the first read, then one per tick
}

TEST_F(DlgKeysTest, WaitTicksEndsAtOnceWhenAKeyIsWaiting) {
  Script("x");
  EXPECT_EQ(WaitTicks(100), 0);
  EXPECT_EQ(ReadKey(), 'x');  // the key stays unread
}

TEST_F(DlgKeysTest, WaitOfZeroOrLessMakesOnePass) {
  EXPECT_EQ(WaitTicks(0), -1);
  EXPECT_EQ(WaitTicks(-5), -1);
  Script("y");
  // Even a wait of zero looks at the keyboard once, so a waiting key still gives 0.
  EXPECT_EQ(WaitTicks(0), 0);
}

TEST_F(DlgKeysTest, WaitAcrossMidnightEndsOnTime) {
  // Three ticks remain in the day, so a wait of ten ends about seven ticks after the count
  // restarts at zero.
  bios::use_virtual_clock(bios::kTicksPerDay - 3, 1);
  const bios::TickCount before = bios::read_ticks();
  EXPECT_EQ(WaitTicks(10), -1);
  const bios::TickCount after = bios::read_ticks();
  EXPECT_EQ(before.ticks, bios::kTicksPerDay - 3);
  EXPECT_LT(after.ticks, 20);  // a few ticks past midnight, not a day later
}

TEST_F(DlgKeysTest, WaitAcrossMidnightEndsOnTimeWhenAnotherReaderTookTheFlag) {
  bios::use_virtual_clock(bios::kTicksPerDay - 3, 0);
  int reads = 0;
  const int r = WaitTicksFrom(10, [&] {
    ++reads;
    bios::advance_clock(1);
    bios::TickCount t = bios::read_ticks();
    // With the flag gone, the wait has to recognise midnight by the count falling back.
    t.midnight = false;  // someone else saw midnight first
    return t;
  });
  EXPECT_EQ(r, -1);
  EXPECT_EQ(reads, 1 + 10);
}

TEST_F(DlgKeysTest, WaitOnAStoppedVirtualClockStillEnds) {
  // The count stays at 100 and cannot reach the target, so the wait must have another way to end.
  bios::use_virtual_clock(100, 0);
  EXPECT_EQ(WaitTicks(5), -1);
}

using DlgMouseTest = ScreenTest;

TEST_F(DlgMouseTest, ButtonRoutinesAgreeAndReportTheirBits) {
  Script("PRESS 3 4 RELEASE");
  EXPECT_NE(MouseReset(), 0);
  int down_seen = 0;
  for (int i = 0; i < 4; ++i) {
    const int down = MouseLeftDown();
    down_seen += down;
    // Each call looks at the state once; the pair of answers must agree.
    EXPECT_EQ(down ? 0 : 1, 1 - down);
  }
  EXPECT_EQ(down_seen, 1);
  // The right button reports itself as 2 and the left as 1, so callers should test for nonzero and
  // not for 1.
  EXPECT_EQ(MouseRightUp(), 2);
  EXPECT_EQ(MouseRightDown(), 0);
  EXPECT_EQ(MouseLeftUp(), 1);
}

TEST_F(DlgMouseTest, PositionGivesRowThenColumnInPixels) {
  Script("PRESS 10 3");
  ASSERT_EQ(MouseLeftDown(), 1);
  std::int16_t y = 0, x = 0;
  // The row comes first in the argument list. Cell (10, 3) gives x = 10 * 8 and y = 3 * 8.
  MousePos(&y, &x);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 24);  // 8 pixels a row on a text screen
}

TEST_F(DlgMouseTest, FlushForgetsEarlierPresses) {
  Script("CLICK 1 1");
  // Polling brings the scripted press in, so that there is something for the flush to forget.
  ASSERT_EQ(MouseLeftDown(), 1);
  MouseFlushPresses();
  EXPECT_EQ(mouse::press_count(0, nullptr, nullptr), 0);
}

TEST_F(DlgMouseTest, WithoutADriverTheButtonsReadReleased) {
  // No key script: no mouse driver.
  EXPECT_EQ(MouseReset(), 0);
  EXPECT_EQ(MouseLeftUp(), 1);
  EXPECT_EQ(MouseLeftDown(), 0);
  // Must return at once, as no release can arrive without a driver.
  MouseWaitLeftRelease();
}

TEST_F(DlgMouseTest, ReleaseWaitEndsWhenTheScriptEndsWithTheButtonHeld) {
  Script("PRESS 2 2");
  ASSERT_EQ(MouseLeftDown(), 1);
  // No release follows in the script, so the end of the script has to count as one.
  MouseWaitLeftRelease();
  EXPECT_EQ(MouseLeftDown(), 0);
}

}  // namespace
}  // namespace dialogs_test
