/*
 * Checks saving and restoring screen rectangles, window shadows and frames. ScrSave copies cells
 * into a buffer and records the size it really saved, and ScrRestore puts that part back. An
 * alloc_flag of -1 asks ScrSave to allocate the buffer; setting it to 1 before ScrRestore has the
 * buffer released as well. Shadows and frames are compared cell by cell, with attention to what
 * happens at the screen's edges.
 */
#include "dialogs/screen_save.h"
#include "dialogs/frames.h"

#include <vector>

#include <ostream>

#include "platform/dos/dos_heap.h"
#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

using DlgScreenSaveTest = ScreenTest;

// Gives neighbouring cells different characters, so that data put back one column or one row off
// is noticed. The mask keeps the character below 128 and the attribute stays 07h.
void Numbered() {
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) ScrPutCell(x, y, static_cast<std::uint16_t>(0x0700 | ((x + y * 3) & 0x7F)));
}

TEST_F(DlgScreenSaveTest, SaveAndRestoreARectangle) {
  Numbered();
  // The caller owns this buffer, 4 * 3 cells packed row by row without gaps. Cell (12, 6) is row
  // 1, column 2 of the rectangle and so sits at index 1 * 4 + 2 = 6.
  std::vector<std::uint16_t> buf(12);
  SaveRect r;
  r.x = 10;
  r.y = 5;
  r.width = 4;
  r.height = 3;
  r.buffer = buf.data();
  EXPECT_EQ(ScrSave(&r), 3);
  EXPECT_EQ(r.saved_width, 4);
  EXPECT_EQ(buf[1 * 4 + 2], ScrGetCell(12, 6));
  ScrBlank(10, 5, 4, 3, 0x1F);
  EXPECT_EQ(ScrRestore(&r), 3);
  // The value comes from the formula in Numbered, not from the buffer: 12 + 6 * 3 = 30, so the
  // cell is 071Eh.
  EXPECT_EQ(ScrGetCell(12, 6), 0x0700 | ((12 + 18) & 0x7F));
  EXPECT_EQ(ScrGetCell(13, 7), 0x0700 | ((13 + 21) & 0x7F));
}

// A rectangle to save and the size that ScrSave must report for it after clipping.
struct SaveCase {
  int x, y, width, height;
  int saved_width, saved_height;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << "at " << c.x << "," << c.y << " size " << c.width << "x" << c.height;
}

class DlgSaveClipTest : public ScreenTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(DlgSaveClipTest, SavedSizeIsClippedAndRestoreTouchesOnlyTheGrid) {
  const SaveCase& c = GetParam();
  Numbered();
  std::vector<std::uint16_t> before(2000);
  for (int i = 0; i < 2000; ++i) before[static_cast<std::size_t>(i)] = ScrGetCell(i % 80, i / 80);
  SaveRect r;
  r.x = static_cast<std::int16_t>(c.x);
  r.y = static_cast<std::int16_t>(c.y);
  r.width = static_cast<std::int16_t>(c.width);
  r.height = static_cast<std::int16_t>(c.height);
  r.alloc_flag = -1;
  EXPECT_EQ(ScrSave(&r), c.saved_height);
  EXPECT_EQ(r.saved_width, c.saved_width);
  EXPECT_EQ(r.saved_height, c.saved_height);
  EXPECT_EQ(r.alloc_flag, 0);
  // A buffer is expected even when one of the saved sizes is zero, so such a save has to be
  // released like the others.
  ASSERT_NE(r.buffer, nullptr);
  // Wipes the screen to 1F20h, so cells that ScrRestore puts back differ from those it must leave
  // alone.
  ScrBlank(0, 0, 80, 25, 0x1F);
  r.alloc_flag = 1;
  ScrRestore(&r);
  EXPECT_EQ(r.buffer, nullptr);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      const bool inside = x >= c.x && x < c.x + c.saved_width && y >= c.y && y < c.y + c.saved_height;
      ASSERT_EQ(ScrGetCell(x, y), inside ? before[static_cast<std::size_t>(y * 80 + x)] : 0x1F20)
          << x << "," << y;
    }
  }
  // Proves that the far heap has the buffer back, not merely that the pointer was cleared.
  EXPECT_EQ(dos::heap_blocks_out(dos::HeapSource::Far), 0u);
}

// Clipping works at the right and bottom edges: 70 + 20 is cut to 10 columns and 20 + 10 to 5
// rows. Negative positions keep their full size, and the part on the grid is what returns. Right
// of the screen the width is 0 but the height stays 5, so a nonzero result from ScrSave does not
// prove that any cell was saved.
INSTANTIATE_TEST_SUITE_P(Edges, DlgSaveClipTest,
                         ::testing::Values(SaveCase{70, 20, 20, 10, 10, 5},  // past the right and bottom edge
                                           SaveCase{0, 0, 80, 25, 80, 25},   // whole screen
                                           SaveCase{0, 0, 120, 40, 80,
                                                    25},                  // wider and taller than the screen
                                           SaveCase{-3, -2, 6, 4, 6, 4},  // from above and left of the screen
                                           SaveCase{85, 3, 5, 5, 0, 5},   // right of the screen
                                           SaveCase{3, 30, 5, 5, 5, 0}),  // below the screen
                         [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

TEST_F(DlgScreenSaveTest, SaveWithoutMemoryForTheBufferSavesNothing) {
  // The rectangle needs 40 * 10 cells of 2 bytes, 800 in all, so 64 bytes cannot hold it. The
  // failed save must leave a null pointer and zero sizes, which the restore then takes as nothing
  // to do.
  dos::heap_set_capacity(dos::HeapSource::Far, 64);
  SaveRect r;
  r.x = 0;
  r.y = 0;
  r.width = 40;
  r.height = 10;
  r.alloc_flag = -1;
  EXPECT_EQ(ScrSave(&r), 0);
  EXPECT_EQ(r.buffer, nullptr);
  EXPECT_EQ(r.saved_width, 0);
  EXPECT_EQ(r.saved_height, 0);
  r.alloc_flag = 1;
  EXPECT_EQ(ScrRestore(&r), 0);
  // The checks above are EXPECT and not ASSERT, so this line is reached even when one fails and
  // later tests get the normal limits back.
  dos::heap_reset_capacities();
}

TEST_F(DlgScreenSaveTest, ShadowFallsTwoColumnsRightAndOneRowDown) {
  FillScreen(0x1F58);
  ScrShadow(10, 5, 6, 4);  // window columns 10-15, rows 5-8
  // Right of the window: columns 16 and 17, rows 6 to 8.
  for (int y = 5; y <= 9; ++y) {
    for (int x = 9; x <= 18; ++x) {
      // The right strip starts one row below the window's top, and the lower strip is shifted two
      // columns, to 12 to 17. Only the attribute changes; the characters under the shadow stay
      // readable.
      const bool right = (x == 16 || x == 17) && y >= 6 && y <= 8;
      const bool below = y == 9 && x >= 12 && x <= 17;
      ASSERT_EQ(Attr(x, y), (right || below) ? 0x08 : 0x1F) << x << "," << y;
      ASSERT_EQ(Char(x, y), 'X');
    }
  }
}

// The window's right edge is at 60 + 20 = 80, so the side strip falls off and row 13 is shaded
// from column 62. In the second part 20 + 5 = 25 removes the lower strip instead. In the third the
// side strip covers columns -1 and 0, of which column 0 remains, in rows 0 to 2.
TEST_F(DlgScreenSaveTest, ShadowAtTheScreenEdges) {
  FillScreen(0x1F58);
  ScrShadow(60, 10, 20, 3);  // touches the last column: only the bottom row, to column 79
  EXPECT_EQ(Attr(79, 11), 0x1F);
  EXPECT_EQ(Attr(62, 13), 0x08);
  EXPECT_EQ(Attr(79, 13), 0x08);
  EXPECT_EQ(Attr(61, 13), 0x1F);
  EXPECT_EQ(Attr(0, 11), 0x1F);  // nothing wraps onto the next row
  EXPECT_EQ(Attr(0, 14), 0x1F);
  FillScreen(0x1F58);
  ScrShadow(10, 20, 10, 5);  // touches the last row: only the right columns
  EXPECT_EQ(Attr(20, 24), 0x08);
  EXPECT_EQ(Attr(21, 21), 0x08);
  EXPECT_EQ(Attr(12, 0), 0x1F);
  FillScreen(0x1F58);
  ScrShadow(-5, -3, 4, 5);  // a window off the top-left corner
  EXPECT_EQ(Attr(0, 0), 0x08);
  EXPECT_EQ(Attr(0, 2), 0x08);
  EXPECT_EQ(Attr(79, 0), 0x1F);
}

struct FrameCase {
  int type;
  // The order is top left, top right, bottom left, bottom right, then the top, bottom, left and
  // right lines.
  std::uint8_t chars[8];
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << "type " << c.type; }

class DlgFrameSetTest : public ScreenTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(DlgFrameSetTest, DrawsEveryCharacterOfTheSet) {
  const FrameCase& c = GetParam();
  FillScreen(0x0758);
  DrawFrame(10, 5, 5, 4, 0x3F, c.type);
  EXPECT_EQ(Char(10, 5), c.chars[0]);
  EXPECT_EQ(Char(14, 5), c.chars[1]);
  EXPECT_EQ(Char(10, 8), c.chars[2]);
  EXPECT_EQ(Char(14, 8), c.chars[3]);
  for (int x = 11; x <= 13; ++x) {
    EXPECT_EQ(Char(x, 5), c.chars[4]);
    EXPECT_EQ(Char(x, 8), c.chars[5]);
  }
  for (int y = 6; y <= 7; ++y) {
    EXPECT_EQ(Char(10, y), c.chars[6]);
    EXPECT_EQ(Char(14, y), c.chars[7]);
    EXPECT_EQ(Char(12, y), 'X');  // the inside is left alone
  }
  EXPECT_EQ(Attr(14, 8), 0x3F);
}

// Types 0 and 99 expect the same characters: a number without a set of its own falls back to the
// set of type 0.
INSTANTIATE_TEST_SUITE_P(Sets, DlgFrameSetTest,
                         ::testing::Values(FrameCase{1, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3}},
                                           FrameCase{2, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA}},
                                           FrameCase{3, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA}},
                                           FrameCase{4, {0x20, 0x20, 0x20, 0x20, 0x20, 0xDF, 0x20, 0x20}},
                                           FrameCase{0, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3}},
                                           FrameCase{99, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3}}),
                         [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// When two sides share cells, the one drawn last stays: bottom over top and right over left. These
// results pin the drawing order, so a reordered DrawFrame would fail here.
TEST_F(DlgScreenSaveTest, FramesOfHeightOrWidthOne) {
  DrawFrame(10, 5, 5, 1, 0x3F, 3);  // bottom corners over the top ones
  EXPECT_EQ(Char(10, 5), 0xC8);
  EXPECT_EQ(Char(14, 5), 0xBC);
  EXPECT_EQ(Char(12, 5), 0xCD);
  DrawFrame(20, 5, 1, 3, 0x3F, 3);  // right corners over the left ones
  EXPECT_EQ(Char(20, 5), 0xBB);
  EXPECT_EQ(Char(20, 7), 0xBC);
  EXPECT_EQ(Char(20, 6), 0xBA);
}

TEST_F(DlgScreenSaveTest, FramePastTheEdgesIsClipped) {
  FillScreen(0x0758);
  // The frame would reach column 84 and row 27. Its right corner is cut off, not moved in, so
  // column 79 still shows the top line, and nothing wraps to the start of row 23.
  DrawFrame(75, 22, 10, 6, 0x3F, 3);
  EXPECT_EQ(Char(75, 22), 0xC9);
  EXPECT_EQ(Char(79, 22), 0xCD);
  EXPECT_EQ(Char(0, 23), 'X');
}

}  // namespace
}  // namespace dialogs_test
