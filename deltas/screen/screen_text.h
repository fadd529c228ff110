// Text output of deltas on either kind of screen: GotoRowCol sets where the
// next text goes and PutText writes it there. With the coordinate-scaling
// switch on (the EGA/VGA graphics modes), positions are pixels and every
// character is painted with the 8 x 14 ROM font over a box in the
// background colour; with it off, positions are BIOS rows and columns and
// the BIOS character service writes at the cursor.
//
// Callers: the message boxes (deltas/screen/message_box.h) and the spinner of the
// flat rebuild. main sets the switch when it has set the video mode
// (ScreenTextState::coordinate_scaling, or SetCoordinateScaling).
#pragma once

#include <cstdint>

namespace deltas {

// The character cell of the graphics screen, in pixels.
constexpr int kCharWidth = 8;
constexpr int kCharHeight = 14;

// Bytes of one attribute table (pairs of attribute bytes for screen elements).
constexpr int kAttributeTableBytes = 50;

struct ScreenTextState {
  // 1: positions are pixels and output is graphic; 0: BIOS rows and columns.
  std::int16_t coordinate_scaling = 0;
  // Colours of graphics text, set by the message boxes.
  std::int16_t text_colour = 15;
  std::int16_t background_colour = 0;
  // The attribute table SelectFontTable chose (nothing reads it yet).
  std::uint8_t working_table[kAttributeTableBytes] = {};
};

ScreenTextState& screen_text_state();
// Back to the start values (for tests).
void reset_screen_text();

// The switch main sets after the video mode: 1 for display types 9, 11 and
// 12 (the 640 x 350 graphics modes deltas runs in), else 0. Returns it.
std::int16_t SetCoordinateScaling(int display_type);

// Switch on: the graphics position becomes x = second, y = first.
// Switch off: the BIOS cursor moves to row first, column second (clipped to
// the 80 x 25 screen by the BIOS service).
void GotoRowCol(int first, int second);

// Writes a zero-ended text at the output position (nullptr writes nothing).
// Graphics: the background box covers the 14 pixel rows ending at y, from x
// to x + 8 x length; the glyphs go into the character cells from column
// x / 8 (at most 79) and row (y / 14 - 1). Characters that would fall past
// column 79 are not painted. Text: see the BIOS rules in screen_text.cpp;
// the cursor ends after the text.
void PutText(const char* text);

// Copies the attribute table of the display type into the working table:
// table 0 for types 0, 2, 4, 10 and 12, table 2 for type 3, table 1 for all
// others. Returns 1.
int SelectFontTable(int display_type);
// One of the three tables (0-2); nullptr for another number.
const std::uint8_t* FontTable(int which);

}  // namespace deltas
