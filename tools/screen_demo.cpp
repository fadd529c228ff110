// screen_demo: draws a framed box of cells in several colours and echoes
// every key code (as ReadKey would return it) and every click until Esc.
// With the argument "graphics" it works on the 640 x 350 graphics screen.
// Exit code 0 after Esc.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/screen/graphics.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/mouse.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"

namespace {

bool g_graphics = false;

void put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  if (x < 0 || x >= video::kColumns || y < 0 || y >= video::kRows) return;
  std::uint16_t* cells = video::cell_store(g_graphics ? video::kSegGraphicsCells : video::kSegColour);
  cells[y * video::kColumns + x] = static_cast<std::uint16_t>(attr << 8 | ch);
  if (g_graphics) {
    const std::uint8_t* font = video::rom_font_8x14();
    gfx::paint_glyph(x * 8, y * 14, font + 219 * 14, attr >> 4);
    gfx::paint_glyph(x * 8, y * 14, font + ch * 14, attr & 15);
  }
}

void text(int x, int y, const std::string& s, std::uint8_t attr, int width) {
  for (int i = 0; i < width; ++i)
    put(x + i, y, i < static_cast<int>(s.size()) ? static_cast<std::uint8_t>(s[i]) : ' ', attr);
}

void frame(int x, int y, int w, int h, std::uint8_t attr) {
  for (int i = 1; i < w - 1; ++i) {
    put(x + i, y, 0xCD, attr);
    put(x + i, y + h - 1, 0xCD, attr);
  }
  for (int j = 1; j < h - 1; ++j) {
    put(x, y + j, 0xBA, attr);
    put(x + w - 1, y + j, 0xBA, attr);
  }
  put(x, y, 0xC9, attr);
  put(x + w - 1, y, 0xBB, attr);
  put(x, y + h - 1, 0xC8, attr);
  put(x + w - 1, y + h - 1, 0xBC, attr);
}

}  // namespace

int main(int argc, char** argv) {
  g_graphics = argc > 1 && std::strcmp(argv[1], "graphics") == 0;
  screen::set_input_exhausted(3);
  if (g_graphics && !gfx::set_video_mode(video::kModeEga16)) {
    std::fprintf(stderr, "screen_demo: no graphics mode\n");
    return 2;
  }
  for (int y = 0; y < video::kRows; ++y) text(0, y, "", 0x17, video::kColumns);
  frame(10, 3, 60, 12, 0x1F);
  text(12, 4, "screen demo: type keys, click, Esc ends", 0x1E, 50);
  for (int c = 0; c < 16; ++c) put(12 + c, 6, 0xDB, static_cast<std::uint8_t>(c));
  text(12, 7, "\xB0\xB1\xB2\xDB\xDF\xDC \x11\xD9 \x18\x19\x1A\x1B", 0x4F, 20);
  video::set_cursor(10, 12);
  std::fprintf(stderr, "screen_demo: screen up\n");
  mouse::reset();
  std::string last = "keys:";
  int lines = 0;
  for (;;) {
    text(12, 9, last, 0x70, 56);
    video::set_cursor(9, 12 + static_cast<int>(last.size() < 56 ? last.size() : 55));
    screen::refresh();
    // Wait for a key or a click, as the dialogs do.
    while (!kbd::key_waiting() && !(mouse::buttons() & mouse::kLeft)) {}
    if (kbd::key_waiting()) {
      int c = kbd::read_char();
      if (c == 0) c = 256 + kbd::read_char();
      char buf[16];
      std::snprintf(buf, sizeof buf, " %d", c);
      if (last.size() > 48) last = "keys:";
      last += buf;
      if (c == 27) break;
    } else {
      int x = 0, y = 0;
      mouse::position(&x, &y);
      char buf[40];
      std::snprintf(buf, sizeof buf, "click %d,%d", x, y);
      text(12, 11 + (lines++ % 3), buf, 0x1A, 20);
      // Follows the pointer while the button is held.
      while (mouse::buttons() & mouse::kLeft) {
        int nx = 0, ny = 0;
        mouse::position(&nx, &ny);
        if (nx != x || ny != y) {
          x = nx;
          y = ny;
          std::snprintf(buf, sizeof buf, "drag %d,%d", x, y);
          text(40, 11, buf, 0x1A, 20);
          screen::refresh();
        }
      }
    }
  }
  // Written while the screen is up: it shows once the terminal is back.
  std::printf("screen_demo: typed %s\n", last.c_str());
  std::fflush(stdout);
  screen::stop();
  std::printf("screen_demo: bye\n");
  return 0;
}
