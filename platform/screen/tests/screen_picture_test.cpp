// What the screen shows: pictures (PNG), the text a terminal would show,
// and characters read back from the graphics framebuffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/bios_clock.h"
#include "platform/screen/cp437.h"
#include "platform/screen/graphics.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/mouse.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"
#include "testsupport/picture_reader.h"
#include "testsupport/scratch_dir.h"

namespace {

using testsupport::Picture;
using testsupport::read_picture;

void put_graphics_cell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  const std::uint8_t* font = video::rom_font_8x14();
  gfx::paint_glyph(x * 8, y * 14, font + 219 * 14, attr >> 4);
  gfx::paint_glyph(x * 8, y * 14, font + ch * 14, attr & 15);
}

TEST(ScreenPicture, TextScreenAsPng) {
  testsupport::ScratchDir dir;
  screen::start_headless();
  video::set_mode(video::kModeColourText80);
  std::uint16_t* cells = video::cell_store(video::kSegColour);
  cells[0] = 0x1FDB;  // white full block on blue
  cells[1] = 0xF820;  // blank with the blink bit: bright white background
  std::string error;
  ASSERT_TRUE(screen::write_png(dir.file("text.png"), &error)) << error;
  Picture p = read_picture(dir.file("text.png"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 350);
  EXPECT_EQ(p.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(p.at(7, 13), 0xFFFFFFu);
  EXPECT_EQ(p.at(8, 0), 0xFFFFFFu);   // background 15
  EXPECT_EQ(p.at(16, 0), 0x000000u);  // blank in attribute 07h
}

TEST(ScreenPicture, GraphicsFramebufferAsPng) {
  testsupport::ScratchDir dir;
  screen::start_headless();
  gfx::set_video_mode(video::kModeEga16);
  gfx::set_pixel(639, 349, 14);
  std::string error;
  ASSERT_TRUE(screen::write_png(dir.file("g.png"), &error)) << error;
  Picture p = read_picture(dir.file("g.png"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.at(639, 349), 0xFFFF55u);
  EXPECT_EQ(p.at(0, 0), 0u);
  EXPECT_FALSE(screen::write_png(dir.file("missing/dir/g.png"), &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  gfx::set_video_mode(gfx::kDefaultMode);
}

TEST(ScreenPicture, ScriptAsksForAPictureBeforeTheNextKey) {
  testsupport::ScratchDir dir;
  screen::start_headless("\"a\" PNG " + dir.file("k.png") + " \"b\"");
  video::set_mode(video::kModeColourText80);
  std::uint16_t* cells = video::cell_store(video::kSegColour);
  EXPECT_EQ(kbd::read_char(), 'a');
  cells[0] = 0x4F20;  // red, drawn after 'a' was read
  EXPECT_FALSE(dir.exists("k.png"));
  EXPECT_EQ(kbd::read_char(), 'b');
  Picture p = read_picture(dir.file("k.png"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.at(0, 0), 0xAA0000u);
}

// A key that ends a dialog is followed by the dialog's own ending (the poll
// for the mouse button's release, a press animation's timed wait) before
// the next dialog is drawn and waits: the picture shows that next dialog.
TEST(ScreenPicture, ScriptPictureWaitsForTheNextWaitForAKey) {
  testsupport::ScratchDir dir;
  screen::start_headless("\"a\" PNG " + dir.file("k.png") + " \"b\"");
  bios::use_virtual_clock(1000, 1);
  video::set_mode(video::kModeColourText80);
  std::uint16_t* cells = video::cell_store(video::kSegColour);
  EXPECT_EQ(kbd::read_char(), 'a');
  EXPECT_EQ(mouse::buttons(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(kbd::key_waiting());  // a timed wait: the key is not in yet
    bios::read_ticks();
  }
  EXPECT_FALSE(dir.exists("k.png"));
  cells[0] = 0x4F20;  // the next dialog
  int polls = 0;
  while (!kbd::key_waiting()) ++polls;
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(kbd::read_char(), 'b');
  Picture p = read_picture(dir.file("k.png"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.at(0, 0), 0xAA0000u);
  bios::use_real_clock();
}

// While a button is held the program waits on the mouse: a picture between
// a press and its release shows the drag.
TEST(ScreenPicture, ScriptPictureDuringADrag) {
  testsupport::ScratchDir dir;
  screen::start_headless("PRESS 2 0 PNG " + dir.file("d.png") + " RELEASE");
  video::set_mode(video::kModeColourText80);
  std::uint16_t* cells = video::cell_store(video::kSegColour);
  ASSERT_EQ(mouse::reset(), 0xFFFF);
  EXPECT_EQ(mouse::buttons(), mouse::kLeft);
  cells[2] = 0x2F20;               // green, drawn while the button is held
  EXPECT_EQ(mouse::buttons(), 0);  // the picture first, then the release
  EXPECT_TRUE(dir.exists("d.png"));
  Picture p = read_picture(dir.file("d.png"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.at(16, 0), 0x00AA00u);
}

// A monochrome adapter shows attributes by its own rules, not as colours:
// every attribute the dialogs draw with, and the rules' edge cases.
TEST(ScreenPicture, MonochromeAttributesAsTheAdapterShowsThem) {
  constexpr std::uint32_t kBlack = 0x000000, kGrey = 0xAAAAAA, kWhite = 0xFFFFFF;
  struct Case {
    std::uint8_t attr;
    std::uint32_t fg, bg;
    bool underline;
    const char* what;
  } cases[] = {
      {0x00, kBlack, kBlack, false, "blank"},
      {0x08, kBlack, kBlack, false, "blank: the drop shadow"},
      {0x80, kBlack, kBlack, false, "blank"},
      {0x88, kBlack, kBlack, false, "blank"},
      {0x70, kBlack, kGrey, false, "reverse"},
      {0x78, kBlack, kGrey, false, "reverse"},
      {0xF0, kBlack, kGrey, false, "reverse: the edit dialog's values"},
      {0xF8, kBlack, kGrey, false, "reverse"},
      {0x01, kGrey, kBlack, true, "underlined"},
      {0x09, kWhite, kBlack, true, "underlined, bright"},
      {0x81, kGrey, kBlack, true, "underlined, blinking"},
      {0x07, kGrey, kBlack, false, "normal"},
      {0xF7, kGrey, kBlack, false, "normal, blinking: the window"},
      {0xF1, kGrey, kBlack, false, "normal, blinking: the edit field"},
      {0xF3, kGrey, kBlack, false, "normal, blinking: a pressed button"},
      {0x0F, kWhite, kBlack, false, "bright: the selected row"},
      {0x1F, kWhite, kBlack, false, "bright: the edit field's selection"},
      {0x3F, kWhite, kBlack, false, "bright: frames, titles, buttons"},
      {0xBF, kWhite, kBlack, false, "bright, blinking"},
      {0xCF, kWhite, kBlack, false, "bright, blinking: the message box frame"},
      {0xFC, kWhite, kBlack, false, "bright, blinking: the T and C letters"},
  };
  testsupport::ScratchDir dir;
  screen::start_headless();
  ASSERT_TRUE(video::set_mode(video::kModeMonoText));
  std::uint16_t* cells = video::cell_store(video::kSegMono);
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i < n; ++i) cells[i * 2] = static_cast<std::uint16_t>(cases[i].attr << 8 | 'H');
  std::string error;
  ASSERT_TRUE(screen::write_png(dir.file("mono.png"), &error)) << error;
  Picture p = read_picture(dir.file("mono.png"));
  ASSERT_TRUE(p.ok());
  const std::uint8_t* h = video::rom_font_8x14() + 'H' * video::kFontHeight;
  for (int i = 0; i < n; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.what) + ", attribute " + std::to_string(c.attr));
    for (int r = 0; r < video::kFontHeight; ++r) {
      for (int b = 0; b < 8; ++b) {
        const bool set = (h[r] & (0x80 >> b)) || (c.underline && r == 12);
        ASSERT_EQ(p.at(i * 16 + b, r), set ? c.fg : c.bg) << "row " << r << ", pixel " << b;
      }
    }
  }
  // Hidden cells read back as blanks.
  EXPECT_EQ(screen::screen_text().substr(0, 10), "        H ");
  video::set_mode(video::kModeColourText80);
}

TEST(ScreenPicture, TextThatATerminalShows) {
  screen::start_headless();
  video::set_mode(video::kModeColourText80);
  std::uint16_t* cells = video::cell_store(video::kSegColour);
  const char* s = "OK [Ctrl-";
  for (int i = 0; s[i]; ++i) cells[80 + i] = static_cast<std::uint16_t>(0x3F00 | s[i]);
  cells[89] = 0x3F11;
  cells[90] = 0x3FD9;
  std::string text = screen::screen_text();
  std::string line1 = text.substr(text.find('\n') + 1);
  line1 = line1.substr(0, line1.find('\n'));
  EXPECT_EQ(line1.substr(0, line1.find(' ', 12)), "OK [Ctrl-\u25C4\u2518");
}

TEST(ScreenPicture, GraphicsCellsAreReadBackAsCharacters) {
  screen::start_headless();
  gfx::set_video_mode(video::kModeEga16);
  put_graphics_cell(0, 0, 'H', 0x3F);
  put_graphics_cell(1, 0, 'i', 0x3F);
  put_graphics_cell(2, 0, 0xC9, 0x1E);
  // A button's bevel across the label: the letters still read back.
  put_graphics_cell(5, 2, 'O', 0x3F);
  put_graphics_cell(6, 2, 'K', 0x3F);
  gfx::set_color(11);
  gfx::rectangle(gfx::Fill::Border, 40, 28, 55, 41);
  std::string text = screen::screen_text();
  EXPECT_EQ(text.substr(0, 2), "Hi");
  EXPECT_EQ(text.substr(2, 3), cp437::to_utf8(0xC9));
  std::size_t row2 = 0;
  for (int i = 0; i < 2; ++i) row2 = text.find('\n', row2) + 1;
  EXPECT_EQ(text.substr(row2 + 5, 2), "OK");
  gfx::set_video_mode(gfx::kDefaultMode);
}

// The lines of a text (UTF-8) as a list.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  return lines;
}

// The dialogs keep every cell they paint in the graphics-mode cell store: a
// terminal shows those cells where the pixels show them, so a bevelled
// button reads as its label, blanks included, between the bevel's lines.
TEST(ScreenPicture, GraphicsCellStoreIsShownWhereThePixelsShowIt) {
  screen::start_headless();
  gfx::set_video_mode(video::kModeEga16);
  std::uint16_t* store = video::cell_store(video::kSegGraphicsCells);
  auto put = [&](int x, int y, std::uint8_t ch, std::uint8_t attr) {
    store[y * 80 + x] = static_cast<std::uint16_t>(attr << 8 | ch);
    put_graphics_cell(x, y, ch, attr);
  };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 14; ++x) put(x, y, ' ', 0xF8);
  const char* label = "  OK  ";
  for (int i = 0; label[i]; ++i) put(4 + i, 2, label[i], 0x3F);
  put(2, 4, 0xC4, 0xF7);  // a frame line with the bevel's outline under it
  // The bevel around the label (cells 4-9 of row 2), as a button draws it.
  const int left = 32, top = 28, right = left + 6 * 8 - 1, bottom = top + 13;
  gfx::set_color(11);
  gfx::rectangle(gfx::Fill::Border, left, top, right, bottom);
  gfx::set_color(8);
  gfx::move_to(right, top);
  gfx::line_to(right, bottom);
  gfx::line_to(left, bottom);
  gfx::set_color(7);
  gfx::rectangle(gfx::Fill::Border, left - 1, top - 1, right + 1, bottom + 1);
  gfx::move_to(16, 4 * 14 + 13);
  gfx::line_to(23, 4 * 14 + 13);
  // A stored cell that the pixels do not show is read from the pixels.
  store[3 * 80 + 12] = 0x3F41;
  put_graphics_cell(12, 3, 'H', 0xF8);

  const std::vector<std::string> rows = lines_of(screen::screen_text());
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[1].substr(0, 4 + 6 * 3 + 4), "    \u2581\u2581\u2581\u2581\u2581\u2581    ");
  EXPECT_EQ(rows[2].substr(0, 14 + 2 * 2), "   \u2595  OK  \u258F   ");
  EXPECT_EQ(rows[3].substr(0, 14 + 6 * 2), "    \u2594\u2594\u2594\u2594\u2594\u2594  H ");
  EXPECT_EQ(rows[4].substr(0, 5), "  \u2500");
  gfx::set_video_mode(gfx::kDefaultMode);
}

}  // namespace
