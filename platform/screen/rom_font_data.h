// The 8 x 14 font table that the build generates from the system's console
// font (rom_font_gen.cpp); reached through video::rom_font_8x14().
#pragma once

#include <cstdint>

namespace video {
extern const std::uint8_t kRomFont8x14[256 * 14];
}
