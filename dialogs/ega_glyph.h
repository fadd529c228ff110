// Text on the EGA/VGA 640 x 350 16-colour graphics screen: characters of
// the video BIOS's 8 x 14 ROM font painted in one colour. The cell layer
// paints its cells with these; deltas uses them for its own graphics text.
#pragma once

#include <cstdint>

namespace dialogs {

// Asks the video BIOS for the 8 x 14 ROM font and keeps its address.
void EgaFontInit();

// Paints the 14 scan lines of the character at pixel (px, py) in the colour:
// set bits of the glyph take the colour, the other pixels keep theirs. px
// is meant to be a multiple of 8. Pixels off the screen are not touched.
void EgaDrawGlyph(int px, int py, std::uint8_t ch, int colour);

}  // namespace dialogs
