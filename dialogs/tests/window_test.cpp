/*
 * Checks opening and closing windows, writing text inside them, and the message and progress
 * windows built on them. WinColours sets the attributes from the detected screen, WinOpen saves
 * the background on request and draws the window, and WinClose puts the background back.
 * ShowMessage and ProgressOpen each work on a window of their own that lasts between calls and is
 * read here through MessageWindow and ProgressWindow. Their positions and heights follow from the
 * number of text lines.
 */
#include "dialogs/window.h"
#include "dialogs/progress_message.h"

#include <cstdio>
#include <vector>

#include <ostream>

#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

using DlgWindowTest = ScreenTest;

TEST_F(DlgWindowTest, ColoursFollowTheScreen) {
  Window w;
  EXPECT_EQ(WinColours(&w), 1);
  EXPECT_EQ(w.attr_normal, 0xF8);
  EXPECT_EQ(w.attr_second, 0x0F);
  EXPECT_EQ(w.attr_frame, 0x3F);
  // A lambda without captures converts to the plain function pointer of the hook. WinColours asks
  // the hook at each call, so the answer 0 for monochrome takes effect at once.
  screen_host().DetectScreen = []() -> std::int16_t { return 0; };
  EXPECT_EQ(WinColours(&w), 0);
  EXPECT_EQ(w.attr_normal, 0xF7);
}

TEST_F(DlgWindowTest, OpenDrawsFillFrameTitleAndShadow) {
  FillScreen(0x1F58);
  Window w;
  WinColours(&w);
  w.x = 10;
  w.y = 4;
  w.width = 20;
  w.height = 6;
  w.shadow = 1;
  w.title = "Title";
  w.frame_type = 3;
  WinOpen(&w);
  EXPECT_EQ(Char(10, 4), 0xC9);
  EXPECT_EQ(Text(17, 4, 5), "Title");  // column 10 + (20 - 5) / 2
  EXPECT_EQ(Attr(17, 4), 0x3F);
  EXPECT_EQ(Char(15, 6), ' ');
  EXPECT_EQ(Attr(15, 6), 0xF8);
  EXPECT_EQ(Attr(30, 5), 0x08);   // shadow right
  EXPECT_EQ(Attr(12, 10), 0x08);  // shadow below
  EXPECT_EQ(Char(12, 10), 'X');
}

// With no frame type set, the corner stays a blank in the normal attribute, yet the title is still
// centred in the top row, at (10 - 2) / 2 = 4.
TEST_F(DlgWindowTest, OpenWithoutFrameStillWritesTheTitle) {
  Window w;
  WinColours(&w);
  w.x = 0;
  w.y = 0;
  w.width = 10;
  w.height = 3;
  w.title = "Hi";
  WinOpen(&w);
  EXPECT_EQ(Text(4, 0, 2), "Hi");
  EXPECT_EQ(Char(0, 0), ' ');
  EXPECT_EQ(Attr(0, 0), 0xF8);
}

TEST_F(DlgWindowTest, OpenSavesTheBackgroundAndCloseRestoresIt) {
  FillScreen(0x1F58);
  std::vector<std::uint16_t> save(80 * 25);
  Window w;
  WinColours(&w);
  w.x = 70;
  w.y = 20;
  w.width = 10;
  w.height = 5;
  w.shadow = 1;
  w.frame_type = 1;
  // The caller owns this memory and must keep it until WinClose has copied it back. A save_flag of
  // -1 asks WinOpen to save, and 0 afterwards tells that it did.
  w.save_buffer = save.data();
  w.save_flag = -1;
  WinOpen(&w);
  EXPECT_EQ(w.save_flag, 0);
  EXPECT_EQ(w.saved_columns, 10);  // clipped at the right edge
  EXPECT_EQ(w.saved_rows, 5);      // and at the bottom
  EXPECT_EQ(Char(70, 20), 0xD5);
  WinClose(&w);
  for (int y = 20; y < 25; ++y)
    for (int x = 70; x < 80; ++x) ASSERT_EQ(ScrGetCell(x, y), 0x1F58);
}

TEST_F(DlgWindowTest, WinTextIsLimitedToTheWindow) {
  FillScreen(0x1F58);
  Window w;
  w.x = 10;
  w.y = 5;
  // The limit is the width less the starting column on both sides, 8 - 2 * 2 = 4. A shorter
  // length, such as 2, still wins over it.
  w.width = 8;  // 4 characters fit
  WinText(&w, 2, 1, "ABCDEFG", 0x70, 6);
  EXPECT_EQ(Text(12, 6, 5), "ABCDX");
  WinText(&w, 2, 2, "ABCDEFG", 0x70, 2);
  EXPECT_EQ(Text(12, 7, 3), "ABX");
  WinText(&w, 2, 3, "ABCDEFG", 0x70, -1);  // taken unsigned: the window's limit
  EXPECT_EQ(Text(12, 8, 5), "ABCDX");
}

TEST_F(DlgWindowTest, IncorrectPasswordMessageGeometry) {
  char line[32];
  // The padding counts as text: 22 characters give a width of 22 + 8 = 30 and a left edge of (80 -
  // 30) / 2 = 25. The words therefore start at column 4 of the window and are not centred by their
  // own length.
  std::snprintf(line, sizeof line, "%-22s", "Incorrect Password");
  ShowMessage(-1, line);
  const Window& w = MessageWindow();
  EXPECT_EQ(w.width, 30);
  EXPECT_EQ(w.x, 25);
  EXPECT_EQ(w.y, 7);
  EXPECT_EQ(w.height, 5);
  EXPECT_EQ(Text(25 + 4, 7 + 2, 18), "Incorrect Password");
  EXPECT_EQ(Attr(29, 9), 0xF8);
  EXPECT_EQ(Text(25 + 11, 7, 7), "Message");
  EXPECT_EQ(Char(26, 11), 0xDF);  // frame type 4: a bottom line of half blocks
  EXPECT_EQ(Attr(55, 8), 0x08);   // shadow
}

// The empty piece after the last line feed is a line too, so the message has 3 lines and a height
// of 7. Each further line moves the top up by one, from a base of 8 for messages and 6 for
// progress windows.
TEST_F(DlgWindowTest, MessageWithTrailingLineFeedCountsAnEmptyLine) {
  ShowMessage(-1, "one\ntwo\n");
  EXPECT_EQ(MessageWindow().height, 3 + 4);
  EXPECT_EQ(MessageWindow().y, 8 - 3);
  ProgressOpen("a\n");
  EXPECT_EQ(ProgressWindow().height, 2 + 6);
  EXPECT_EQ(ProgressWindow().y, 6 - 2);
}

TEST_F(DlgWindowTest, MessageLinesAreCutOnlyByALaterCall) {
  ShowMessage(-1, "abcdef");  // width 14: lines of 6 fit
  // A reference to the shared window, so it is still right after the second call. That call, with
  // 0 instead of -1, keeps the width of 14 and fits its longer text into it.
  const Window& w = MessageWindow();
  EXPECT_EQ(Text(w.x + 4, w.y + 2, 6), "abcdef");
  ShowMessage(0, "0123456789");
  EXPECT_EQ(Text(w.x + 4, w.y + 2, 7), "012345 ");  // cut to 6, at column max(3, (14 - 6) / 2)
}

struct BarCase {
  int percent;
  const char* bar;  // 30 cells: '#' for 219, '.' for 176, or the '-' / '+' of out-of-range values
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.percent << "%"; }

class DlgProgressBarTest : public ScreenTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(DlgProgressBarTest, BarShowsThePercentage) {
  ProgressOpen("Working");
  ProgressSet(GetParam().percent);
  const Window& w = ProgressWindow();
  std::string shown;
  for (int i = 0; i < 30; ++i) {
    // The bar has 30 cells from column 5 of the window, in the row above its bottom line. The
    // cells on both sides are checked below, so a bar that runs over is caught.
    const int c = Char(w.x + 5 + i, w.y + w.height - 2);
    shown.push_back(c == 219 ? '#' : c == 176 ? '.' : static_cast<char>(c));
  }
  EXPECT_EQ(shown, GetParam().bar);
  EXPECT_EQ(Char(w.x + 4, w.y + w.height - 2), ' ');
  EXPECT_EQ(Char(w.x + 35, w.y + w.height - 2), ' ');
}

// The results agree with percent * 30 / 100, rounded toward zero. So 50 fills 15 cells, 101 gives
// 30 and still looks full, and -3 gives 0 and looks empty. From 104 (31) and from -4 (-1) the
// value leaves the range, and the whole bar shows plus or minus signs.
INSTANTIATE_TEST_SUITE_P(Ends, DlgProgressBarTest,
                         ::testing::Values(BarCase{-1, ".............................."},
                                           BarCase{0, ".............................."},
                                           BarCase{50, "###############..............."},
                                           BarCase{100, "##############################"},
                                           BarCase{101, "##############################"},
                                           BarCase{104, "++++++++++++++++++++++++++++++"},
                                           BarCase{-3, ".............................."},
                                           BarCase{-4, "------------------------------"}),
                         [](const ::testing::TestParamInfo<BarCase>& param_info) {
                           const int p = param_info.param.percent;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the minus sign is spelled out.
                           return (p < 0 ? "minus" + std::to_string(-p) : std::to_string(p));
                         });

// One line of text gives a height of 1 + 6 = 7 and a top of 6 - 1 = 5. The width of 40 puts the
// left edge at (80 - 40) / 2 = 20 and the title at (40 - 8) / 2 = 16.
TEST_F(DlgWindowTest, ProgressWindowLayout) {
  ProgressOpen("Reading files");
  const Window& w = ProgressWindow();
  EXPECT_EQ(w.x, 20);
  EXPECT_EQ(w.y, 5);
  EXPECT_EQ(w.width, 40);
  EXPECT_EQ(w.height, 7);
  EXPECT_EQ(Text(20 + 13, 5 + 2, 13), "Reading files");  // column (40 - 13) / 2
  EXPECT_EQ(Text(20 + 16, 5, 8), "Progress");
}

}  // namespace
}  // namespace dialogs_test
