// Box frames of code page 437 line characters.
#pragma once

#include <cstdint>

namespace dialogs {

// Frame types of DrawFrame; any other value draws single lines all round.
constexpr int kFrameDoubleTopBottom = 1;
constexpr int kFrameDoubleSides = 2;
constexpr int kFrameDouble = 3;
constexpr int kFrameBlankUnderlined = 4;

// The eight characters of a frame type: top-left, top-right, bottom-left,
// bottom-right, top line, bottom line, left side, right side.
const std::uint8_t* FrameSet(int type);

// Corners at (x, y) and (x + width - 1, y + height - 1).
int DrawFrame(int x, int y, int width, int height, int attribute, int type);

}  // namespace dialogs
