#include "dialogs/ega_glyph.h"

#include "platform/screen/graphics.h"
#include "platform/screen/video.h"

namespace dialogs {

namespace {
const std::uint8_t* rom_font = nullptr;
}

void EgaFontInit() { rom_font = video::rom_font_8x14(); }

void EgaDrawGlyph(int px, int py, std::uint8_t ch, int colour) {
  // A glyph painted before EgaFontInit would read through a null font
  // address; take the font now instead.
  if (!rom_font) EgaFontInit();
  gfx::paint_glyph(px, py, rom_font + ch * video::kFontHeight, colour & 0x0F);
}

}  // namespace dialogs
