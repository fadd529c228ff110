// GotoRowCol and PutText on the graphics screen (pixels) and on the text
// screen (cells and the BIOS cursor), and the attribute-table choice.
#include "deltas/screen/screen_text.h"

#include <cstring>

#include "deltas/screen/tests/screen_fixture.h"

namespace deltas_test {
namespace {

using namespace deltas;

class DeltasScreenTextTest : public DeltasScreenTest {
 protected:
  void SetUp() override {
    DeltasScreenTest::SetUp();
    screen_text_state().text_colour = 0;
    screen_text_state().background_colour = 15;
  }
};

TEST_F(DeltasScreenTextTest, GraphicsTextFillsTheCellAboveItsPosition) {
  Paint(1);
  GotoRowCol(42, 312);
  PutText("Open Delta");
  // Glyphs in pixel columns 312 .. 391, rows 28 .. 41.
  EXPECT_EQ(TextAt(312, 28, 10, 0), "Open Delta");
  // The background box covers rows 29 .. 42 from x = 312 to 312 + 80.
  for (int x = 312; x <= 392; ++x) {
    EXPECT_EQ(gfx::get_pixel(x, 42), 15) << x;
    EXPECT_EQ(gfx::get_pixel(x, 43), 1) << x;
  }
  EXPECT_EQ(gfx::get_pixel(311, 35), 1);
  EXPECT_EQ(gfx::get_pixel(393, 35), 1);
  // Row 28 lies above the box: pixels no glyph sets keep the old colour.
  EXPECT_EQ(gfx::get_pixel(312, 28), 1);
  EXPECT_EQ(gfx::get_pixel(312, 29), 15);
}

TEST_F(DeltasScreenTextTest, GlyphCellFromThePosition) {
  struct Case {
    int x, y;
    int glyph_x, glyph_y;  // where 'A' is painted
  } cases[] = {
      {312, 42, 312, 28},  // y = 14 k: the cell of row k - 1
      {312, 43, 312, 42},  // odd y: one row further down
      {317, 56, 312, 42},  // x rounds down to its character column
      {-20, 42, 0, 28},    // columns below 0 are clamped
      {700, 42, 632, 28},  // and past the last column too
      {0, 349, 0, 336},    // odd: row 24 + 1 - 1
  };
  for (const Case& c : cases) {
    Paint(1);
    GotoRowCol(c.y, c.x);
    PutText("A");
    EXPECT_TRUE(GlyphAt(c.glyph_x, c.glyph_y, 'A', 0)) << c.x << "," << c.y;
  }
}

TEST_F(DeltasScreenTextTest, TextAtTheTopAndPastTheRightEdgeStaysOnTheScreen) {
  Paint(1);
  GotoRowCol(0, 0);  // row 0 would paint at pixel row -14: nothing shows
  PutText("XYZ");
  for (int x = 0; x <= 24; ++x) EXPECT_EQ(gfx::get_pixel(x, 0), 15);  // only the box's last row
  EXPECT_EQ(gfx::get_pixel(0, 1), 1);
  EXPECT_EQ(gfx::get_pixel(25, 0), 1);

  Paint(1);
  GotoRowCol(42, 624);
  PutText("ABCD");
  EXPECT_TRUE(GlyphAt(624, 28, 'A', 0));
  EXPECT_TRUE(GlyphAt(632, 28, 'B', 0));
  // C and D would fall past column 79: not painted, not wrapped.
  EXPECT_EQ(gfx::get_pixel(0, 35), 1);
  EXPECT_EQ(gfx::get_pixel(0, 49), 1);
}

TEST_F(DeltasScreenTextTest, GraphicsPositionIsNotMovedByText) {
  GotoRowCol(70, 312);
  PutText("|");
  int x = 0, y = 0;
  gfx::current_position(&x, &y);
  EXPECT_EQ(x, 312);
  EXPECT_EQ(y, 70);
}

TEST_F(DeltasScreenTextTest, EmptyAndNullTextsDrawNothing) {
  Paint(1);
  GotoRowCol(42, 312);
  PutText(nullptr);
  // An empty text still has its one-pixel-wide box edge, as x + 8 x 0 = x.
  PutText("");
  EXPECT_EQ(gfx::get_pixel(313, 42), 1);
}

TEST_F(DeltasScreenTextTest, CoordinateScalingByDisplayType) {
  for (int type = 0; type <= 13; ++type) {
    const int expected = (type == 9 || type == 11 || type == 12) ? 1 : 0;
    EXPECT_EQ(SetCoordinateScaling(type), expected) << type;
    EXPECT_EQ(screen_text_state().coordinate_scaling, expected);
  }
}

TEST_F(DeltasScreenTextTest, AttributeTableByDisplayType) {
  struct Case {
    int type, table;
  } cases[] = {{0, 0}, {2, 0}, {4, 0}, {10, 0}, {12, 0}, {3, 2}, {1, 1}, {8, 1}, {9, 1}, {11, 1}, {13, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(SelectFontTable(c.type), 1);
    EXPECT_EQ(std::memcmp(screen_text_state().working_table, FontTable(c.table), kAttributeTableBytes), 0)
        << "display type " << c.type;
  }
  EXPECT_EQ(FontTable(3), nullptr);
  EXPECT_NE(std::memcmp(FontTable(0), FontTable(1), kAttributeTableBytes), 0);
}

// Text mode: the BIOS character service at the cursor.
class DeltasBiosTextTest : public DeltasScreenTextTest {
 protected:
  void SetUp() override {
    DeltasScreenTextTest::SetUp();
    UseText();
    std::uint16_t* cells = video::cell_store(video::kSegColour);
    for (int i = 0; i < video::kCells; ++i) cells[i] = 0x1E00 | '.';
  }
  static int Char(int col, int row) { return video::cell_store(video::kSegColour)[row * 80 + col] & 0xFF; }
  static int Attr(int col, int row) { return video::cell_store(video::kSegColour)[row * 80 + col] >> 8; }
  static void Cursor(int* row, int* col) { video::get_cursor(row, col); }
};

TEST_F(DeltasBiosTextTest, WritesAtTheCursorKeepingTheAttributes) {
  GotoRowCol(5, 10);
  PutText("Hi");
  EXPECT_EQ(Char(10, 5), 'H');
  EXPECT_EQ(Char(11, 5), 'i');
  EXPECT_EQ(Char(12, 5), '.');
  EXPECT_EQ(Attr(10, 5), 0x1E);
  int row = -1, col = -1;
  Cursor(&row, &col);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 12);
}

TEST_F(DeltasBiosTextTest, CursorMovesAndWraps) {
  struct Case {
    int row, col;
    const char* text;
    int end_row, end_col;
    int last_row, last_col;  // where the last visible character went
  } cases[] = {
      {3, 5, "A\nB", 4, 1, 4, 0},    // line feed: column 0 of the next row
      {24, 5, "A\nB", 0, 1, 0, 0},   // after row 24 to row 0
      {3, 79, "PQ", 4, 1, 4, 0},     // from column 79 to the next row
      {24, 78, "XY", 0, 0, 24, 79},  // ending at row 24, column 79: top left
      {24, 78, "XYZ", 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    GotoRowCol(c.row, c.col);
    PutText(c.text);
    int row = -1, col = -1;
    Cursor(&row, &col);
    EXPECT_EQ(row, c.end_row) << c.text << " from " << c.row << "," << c.col;
    EXPECT_EQ(col, c.end_col) << c.text << " from " << c.row << "," << c.col;
    const char* s = c.text;
    EXPECT_EQ(Char(c.last_col, c.last_row), s[std::strlen(s) - 1]) << c.text;
  }
}

TEST_F(DeltasBiosTextTest, PositionsOffTheScreenAreClipped) {
  GotoRowCol(30, 100);
  PutText("E");
  EXPECT_EQ(Char(79, 24), 'E');
  GotoRowCol(-3, -7);
  PutText("F");
  EXPECT_EQ(Char(0, 0), 'F');
}

}  // namespace
}  // namespace deltas_test
