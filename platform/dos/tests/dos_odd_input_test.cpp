// Odd input to the DOS layer: dates without a real month, paths of odd
// shapes, and a link standing where a private file is to be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "testsupport/scratch_dir.h"

namespace {

TEST(DosClockInput, AFixedDateWithoutARealMonthHasAWeekdayAndReadsNoTable) {
  // None of these lies in 1 to 12, so none may be used as an index into a table of months. The
  // weekday has no right answer here and need only stay in 0 to 6.
  for (int month : {0, 13, -1, 99}) {
    dos::DateTime t;
    t.year = 2026;
    t.month = month;
    t.day = 21;
    dos::set_fixed_now(t);
    dos::DateTime n = dos::now();
    EXPECT_GE(n.weekday, 0) << month;
    EXPECT_LE(n.weekday, 6) << month;
  }
  dos::DateTime early;
  // In C++ the remainder of a negative number is negative or zero, so a year below zero could give
  // a weekday below zero.
  early.year = -5;
  early.month = 1;
  early.day = 1;
  dos::set_fixed_now(early);
  EXPECT_GE(dos::now().weekday, 0);
  dos::set_fixed_now(std::nullopt);
}

// The setting is read once per process: each case runs in a fresh one.
TEST(DosClockInput, ASettingWithoutARealMonthOrDayFixesNothing) {
  // In this style the child process runs the test binary anew, so it does not inherit a setting
  // already read by the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* setting :
       {"1999-13-05 10:00:00", "1999-00-05", "1999-02-00", "1999-02-32", "1999--3-05"}) {
    // The child exits with 0 when the setting was ignored, since the real clock does not say 1999.
    EXPECT_EXIT(
        {
          ::setenv("TESS_FAKE_NOW", setting, 1);
          std::exit(dos::now().year == 1999 ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << setting;
  }
  // The counterpart: a valid setting must take effect. 31 December 1999 was a Friday, weekday 5.
  EXPECT_EXIT(
      {
        ::setenv("TESS_FAKE_NOW", "1999-12-31 23:59:58", 1);
        std::exit(dos::now().year == 1999 && dos::now().weekday == 5 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DosPathInput, OddShapesResolveWithoutFault) {
  // Longer than the 255 bytes that common Linux file systems allow for one name, so lookups fail
  // and the spelling is kept.
  const std::string long_name(300, 'N');
  for (const std::string& path :
       {std::string(""), std::string(":"), std::string("C:"), std::string("\\"), std::string("\\\\"),
        std::string("a:b:c"), std::string("..\\..\\x"), std::string("C:..\\"), std::string("./.\\./"),
        long_name, "C:\\" + long_name + "\\" + long_name + ".DAT", std::string("1:\\x"),
        std::string("\xff\xfe:"), std::string("z")}) {
    std::string host = dos::host_path(path);
    EXPECT_FALSE(host.empty()) << path;
    dos::Handle h = -1;
    // Either outcome will do; the call just has to return, and an opened handle is closed.
    if (dos::open(path, dos::Access::Read, &h) == dos::kOk) dos::close(h);
  }
  EXPECT_EQ(dos::host_path("..\\..\\x"), "../../x");
}

TEST(DosFileInput, APrivateFileIsNeverMadeThroughALink) {
  testsupport::ScratchDir dir;
  namespace fs = std::filesystem;
  dir.write("target.txt", "precious");
  // One link leads to a file that could be overwritten, the other to a name that could be created;
  // the checks after the loop cover both.
  fs::create_symlink(dir.file("target.txt"), dir.file("link"));
  fs::create_symlink(dir.file("nowhere.txt"), dir.file("dangling"));
  for (const char* name : {"link", "dangling"}) {
    dos::Handle h = -1;
    EXPECT_NE(dos::create_private(dir.file(name), &h), dos::kOk) << name;
    EXPECT_EQ(h, -1);
  }
  EXPECT_EQ(dir.read("target.txt"), "precious");
  EXPECT_FALSE(fs::exists(dir.file("nowhere.txt")));
}

}  // namespace
