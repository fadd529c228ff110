// A headless PC screen for deltas' screen tests: the EGA 640 x 350 mode
// (or colour text), the ROM font, the graphics library in its start state,
// deltas' text output and message boxes reset, and the library's log lines
// caught through the echo hook.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "deltas/screen/message_box.h"
#include "deltas/screen/screen_text.h"
#include "dialogs/ega_glyph.h"
#include "platform/dos/dos_heap.h"
#include "platform/screen/graphics.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"

namespace deltas_test {

struct InputExhausted : std::runtime_error {
  InputExhausted() : std::runtime_error("input exhausted") {}
};

class DeltasScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::start_headless("");
    screen::set_input_exhausted(1, [] { throw InputExhausted(); });
    video::set_mode(video::kModeEga16);
    gfx::set_fill_mask(nullptr);
    gfx::set_write_mode(gfx::WriteMode::Pset);
    gfx::set_color(15);
    dialogs::EgaFontInit();
    deltas::reset_screen_text();
    deltas::reset_message_boxes();
    deltas::SetCoordinateScaling(11);
    dblib::reset_library_settings();
    dblib::library_settings().log_echo = 1;
    dblib::HostHooks hooks;
    hooks.DebugMessage = [this](const std::string& text) { log.push_back(text); };
    dblib::set_host_hooks(hooks);
  }
  void TearDown() override {
    deltas::reset_message_boxes();
    dblib::set_host_hooks({});
    dblib::reset_library_settings();
    dos::heap_reset_capacities();
  }

  void UseText() {
    video::set_mode(video::kModeColourText80);
    deltas::SetCoordinateScaling(8);
  }
  void Script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(screen::set_key_script(text, &error)) << error;
  }
  // Paints the whole screen one colour.
  static void Paint(int colour) {
    gfx::set_color(colour);
    gfx::rectangle(gfx::Fill::Interior, 0, 0, gfx::kWidth - 1, gfx::kHeight - 1);
  }
  static std::vector<std::uint8_t> Frame() {
    return std::vector<std::uint8_t>(gfx::framebuffer(), gfx::framebuffer() + gfx::kWidth * gfx::kHeight);
  }
  // The n characters painted in `colour` from pixel (px, py) rightwards, one
  // 8 x 14 cell each, read back by their glyphs ('?' for a cell whose pixels
  // of that colour form no printable character).
  static std::string TextAt(int px, int py, int n, int colour) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      char found = '?';
      for (int ch = 32; ch < 127; ++ch) {
        if (GlyphAt(px + 8 * i, py, static_cast<char>(ch), colour)) {
          found = static_cast<char>(ch);
          break;
        }
      }
      out.push_back(found);
    }
    return out;
  }
  // True when the glyph of ch stands at (px, py) in the colour: its set bits
  // in that colour, its clear bits in another.
  static bool GlyphAt(int px, int py, char ch, int colour) {
    const std::uint8_t* rows = video::rom_font_8x14() + static_cast<std::uint8_t>(ch) * video::kFontHeight;
    for (int r = 0; r < video::kFontHeight; ++r)
      for (int b = 0; b < 8; ++b) {
        bool set = rows[r] & (0x80 >> b);
        if ((gfx::get_pixel(px + b, py + r) == colour) != set) return false;
      }
    return true;
  }

  std::vector<std::string> log;
};

}  // namespace deltas_test
