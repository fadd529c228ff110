// A headless screen for one test: colour text mode (or the EGA graphics
// mode), a virtual BIOS clock that moves one tick per read, the standard
// screen detection, and helpers that read cells back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "dialogs/ega_glyph.h"
#include "dialogs/screen_cells.h"
#include "dialogs/screen_host.h"
#include "platform/screen/bios_clock.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"

namespace dialogs_test {

// Thrown when a read would wait for input that can never come.
struct InputExhausted : std::runtime_error {
  InputExhausted() : std::runtime_error("input exhausted") {}
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen as a new process finds it: an earlier test may have left
    // pixels on the graphics screen or another video mode.
    screen::reset_screen_state();
    screen::start_headless("");
    screen::set_input_exhausted(1, [] { throw InputExhausted(); });
    bios::use_virtual_clock(1000, 1);
    video::set_mode(video::kModeColourText80);
    dialogs::reset_screen_host();
    dialogs::screen_host().DetectScreen = dialogs::DetectScreenPc;
    dialogs::DetectScreen();
  }

  // The EGA 640 x 350 mode with its cell store and the ROM font.
  void UseGraphics() {
    video::set_mode(video::kModeEga16);
    dialogs::DetectScreen();
    dialogs::EgaFontInit();
  }

  // Keys and clicks for what follows (see the key script words).
  void Script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(screen::set_key_script(text, &error)) << error;
  }

  static int Char(int x, int y) { return dialogs::ScrGetCell(x, y) & 0xFF; }
  static int Attr(int x, int y) { return dialogs::ScrGetCell(x, y) >> 8; }
  // n characters of row y from column x.
  static std::string Text(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(Char(x + i, y)));
    return s;
  }
  // Fills the screen with one cell, to see what a routine leaves alone.
  static void FillScreen(std::uint16_t cell) {
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x) dialogs::ScrPutCell(x, y, cell);
  }
};

}  // namespace dialogs_test
