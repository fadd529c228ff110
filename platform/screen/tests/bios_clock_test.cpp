/*
 * Checks the BIOS tick clock: the conversion from nanoseconds to ticks, the virtual clock with its
 * midnight flag, and the real clock. use_virtual_clock takes a start and a step that is added
 * after each read, so the readings can be foretold exactly. The clock is shared by the whole
 * process, so the tests that switch to the virtual one go back to the real one at their end.
 */
#include "platform/screen/bios_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(BiosClock, TickRate) {
  EXPECT_EQ(bios::ticks_for_nanoseconds(0), 0);
  EXPECT_EQ(bios::ticks_for_nanoseconds(1000000000LL), 18);  // 18.2 a second
  EXPECT_EQ(bios::ticks_for_nanoseconds(10000000000LL), 182);
  EXPECT_EQ(bios::ticks_for_nanoseconds(86400LL * 1000000000LL), 0x1800B0);  // a day
}

TEST(BiosClock, VirtualClockStepsAfterEachRead) {
  bios::use_virtual_clock(100, 1);
  EXPECT_TRUE(bios::clock_is_virtual());
  EXPECT_EQ(bios::read_ticks().ticks, 100);
  EXPECT_EQ(bios::read_ticks().ticks, 101);
  // The second read returned 101 and left the clock at 102, so ten more ticks give 112.
  bios::advance_clock(10);
  EXPECT_EQ(bios::read_ticks().ticks, 112);
  bios::use_virtual_clock(7, 0);
  EXPECT_EQ(bios::read_ticks().ticks, 7);
  EXPECT_EQ(bios::read_ticks().ticks, 7);
  bios::use_real_clock();
}

TEST(BiosClock, MidnightFlagIsTakenByTheFirstReadAfterIt) {
  bios::use_virtual_clock(bios::kTicksPerDay - 2, 0);
  bios::TickCount t = bios::read_ticks();
  EXPECT_EQ(t.ticks, bios::kTicksPerDay - 2);
  EXPECT_FALSE(t.midnight);
  bios::advance_clock(5);
  t = bios::read_ticks();
  EXPECT_EQ(t.ticks, 3);
  EXPECT_TRUE(t.midnight);
  t = bios::read_ticks();  // someone else took it
  EXPECT_FALSE(t.midnight);
  EXPECT_EQ(t.ticks, 3);
  bios::advance_clock(3 * bios::kTicksPerDay);  // several midnights, one flag
  EXPECT_TRUE(bios::read_ticks().midnight);
  EXPECT_FALSE(bios::read_ticks().midnight);
  bios::use_real_clock();
}

TEST(BiosClock, MidnightByTheStepOfARead) {
  bios::use_virtual_clock(bios::kTicksPerDay - 1, 1);
  EXPECT_FALSE(bios::read_ticks().midnight);
  // The first read returned the day's last tick, and its step then wrapped the count to 0, so this
  // read gets the flag.
  bios::TickCount t = bios::read_ticks();
  EXPECT_EQ(t.ticks, 0);
  EXPECT_TRUE(t.midnight);
  bios::use_real_clock();
}

TEST(BiosClock, RealClockRunsForward) {
  bios::use_real_clock();
  EXPECT_FALSE(bios::clock_is_virtual());
  bios::TickCount a = bios::read_ticks();
  EXPECT_GE(a.ticks, 0);
  EXPECT_LT(a.ticks, bios::kTicksPerDay);
  bios::TickCount b = bios::read_ticks();
  EXPECT_TRUE(b.ticks >= a.ticks || b.midnight);
}

}  // namespace
