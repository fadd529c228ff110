/*
 * Writes a box outline as cells: picks eight characters by frame type, then sets the corners, the
 * two horizontal edges and the two vertical ones. The inside is left as it was.
 */
#include "dialogs/frames.h"

#include "dialogs/screen_cells.h"

namespace dialogs {

namespace {
constexpr std::uint8_t kSets[5][8] = {
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3}, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA}, {0x20, 0x20, 0x20, 0x20, 0x20, 0xDF, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},
};
}  // namespace

// Types 1 to 4 use rows 0 to 3; any other value, such as 0 or 99, takes the fifth.
const std::uint8_t* FrameSet(int type) { return (type >= 1 && type <= 4) ? kSets[type - 1] : kSets[4]; }

int DrawFrame(int x, int y, int width, int height, int attribute, int type) {
  const std::uint8_t* f = FrameSet(type);
  const int right = x + width - 1;
  const int bottom = y + height - 1;
  ScrPutCell(x, y, MakeCell(f[0], attribute));
  ScrPutCell(right, y, MakeCell(f[1], attribute));
  ScrPutCell(x, bottom, MakeCell(f[2], attribute));
  ScrPutCell(right, bottom, MakeCell(f[3], attribute));
  // The corners are left out: with width 2, right - 1 equals x and the loop makes no pass.
  for (int c = x + 1; c <= right - 1; ++c) {
    ScrPutCell(c, y, MakeCell(f[4], attribute));
    ScrPutCell(c, bottom, MakeCell(f[5], attribute));
  }
  for (int r = y + 1; r <= bottom - 1; ++r) {
    ScrPutCell(x, r, MakeCell(f[6], attribute));
    ScrPutCell(right, r, MakeCell(f[7], attribute));
  }
  return 0;
}

}  // namespace dialogs
