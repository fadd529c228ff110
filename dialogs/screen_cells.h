// The 80 x 25 grid of character cells that everything in the dialog library
// draws on. A cell is a 16-bit word: the code page 437 character in the low
// byte, the attribute in the high byte (bits 0-3 foreground, 4-7 background
// colour). In graphics mode the cells are kept in the invisible cell store
// and each stored cell is also painted as an 8 x 14 glyph.
//
// Every read and write is clipped to the grid: cells outside columns 0-79
// and rows 0-24 are neither written nor read (a read gives 0), whatever the
// position, width or count.
#pragma once

#include <cstdint>

namespace dialogs {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

void ScrPutCell(int x, int y, std::uint16_t cell);
std::uint16_t ScrGetCell(int x, int y);

// Writes the text's characters with one attribute from (x, y) rightwards,
// stopping at the NUL or after `width` characters (0 or less: nothing).
int ScrPutText(int x, int y, const char* text, int attribute, int width);
// The text left-aligned, cut or padded with blanks to exactly `width` cells.
int ScrPutPadded(int x, int y, const char* text, int attribute, int width);
// The same cell at (x + i, y) for i from 0 to count - 1.
int ScrPutRepeat(int x, int y, std::uint16_t cell, std::uint16_t count);
// `height` rows of `width` blanks in the attribute, from row y downwards.
int ScrBlank(int x, int y, int width, int height, int attribute);

// The blinking cursor of the text screen (the BIOS cursor). Windows and
// dialogs keep it hidden; a focused edit field shows it on its cursor cell.
void hide_text_cursor();
void show_text_cursor_at(int x, int y);
// True when the cursor is shown on one of the cells x .. x + width - 1 of
// row y.
bool text_cursor_within(int x, int y, int width);

inline std::uint16_t MakeCell(int ch, int attribute) {
  return static_cast<std::uint16_t>(((attribute & 0xFF) << 8) | (ch & 0xFF));
}

}  // namespace dialogs
