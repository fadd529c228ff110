// Start-up of the backend from the settings, and what ends a run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/screen/keyboard.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"
#include "testsupport/scratch_dir.h"

namespace {

// EXPECT_EXIT runs its block in a child process, so the environment and the started backend stay
// out of the other tests. The checks are folded into the exit code, the one result the parent
// reads. With TESS_SCREEN unset, the key script leads to the headless backend.
TEST(ScreenSettings, KeyScriptFromTheSetting) {
  testsupport::ScratchDir dir;
  // The comment line yields no key; DOWN takes two reads, 0 and then the scan code, before the y.
  dir.write("keys.txt", "# the answer\nDOWN \"y\"\n");
  EXPECT_EXIT(
      {
        setenv("TESS_KEYS", dir.file("keys.txt").c_str(), 1);
        unsetenv("TESS_SCREEN");
        screen::start();
        bool ok = screen::backend() == screen::Backend::Headless && kbd::read_char() == 0 &&
                  kbd::read_char() == kbd::kScanDown && kbd::read_char() == 'y';
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The exit code is set before start(), because start() itself ends the process when the script is
// bad.
TEST(ScreenSettings, BadKeyScriptIsRefusedClearly) {
  testsupport::ScratchDir dir;
  dir.write("keys.txt", "ENTER\nCLICK 1\n");
  EXPECT_EXIT(
      {
        setenv("TESS_KEYS", dir.file("keys.txt").c_str(), 1);
        screen::set_input_exhausted(6);
        screen::start();
      },
      testing::ExitedWithCode(6), "keys.txt: line 2: CLICK needs a column and a row");
  EXPECT_EXIT(
      {
        setenv("TESS_KEYS", dir.file("none.txt").c_str(), 1);
        screen::set_input_exhausted(6);
        screen::start();
      },
      testing::ExitedWithCode(6), "cannot read the key script");
  // the program's clean-up runs before it ends, as when input runs out
  EXPECT_EXIT(
      {
        setenv("TESS_KEYS", dir.file("none.txt").c_str(), 1);
        screen::set_input_exhausted(5, [] { std::fputs("cleaned up\n", stderr); });
        screen::start();
      },
      testing::ExitedWithCode(5), "cannot read the key script(.|\n)*cleaned up");
}

// No start() here: the set_cursor call has to start the backend, and so meets the refusal.
TEST(ScreenSettings, TerminalAskedForWithoutOne) {
  // Tests run with no terminal on standard input.
  EXPECT_EXIT(
      {
        setenv("TESS_SCREEN", "terminal", 1);
        screen::set_input_exhausted(9);
        video::set_cursor(0, 0);  // any service starts the backend
      },
      testing::ExitedWithCode(9), "needs a terminal");
}

// ENTER feeds the first read; the second finds nothing left and ends the child with 13.
TEST(ScreenSettings, PictureAtTheEndAlsoWhenInputRanOut) {
  testsupport::ScratchDir dir;
  std::string png = dir.file("end.png");
  EXPECT_EXIT(
      {
        setenv("TESS_SCREEN_PNG", png.c_str(), 1);
        screen::start_headless("ENTER");
        screen::set_input_exhausted(13);
        kbd::read_char();
        kbd::read_char();
      },
      testing::ExitedWithCode(13), "ran out");
  // The directory belongs to the parent, so the child's file can be checked after it ends.
  EXPECT_TRUE(dir.exists("end.png"));
  // A PNG file starts with the byte 0x89, so the letters are at offsets 1 to 3.
  EXPECT_EQ(dir.read("end.png").substr(1, 3), "PNG");
}

TEST(ScreenSettings, PictureAtANormalEnd) {
  testsupport::ScratchDir dir;
  std::string png = dir.file("end.png");
  EXPECT_EXIT(
      {
        setenv("TESS_SCREEN_PNG", png.c_str(), 1);
        screen::start_headless();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(dir.exists("end.png"));
}

}  // namespace
