// The PC's video memory and the video BIOS (interrupt 10h) as DOS programs
// see them: the 80 x 25 cell stores of the text screens (segments B000h and
// B800h) and of the graphics-mode cell array (A700h, display memory beyond
// the visible EGA page), the video mode, the cursor, the character calls and
// the 8 x 14 ROM font. What the cell stores hold is shown by the screen
// backend (screen_backend.h): a terminal, or nothing but PNG pictures.
#pragma once

#include <cstdint>

namespace video {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;

// Segments that name a cell store. A value below kSegMono names the
// graphics-mode store: that is how programs tell graphics from text.
constexpr std::uint16_t kSegMono = 0xB000;
constexpr std::uint16_t kSegColour = 0xB800;
constexpr std::uint16_t kSegGraphicsCells = 0xA700;

// BIOS video modes this PC offers.
constexpr int kModeColourText40 = 1;  // not offered: setting it fails
constexpr int kModeBwText80 = 2;      // 80 x 25 text, shown like mode 3
constexpr int kModeColourText80 = 3;  // 80 x 25 colour text, cells at B800h
constexpr int kModeMonoText = 7;      // 80 x 25 monochrome text, cells at B000h
constexpr int kModeEga16 = 16;        // 640 x 350, 16 colours (graphics.h)

// The 80 x 25 cell store of a segment: 2000 words, cell (x, y) at index
// y * 80 + x, low byte the code page 437 character, high byte the attribute.
// kSegMono and up to B7FFh: the monochrome store; B800h and up: the colour
// store; below B000h: the graphics-mode store. The pointer stays valid for
// the whole run; callers keep indexes within 0 .. 1999.
std::uint16_t* cell_store(std::uint16_t segment);

// Interrupt 10h, AH = 0Fh: the current mode.
int get_mode();
// Interrupt 10h, AH = 00h: sets the mode and clears its screen (text stores
// to blanks in attribute 07h, the graphics framebuffer to colour 0). Returns
// false, changing nothing, for a mode the adapter does not have (the
// monochrome adapter has only mode 7; the colour adapter 2, 3, 7 and 16).
bool set_mode(int mode);

// Interrupt 10h, AH = 02h / 03h: cursor position of the text screen (page 0;
// other pages are not kept). Rows 0 .. 24, columns 0 .. 79; values outside
// are clipped.
void set_cursor(int row, int column);
void get_cursor(int* row, int* column);
// Interrupt 10h, AH = 01h: cursor shape, start and end scan lines; a start
// line with bit 5 set (20h) hides the cursor.
void set_cursor_shape(int start_line, int end_line);
void get_cursor_shape(int* start_line, int* end_line);

// Interrupt 10h, AH = 08h: the character (low byte) and attribute (high
// byte) at the cursor of the current text screen; 0 in graphics mode.
std::uint16_t read_char_attr();
// Interrupt 10h, AH = 09h: writes the character with the attribute `count`
// times from the cursor on, without moving the cursor, stopping at the end
// of the screen. In graphics mode it paints the glyph in colour attr & 0Fh
// on colour 0 (bit 7 set: XOR onto what is there).
void write_char_attr(std::uint8_t ch, std::uint8_t attr, int count);
// Interrupt 10h, AH = 0Ah: the same, keeping the attributes on the screen
// (in graphics mode: in colour 15).
void write_char(std::uint8_t ch, int count);

// Interrupt 10h, AX = 1130h, BH = 2: the 8 x 14 ROM font, 256 characters of
// 14 bytes, one byte per scan line, bit 7 the leftmost pixel. Character 219
// is solid. The font is built from the console font that the system
// carries (see rom_font_8x14.cpp in the build tree).
const std::uint8_t* rom_font_8x14();
constexpr int kFontHeight = 14;

}  // namespace video
