// What the screen shows: pictures (PNG), the text a terminal would show,
// and characters read back from the graphics framebuffer.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "platform/screen/cp437.h"
#include "platform/screen/graphics.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"
#include "testsupport/scratch_dir.h"

namespace {

std::vector<std::uint8_t> read_png(const std::string& path, int* w, int* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> rgb;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  return rgb;
}

std::uint32_t rgb_at(const std::vector<std::uint8_t>& p, int x, int y) {
  std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 3;
  return static_cast<std::uint32_t>(p[i] << 16 | p[i + 1] << 8 | p[i + 2]);
}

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
  int w = 0, h = 0;
  auto p = read_png(dir.file("text.png"), &w, &h);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 350);
  EXPECT_EQ(rgb_at(p, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(rgb_at(p, 7, 13), 0xFFFFFFu);
  EXPECT_EQ(rgb_at(p, 8, 0), 0xFFFFFFu);   // background 15
  EXPECT_EQ(rgb_at(p, 16, 0), 0x000000u);  // blank in attribute 07h
}

TEST(ScreenPicture, GraphicsFramebufferAsPng) {
  testsupport::ScratchDir dir;
  screen::start_headless();
  gfx::set_video_mode(video::kModeEga16);
  gfx::set_pixel(639, 349, 14);
  std::string error;
  ASSERT_TRUE(screen::write_png(dir.file("g.png"), &error)) << error;
  int w = 0, h = 0;
  auto p = read_png(dir.file("g.png"), &w, &h);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(rgb_at(p, 639, 349), 0xFFFF55u);
  EXPECT_EQ(rgb_at(p, 0, 0), 0u);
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
  int w = 0, h = 0;
  auto p = read_png(dir.file("k.png"), &w, &h);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(rgb_at(p, 0, 0), 0xAA0000u);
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

}  // namespace
