/*
 * Checks the routines that read and write single screen cells, in text mode and in graphics mode.
 * A cell is a 16-bit word with the attribute in the high byte and the character in the low byte,
 * on a grid of 80 by 25. Text mode ends at the cell store; graphics mode keeps the cell too and
 * paints its glyph into a box of 8 by 14 pixels. Many tests first fill the screen with 'X' in
 * attribute 07h, so that a write in the wrong place shows up.
 */
#include "dialogs/screen_cells.h"

#include <ostream>

#include "platform/screen/graphics.h"
#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

using DlgScreenCellsTest = ScreenTest;

TEST_F(DlgScreenCellsTest, TextModeStoresCellsInTheColourStore) {
  ScrPutCell(3, 4, 0x1E41);
  EXPECT_EQ(ScrGetCell(3, 4), 0x1E41);
  // Rows lie one after another in the store, so cell (3, 4) is word 4 * 80 + 3 = 323.
  EXPECT_EQ(video::cell_store(video::kSegColour)[4 * 80 + 3], 0x1E41);
  EXPECT_EQ(gfx::get_pixel(3 * 8, 4 * 14), 0);  // text mode paints nothing
}

// The width is an upper limit, not a field to fill: "AB" with width 5 leaves the three cells after
// it as they were. Zero and negative widths write nothing.
TEST_F(DlgScreenCellsTest, PutTextStopsAtWidthOrNul) {
  FillScreen(0x0758);  // 'X'
  ScrPutText(10, 2, "ABCDEFG", 0x1F, 3);
  EXPECT_EQ(Text(10, 2, 4), "ABCX");
  EXPECT_EQ(Attr(12, 2), 0x1F);
  ScrPutText(10, 3, "AB", 0x1F, 5);
  EXPECT_EQ(Text(10, 3, 5), "ABXXX");
  EXPECT_EQ(Attr(12, 3), 0x07);
  ScrPutText(10, 4, "AB", 0x1F, 0);
  ScrPutText(10, 4, "AB", 0x1F, -2);
  EXPECT_EQ(Text(10, 4, 2), "XX");
}

TEST_F(DlgScreenCellsTest, PutPaddedPadsWithBlanksInTheAttribute) {
  FillScreen(0x0758);
  // Unlike ScrPutText this fills the whole width: two letters and three blanks, columns 10 to 14,
  // all in the new attribute.
  ScrPutPadded(10, 2, "AB", 0x1F, 5);
  EXPECT_EQ(Text(10, 2, 6), "AB   X");
  EXPECT_EQ(Attr(14, 2), 0x1F);
  ScrPutPadded(10, 3, "ABCDEFG", 0x1F, 3);
  EXPECT_EQ(Text(10, 3, 4), "ABCX");
}

TEST_F(DlgScreenCellsTest, RepeatAndBlankOfZeroWriteNothing) {
  FillScreen(0x0758);
  ScrPutRepeat(5, 5, 0x1F41, 0);
  // The fourth argument is the height, so zero rows means no write even with a width of 10. The 2
  // by 2 call further down clears rows 6 and 7 and must leave row 8.
  ScrBlank(5, 6, 10, 0, 0x1F);
  EXPECT_EQ(Char(5, 5), 'X');
  EXPECT_EQ(Char(5, 6), 'X');
  ScrPutRepeat(5, 5, 0x1F41, 3);
  EXPECT_EQ(Text(5, 5, 4), "AAAX");
  ScrBlank(5, 6, 2, 2, 0x2F);
  EXPECT_EQ(Text(5, 6, 3), "  X");
  EXPECT_EQ(Text(5, 7, 3), "  X");
  EXPECT_EQ(Attr(6, 7), 0x2F);
  EXPECT_EQ(Char(5, 8), 'X');
}

// Writes that reach past the grid change only the cells on it and never
// touch memory beside the cell store.
struct ClipCase {
  const char* what;
  int x, y, width;
  int first_column, last_column;  // cells of row y that change, -1 none
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.what; }

class DlgScreenClipTest : public ScreenTest, public ::testing::WithParamInterface<ClipCase> {};

// The whole grid is compared, not just row y, because in a linear store an unclipped write would
// run on into a neighbouring row.
TEST_P(DlgScreenClipTest, PaddedWritesAreClipped) {
  const ClipCase& c = GetParam();
  FillScreen(0x0758);
  ScrPutPadded(c.x, c.y, "", 0x1F, c.width);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      const bool changed = y == c.y && c.first_column >= 0 && x >= c.first_column && x <= c.last_column;
      ASSERT_EQ(Char(x, y), changed ? ' ' : 'X') << c.what << " at " << x << "," << y;
    }
  }
}

// The part off the screen is dropped, not shifted. Ten cells from column -5 cover -5 to 4, so 0 to
// 4 change; twenty cells from column 70 would end at 89 and stop at 79.
INSTANTIATE_TEST_SUITE_P(Edges, DlgScreenClipTest,
                         ::testing::Values(ClipCase{"full row", 0, 3, 80, 0, 79},
                                           ClipCase{"wider than the screen", 0, 3, 200, 0, 79},
                                           ClipCase{"past the right edge", 70, 3, 20, 70, 79},
                                           ClipCase{"from a negative column", -5, 3, 10, 0, 4},
                                           ClipCase{"right of the screen", 85, 3, 10, -1, -1},
                                           ClipCase{"below the screen", 0, 25, 10, -1, -1},
                                           ClipCase{"above the screen", 0, -1, 10, -1, -1},
                                           ClipCase{"negative width", 5, 3, -4, -1, -1}),
                         [](const ::testing::TestParamInfo<ClipCase>& param_info) {
                           return "case" + std::to_string(param_info.index);
                         });

TEST_F(DlgScreenCellsTest, CellsOffTheGridReadAsZeroAndAreNotWritten) {
  FillScreen(0x0758);
  ScrPutCell(80, 0, 0x1F41);  // would be cell (0, 1) without clipping
  ScrPutCell(-1, 1, 0x1F41);  // would be cell (79, 0)
  ScrPutCell(0, 25, 0x1F41);
  EXPECT_EQ(Char(0, 1), 'X');
  EXPECT_EQ(Char(79, 0), 'X');
  EXPECT_EQ(ScrGetCell(80, 0), 0);
  EXPECT_EQ(ScrGetCell(-1, 0), 0);
  EXPECT_EQ(ScrGetCell(0, -1), 0);
  EXPECT_EQ(ScrGetCell(0, 25), 0);
  // The count is taken as a large positive number, not as -1: the run fills columns 75 to 79 and
  // ends at the edge of the row.
  ScrPutRepeat(75, 0, 0x1F41, 0xFFFF);
  EXPECT_EQ(Text(74, 0, 6), "XAAAAA");
  EXPECT_EQ(Char(0, 1), 'X');
  ScrPutText(78, 2, "ABCDEF", 0x1F, 6);
  EXPECT_EQ(Text(78, 2, 2), "AB");
  EXPECT_EQ(Char(0, 3), 'X');
}

TEST_F(DlgScreenCellsTest, GraphicsModeKeepsTheCellAndPaintsItsGlyph) {
  UseGraphics();
  EXPECT_EQ(screen_host().screen_seg, video::kSegGraphicsCells);
  // Cell (2, 1) covers pixels 16 to 23 across and 14 to 27 down. Attribute 1Eh splits into
  // foreground 0Eh and background 1, so the full block and the blank each give one plain colour.
  ScrPutCell(2, 1, MakeCell(219, 0x1E));  // full block: every pixel foreground
  EXPECT_EQ(ScrGetCell(2, 1), MakeCell(219, 0x1E));
  for (int py = 14; py < 28; ++py)
    for (int px = 16; px < 24; ++px) ASSERT_EQ(gfx::get_pixel(px, py), 0x0E) << px << "," << py;
  ScrPutCell(2, 1, MakeCell(' ', 0x1E));  // a blank: every pixel background
  for (int py = 14; py < 28; ++py)
    for (int px = 16; px < 24; ++px) ASSERT_EQ(gfx::get_pixel(px, py), 0x01) << px << "," << py;
  EXPECT_EQ(gfx::get_pixel(24, 14), 0);  // the next box is untouched
}

// The font holds 14 bytes for each character, one per pixel line, with the leftmost pixel in bit
// 7.
TEST_F(DlgScreenCellsTest, GraphicsGlyphFollowsTheRomFont) {
  UseGraphics();
  ScrPutCell(5, 3, MakeCell('A', 0x2C));
  const std::uint8_t* glyph = video::rom_font_8x14() + 'A' * 14;
  int set = 0;
  for (int line = 0; line < 14; ++line) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool on = (glyph[line] >> (7 - bit)) & 1;
      set += on;
      ASSERT_EQ(gfx::get_pixel(5 * 8 + bit, 3 * 14 + line), on ? 0x0C : 0x02) << line << "/" << bit;
    }
  }
  // A font of zeros would pass the loop above with background pixels alone, so the glyph must also
  // have a fair number of set pixels.
  EXPECT_GT(set, 10);
}

// All four upper bits of the attribute choose the background here: F8h gives colour 15 and 9Fh
// gives colour 9. Bit 7 does not mean blinking.
TEST_F(DlgScreenCellsTest, AttributeBitSevenGivesABrightBackgroundInGraphics) {
  UseGraphics();
  ScrPutCell(0, 0, MakeCell(' ', 0xF8));
  EXPECT_EQ(gfx::get_pixel(0, 0), 15);
  ScrPutCell(1, 0, MakeCell(' ', 0x9F));
  EXPECT_EQ(gfx::get_pixel(8, 0), 9);
}

TEST_F(DlgScreenCellsTest, GlyphsAtTheBottomEdgeAreClipped) {
  UseGraphics();
  EgaDrawGlyph(632, 343, 219, 5);  // 7 of 14 lines fall below the screen
  EXPECT_EQ(gfx::get_pixel(639, 349), 5);
  EXPECT_EQ(gfx::get_pixel(632, 342), 0);
  EgaDrawGlyph(-8, 0, 219, 5);
  EgaDrawGlyph(640, 0, 219, 5);
  EXPECT_EQ(gfx::get_pixel(0, 0), 0);
}

}  // namespace
}  // namespace dialogs_test
