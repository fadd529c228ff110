// The session chooser, the month chooser and the password dialog driven
// headless from key scripts; pictures of each under the build folder.
#include "memberimport/dialogs/session_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "dialogs/screen_host.h"
#include "dialogs/window.h"
#include "memberimport/dialogs/screen_setup.h"
#include "platform/dos/dos_clock.h"
#include "testsupport/screen_fixture.h"
#include "testsupport/test_paths.h"

namespace {

using namespace memberimport;

std::string Picture(const std::string& name) {
  const std::string path = testsupport::picture_dir("memberimport") + "/" + name;
  std::filesystem::remove(path);
  return path;
}

const char* const kSessions[] = {"Smith family 1995", "Retirement plan", "Budget 1996"};
const char* const kNotices[] = {"You can only import one Tessaloranthe 1.12",
                                "session into a Tessaloranthe 3.1 member.", nullptr};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

class MiDialogTest : public dialogs_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    InitScreenAndMouse();
  }
  // Runs a list chooser and expects the whole script to be used.
  int Choose(const std::string& keys, const char* const* items, int count, const char* title,
             const char* const* notices) {
    Script(keys);
    const int r = ListChooserDialog(items, count, title, notices);
    EXPECT_TRUE(screen::key_script_used_up()) << keys;
    return r;
  }
  // The single-line frame (attribute F7h) with these corners.
  static void ExpectFrame(int left, int top, int right, int bottom) {
    EXPECT_EQ(Char(left, top), 0xDA);
    EXPECT_EQ(Char(right, top), 0xBF);
    EXPECT_EQ(Char(left, bottom), 0xC0);
    EXPECT_EQ(Char(right, bottom), 0xD9);
    EXPECT_EQ(Char(left, top + 1), 0xB3);
    EXPECT_EQ(Char(left + 1, top), 0xC4);
    EXPECT_EQ(Attr(left, top), 0xF7);
  }
};

TEST_F(MiDialogTest, SessionChooserGeometryTextsAndKeys) {
  const std::string png = Picture("session-list.png");
  EXPECT_EQ(Choose("DOWN PNG " + png + " CTRL-ENTER", kSessions, 3, "QV Session Names", kNotices), 1);
  EXPECT_TRUE(std::filesystem::exists(png));
  // window rows 4 to 22, columns 14 to 63, title centred on the top row
  EXPECT_EQ(Text(31, 4, 16), "QV Session Names");
  EXPECT_EQ(Attr(31, 4), 0x3F);
  EXPECT_EQ(Attr(15, 5), 0xF8);
  EXPECT_EQ(Attr(15, 22), 0x3F);  // the underlined bottom row of the frame
  EXPECT_NE(Attr(15, 23), 0x3F);
  EXPECT_EQ(Text(16, 6, 42), "You can only import one Tessaloranthe 1.12");
  EXPECT_EQ(Text(16, 7, 40), "session into a Tessaloranthe 3.1 member.");
  EXPECT_EQ(Attr(16, 6), 0xF8);
  // the single-line frame around the list; the scroll bar stands in its
  // right side
  ExpectFrame(19, 8, 58, 19);
  EXPECT_EQ(Char(58, 9), 30);
  EXPECT_EQ(Char(58, 18), 31);
  // the rows: 37 cells each, the selected one in the second attribute
  EXPECT_EQ(Text(20, 9, 37), std::string("Smith family 1995") + std::string(20, ' '));
  EXPECT_EQ(Attr(20, 9), 0xF8);
  EXPECT_EQ(Text(20, 10, 15), "Retirement plan");
  EXPECT_EQ(Attr(20, 10), 0x0F);
  EXPECT_EQ(Text(20, 11, 11), "Budget 1996");
  // buttons on row 20
  EXPECT_EQ(Text(20, 20, 16), "  Cancel [Esc]  ");
  EXPECT_EQ(Text(42, 20, 16), kOkButtonLabel);
  EXPECT_EQ(Attr(42, 20), 0x3F);
  // the shadow right of the window
  EXPECT_EQ(Attr(64, 10), 0x08);
}

TEST_F(MiDialogTest, ChooserResults) {
  struct Case {
    const char* keys;
    int result;
  } cases[] = {
      {"CTRL-ENTER", 0},
      {"END CTRL-ENTER", 2},
      {"DOWN DOWN DOWN DOWN CTRL-ENTER", 2},  // Down on the last entry changes nothing
      {"DOWN ESC", -1},
      {"DOWN ENTER TAB CTRL-ENTER", 1},  // Enter is the list's and moves nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(Choose(c.keys, kSessions, 3, "QV Session Names", kNotices), c.result) << c.keys;
}

TEST_F(MiDialogTest, ChooserButtonsTakeClicks) {
  EXPECT_EQ(Choose("DOWN CLICK 45 20", kSessions, 3, "QV Session Names", kNotices), 1);
  EXPECT_EQ(Choose("DOWN CLICK 25 20", kSessions, 3, "QV Session Names", kNotices), -1);
  // a click on a row selects it; OK then returns it
  EXPECT_EQ(Choose("CLICK 25 11 CTRL-ENTER", kSessions, 3, "QV Session Names", kNotices), 2);
}

TEST_F(MiDialogTest, MonthChooserWithoutNotices) {
  const std::string png = Picture("month-list.png");
  EXPECT_EQ(Choose("PGDN PGDN PNG " + png + " CTRL-ENTER", kMonths, 12, "Select Month To Import", nullptr),
            11);
  EXPECT_TRUE(std::filesystem::exists(png));
  // rows 5 to 20; the list from row 7, the buttons on row 18
  EXPECT_EQ(Text(28, 5, 22), "Select Month To Import");
  ExpectFrame(19, 6, 58, 17);
  EXPECT_EQ(Text(20, 7, 8), "March   ");  // scrolled: entries 2 to 11
  EXPECT_EQ(Text(20, 16, 8), "December");
  EXPECT_EQ(Attr(20, 16), 0x0F);
  EXPECT_EQ(Text(20, 18, 16), "  Cancel [Esc]  ");
  EXPECT_EQ(Text(42, 18, 16), kOkButtonLabel);
  EXPECT_EQ(Attr(15, 20), 0x3F);
  EXPECT_NE(Attr(15, 21), 0x3F);
}

TEST_F(MiDialogTest, PasswordDialogIsMaskedAndFramed) {
  const std::string png = Picture("password.png");
  char buffer[kPasswordMaxLength + 1] = "old";
  Script("\"Secret\" PNG " + png + " CTRL-ENTER");
  EXPECT_EQ(PasswordDialog(buffer), 0);
  EXPECT_STREQ(buffer, "Secret");
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_EQ(Text(33, 7, 14), "Enter Password");
  EXPECT_EQ(Attr(33, 7), 0x3F);
  // six stars, the cursor cell, blanks; no typed letter anywhere
  EXPECT_EQ(Text(36, 10, 8), "******  ");
  EXPECT_EQ(Attr(36, 10), 0xF1);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_NE(Char(x, y), 'S') << x << "," << y;
  ExpectFrame(35, 9, 44, 11);
  EXPECT_EQ(Text(23, 14, 16), "  Cancel [Esc]  ");
  EXPECT_EQ(Text(41, 14, 16), kOkButtonLabel);
  EXPECT_EQ(Attr(60, 10), 0x08);  // shadow
}

TEST_F(MiDialogTest, PasswordDialogResults) {
  struct Case {
    const char* keys;
    int result;
    const char* text;
  } cases[] = {
      {"ESC", -1, ""},
      {"\"abc\" ESC", -1, "abc"},
      {"CTRL-ENTER", 0, ""},
      {"\"abcdefghij\" CTRL-ENTER", 0, "abcdefgj"},            // a full field: the last character is replaced
      {"\"abc\" BACKSPACE \"d\" ENTER CTRL-ENTER", 0, "abd"},  // Enter moves nowhere
      {"\"abc\" CLICK 45 14", 0, "abc"},
      {"\"abc\" CLICK 25 14", -1, "abc"},
  };
  for (const Case& c : cases) {
    char buffer[kPasswordMaxLength + 1] = "prefill";
    Script(c.keys);
    EXPECT_EQ(PasswordDialog(buffer), c.result) << c.keys;
    EXPECT_STREQ(buffer, c.text) << c.keys;
    EXPECT_TRUE(screen::key_script_used_up()) << c.keys;
  }
}

TEST_F(MiDialogTest, GraphicsScreenDialogsWithTheMouse) {
  UseGraphics();
  InitScreenAndMouse();
  EXPECT_EQ(dialogs::screen_host().graphics_mode, 1);
  EXPECT_EQ(dialogs::screen_host().screen_seg, 0xA700);
  const std::string list_png = Picture("session-list-graphics.png");
  EXPECT_EQ(
      Choose("CLICK 25 11 PNG " + list_png + " CLICK 45 20", kSessions, 3, "QV Session Names", kNotices), 2);
  EXPECT_TRUE(std::filesystem::exists(list_png));
  const std::string pw_png = Picture("password-graphics.png");
  char buffer[kPasswordMaxLength + 1];
  Script("\"pw\" PNG " + pw_png + " CLICK 45 14");
  EXPECT_EQ(PasswordDialog(buffer), 0);
  EXPECT_STREQ(buffer, "pw");
  EXPECT_TRUE(std::filesystem::exists(pw_png));
  EXPECT_EQ(Text(36, 10, 3), "** ");
}

TEST_F(MiDialogTest, ScreenSetUpOnAColourTextScreen) {
  dialogs::reset_screen_host();
  dialogs::screen_host().have_mouse = 1;
  InitScreenAndMouse();
  const dialogs::ScreenHost& host = dialogs::screen_host();
  EXPECT_EQ(host.DetectScreen, &memberimport::DetectScreen);
  EXPECT_EQ(host.have_mouse, 0);  // the mouse is never used on a text screen
  EXPECT_EQ(host.graphics_mode, 0);
  EXPECT_EQ(host.screen_seg, 0xB800);
  EXPECT_EQ(memberimport::DetectScreen(), 1);
}

// The adapter is chosen once per process, so the monochrome one is seen in
// a process of its own.
TEST(MiScreenMonoTest, MonochromeAdapterGivesMonochromeWindows) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dos::set_env("TESS_VIDEO", "mono");
        screen::start_headless("");
        dialogs::reset_screen_host();
        InitScreenAndMouse();
        const dialogs::ScreenHost& host = dialogs::screen_host();
        dialogs::Window w;
        const int colour = dialogs::WinColours(&w);
        std::exit(colour == 0 && host.screen_seg == 0xB000 && host.graphics_mode == 0 &&
                          host.have_mouse == 0 && w.attr_normal == 0xF7
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
