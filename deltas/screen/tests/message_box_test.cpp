// The framed message boxes on the headless EGA screen: geometry, shadow,
// body, frame, text placement, field repaints, key waits, the box stack and
// its failures, the library's hook, and pictures of a message box and of
// the progress box under the build folder.
#include "deltas/screen/message_box.h"

#include <filesystem>
#include <fstream>

#include "deltas/screen/tests/screen_fixture.h"
#include "platform/screen/keyboard.h"
#include "testsupport/test_paths.h"

namespace deltas_test {
namespace {

using namespace deltas;

// The progress box of a delta run.
constexpr const char* kProgress =
    "** Processing Database Update **\n(%15s)\n%-60s\n\n Added  Deleted  Modified  Skipped\n%6ld   %6ld    "
    "%6ld   %6ld";

class DeltasMessageBoxTest : public DeltasScreenTest {
 protected:
  void SetUp() override {
    DeltasScreenTest::SetUp();
    Paint(1);
  }
  // Pixel position of text cell (row, col) in the box text's mapping, as
  // the glyph's top left corner.
  static int GlyphX(int col) { return 8 * (col - 1); }
  static int GlyphY(int row) { return 14 * (row + 2) - 14; }
  static bool Contains(const std::vector<std::string>& lines, const std::string& s) {
    for (const auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DeltasMessageBoxTest, ThreeLineBoxGeometryShadowBodyAndFrame) {
  // Widest line 10: cells 32 .. 48, pixels 256 .. 391; rows 2 .. 6: 32 .. 111.
  EXPECT_EQ(MsgBox(kBoxOpen, "%s\nline two\nthree", {"Open Delta"}), 1);
  EXPECT_EQ(OpenBoxCount(), 1);
  const int x1 = 256, y1 = 32, x2 = 391, y2 = 111;
  // Outside the box nothing changed.
  for (int x = x1 - 1; x <= x2 + 1; ++x) {
    EXPECT_EQ(gfx::get_pixel(x, y1 - 1), 1);
    EXPECT_EQ(gfx::get_pixel(x, y2 + 1), 1);
  }
  EXPECT_EQ(gfx::get_pixel(x1 - 1, 60), 1);
  EXPECT_EQ(gfx::get_pixel(x2 + 1, 60), 1);
  // The shadow darkens every other pixel at the right and bottom edges.
  EXPECT_EQ(gfx::get_pixel(x2, y2 - 2), 0);      // mask row 5 (55h), bit 0 set
  EXPECT_EQ(gfx::get_pixel(x2 - 1, y2 - 2), 1);  // bit 1 clear
  EXPECT_EQ(gfx::get_pixel(x2 - 1, y2 - 3), 0);  // row 4 (AAh), bit 1 set
  EXPECT_EQ(gfx::get_pixel(x2, y2 - 1), 1);      // below the shadow
  EXPECT_EQ(gfx::get_pixel(x1 + 8, y2 - 3), 0);  // the shadow starts 8 pixels in
  EXPECT_EQ(gfx::get_pixel(x1 + 7, y2 - 3), 1);
  // Frame: outer passes in colour 3, inner ones in 11; the body in 15.
  EXPECT_EQ(gfx::get_pixel(x1, y1), 3);
  EXPECT_EQ(gfx::get_pixel(x1 + 3, y1 + 3), 3);
  EXPECT_EQ(gfx::get_pixel(x1 + 4, y1 + 4), 11);
  EXPECT_EQ(gfx::get_pixel(x1 + 7, y1 + 7), 11);
  EXPECT_EQ(gfx::get_pixel(x2 - 8, y1), 3);         // pass 0's right edge
  EXPECT_EQ(gfx::get_pixel(x2 - 23, y1 + 20), 11);  // pass 15's right edge
  EXPECT_EQ(gfx::get_pixel(x1 + 12, 45), 15);
  // Lines on rows 3, 4, 5 (u odd: top + 1), centred on column 40.
  EXPECT_EQ(TextAt(GlyphX(35), GlyphY(3), 10, 0), "Open Delta");
  EXPECT_EQ(TextAt(GlyphX(36), GlyphY(4), 8, 0), "line two");
  EXPECT_EQ(TextAt(GlyphX(38), GlyphY(5), 5, 0), "three");
  EXPECT_EQ(LastBoxText().text, "Open Delta\nline two\nthree");
  EXPECT_EQ(LastBoxText().line_lengths, (std::vector<int>{10, 8, 5}));
}

TEST_F(DeltasMessageBoxTest, CloseRestoresWhatTheBoxCovered) {
  GotoBoxCell(10, 10);
  screen_text_state().text_colour = 14;
  PutText("underneath");
  const auto before = Frame();
  MsgBox(kBoxOpen, "a box over the text\n%d", {42});
  EXPECT_NE(Frame(), before);
  MsgBox(kBoxClose, nullptr);
  EXPECT_EQ(Frame(), before);
  EXPECT_EQ(OpenBoxCount(), 0);
  MsgBox(kBoxClose, nullptr);  // no box: nothing happens
  EXPECT_EQ(Frame(), before);
}

TEST_F(DeltasMessageBoxTest, ColourBoxesSitInTheMiddle) {
  EXPECT_EQ(OpenBox(10, 32, 14, 48, 4, 4), 256);
  EXPECT_EQ(gfx::get_pixel(256, 160), 4);
  EXPECT_EQ(gfx::get_pixel(260, 164), 12);  // the bright variant
  CloseBox();
  // MsgBoxColor: offset 0, so three lines span rows 10 .. 14.
  MsgBoxColor(kBoxOpen, "one\ntwo\nsix", 4, 4, 14);
  EXPECT_EQ(gfx::get_pixel(288, 160), 4);
  EXPECT_EQ(gfx::get_pixel(288, 159), 1);
  EXPECT_EQ(TextAt(GlyphX(39), GlyphY(11), 3, 14), "one");
}

TEST_F(DeltasMessageBoxTest, RepaintTouchesOnlyTheFields) {
  MsgBox(kBoxOpen, "(%15s)", {"abc"});
  // One line of 17 on row 4: cells 32 .. 48; the field starts after '('.
  EXPECT_EQ(TextAt(GlyphX(32), GlyphY(4), 17, 0), "(            abc)");
  const MsgField& f = LastBoxText().fields.at(0);
  EXPECT_EQ(f.line, 1);
  EXPECT_EQ(f.column, 1);
  EXPECT_EQ(f.width, 15);
  // Mark the parentheses: a repaint must leave them alone.
  gfx::set_color(5);
  gfx::rectangle(gfx::Fill::Interior, GlyphX(32), GlyphY(4), GlyphX(32) + 7, GlyphY(4) + 13);
  gfx::rectangle(gfx::Fill::Interior, GlyphX(48), GlyphY(4), GlyphX(48) + 7, GlyphY(4) + 13);
  EXPECT_EQ(MsgBox(kBoxRepaint, "(%15s)", {"xyz"}), 1);
  EXPECT_EQ(TextAt(GlyphX(33), GlyphY(4), 15, 0), "            xyz");
  EXPECT_EQ(gfx::get_pixel(GlyphX(32) + 3, GlyphY(4) + 5), 5);
  EXPECT_EQ(gfx::get_pixel(GlyphX(48) + 3, GlyphY(4) + 5), 5);
  EXPECT_EQ(OpenBoxCount(), 1);
}

TEST_F(DeltasMessageBoxTest, RepaintShowsAValueWiderThanItsField) {
  MsgBox(kBoxOpen, "%3d and %3d", {1, 2});
  // 11 characters: cells 35 .. 45.
  EXPECT_EQ(TextAt(GlyphX(35), GlyphY(4), 11, 0), "  1 and   2");
  // The first value takes 4 columns: the line is 12 long, one cell further
  // left, and the second field keeps its value.
  MsgBox(kBoxRepaint, "%3d and %3d", {1234, 5});
  EXPECT_EQ(TextAt(GlyphX(34), GlyphY(4), 4, 0), "1234");
  EXPECT_EQ(TextAt(GlyphX(34 + 8), GlyphY(4), 3, 0), "  5");
}

TEST_F(DeltasMessageBoxTest, ProgressBoxAndItsPicture) {
  const std::string png = testsupport::picture_dir("deltas") + "/progress-box.png";
  std::filesystem::remove(png);
  MsgBox(kBoxOpen, kProgress, {"Open Delta", "", 0L, 0L, 0L, 0L});
  // Six lines: rows 0 .. 8 of 16 pixels, the text from row 0.
  MsgBox(kBoxRepaint, kProgress,
         {"Update Record", " 1234 IBM International Business Mach", 12L, 3L, 140L, 9L});
  EXPECT_EQ(TextAt(GlyphX(40 - 30), GlyphY(2), 37, 0), " 1234 IBM International Business Mach");
  EXPECT_EQ(TextAt(GlyphX(40 - 17), GlyphY(5), 34, 0), "    12        3       140        9");
  EXPECT_EQ(TextAt(GlyphX(40 - 8), GlyphY(1), 17, 0), "(  Update Record)");
  // The spinner's place: text row 3, column 40 (pixel 312, 70).
  GotoBoxCell(3, 40);
  PutText("|");
  std::string error;
  ASSERT_TRUE(screen::write_png(png, &error)) << error;
  EXPECT_TRUE(testsupport::is_png(png)) << png;
  MsgBox(kBoxClose, kProgress, {"", "", 0L, 0L, 0L, 0L});
  EXPECT_EQ(OpenBoxCount(), 0);
  EXPECT_EQ(gfx::get_pixel(320, 70), 1);
}

TEST_F(DeltasMessageBoxTest, MemoryBoxPicture) {
  const std::string png = testsupport::picture_dir("deltas") + "/message-box.png";
  std::filesystem::remove(png);
  MsgBoxColor(kBoxOpen,
              "** Initialization **\nThis process needs more conventional\nmemory than you currently have "
              "available.\n\n   Needed: %6ld bytes\nAvailable: %6ld bytes\n",
              4, 4, 14, {176128L, 20480L});
  EXPECT_EQ(TextAt(GlyphX(29), GlyphY(13), 19, 14), "   Needed: 176128 b");
  std::string error;
  ASSERT_TRUE(screen::write_png(png, &error)) << error;
  EXPECT_TRUE(testsupport::is_png(png)) << png;
}

TEST_F(DeltasMessageBoxTest, YesNoBoxAnswers) {
  struct Case {
    const char* keys;
    int result;
  } cases[] = {{"q n", 0}, {"Y", 1}, {"y", 1}, {"N", 0}, {"ESC", 0}, {"DOWN x y", 1}};
  const auto before = Frame();
  for (const Case& c : cases) {
    Script(c.keys);
    EXPECT_EQ(MsgBox(kBoxYesNo, "Replace the %s database?", {"STOCK"}), c.result) << c.keys;
    EXPECT_EQ(OpenBoxCount(), 0) << c.keys;
    EXPECT_EQ(Frame(), before) << c.keys;
    EXPECT_FALSE(kbd::key_waiting()) << c.keys;
  }
  EXPECT_EQ(LastBoxText().text, "Replace the STOCK database?\n\n[Y]es to Proceed    [N]o to Cancel");
}

TEST_F(DeltasMessageBoxTest, AnExtendedKeyEndsAWaitAsOneKey) {
  for (int type : {kBoxShowWait, kBoxWaitClose}) {
    if (type == kBoxWaitClose) MsgBox(kBoxOpen, "waiting");
    Script("DOWN x");
    EXPECT_EQ(MsgBox(type, "waiting"), 1);
    EXPECT_EQ(OpenBoxCount(), 0);
    ASSERT_TRUE(kbd::key_waiting());
    EXPECT_EQ(kbd::read_char(), 'x');
  }
}

TEST_F(DeltasMessageBoxTest, AWaitWithoutAnyKeyToComeEndsTheProgram) {
  Script("");
  EXPECT_THROW(MsgBox(kBoxShowWait, "Press a key"), InputExhausted);
}

TEST_F(DeltasMessageBoxTest, OversizedBoxIsLoggedAndItsCloseLeavesTheBoxBelow) {
  const auto before = Frame();
  MsgBox(kBoxOpen, "below");
  std::string big;
  for (int i = 0; i < 20; ++i) big += std::string(70, 'x') + "\n";
  EXPECT_EQ(MsgBoxColor(kBoxOpen, big.c_str(), 4, 4, 14), 1);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().rfind("imagesize > 64k (", 0), 0u) << log.back();
  EXPECT_EQ(OpenBoxCount(), 2);
  // The box below covers pixels 280 .. 367 x 48 .. 95 (cells 35 .. 45, rows 3 .. 5).
  auto below_area_restored = [] {
    for (int y = 48; y <= 95; ++y)
      for (int x = 280; x <= 367; ++x)
        if (gfx::get_pixel(x, y) != 1) return false;
    return true;
  };
  CloseBox();  // closes the failed box: nothing is restored
  EXPECT_EQ(OpenBoxCount(), 1);
  EXPECT_FALSE(below_area_restored());
  CloseBox();  // the box below puts back what it covered
  EXPECT_EQ(OpenBoxCount(), 0);
  EXPECT_TRUE(below_area_restored());
  EXPECT_NE(Frame(), before);  // the failed box's text stays where it was written
}

TEST_F(DeltasMessageBoxTest, BoxWithoutMemoryIsLogged) {
  for (auto h : {dos::HeapSource::Huge, dos::HeapSource::Far, dos::HeapSource::Near})
    dos::heap_set_capacity(h, 0);
  const auto before = Frame();
  EXPECT_EQ(OpenBox(2, 32, 6, 48, 15, 3), -1);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(),
            "allocate of " + std::to_string(gfx::image_size(256, 32, 391, 111)) + " bytes failed");
  EXPECT_EQ(Frame(), before);
  CloseBox();
  EXPECT_EQ(OpenBoxCount(), 0);
}

TEST_F(DeltasMessageBoxTest, StackHoldsTenBoxesAndCountsAnEleventh) {
  const auto before = Frame();
  for (int i = 0; i < kMaxOpenBoxes; ++i) EXPECT_GE(OpenBox(i, i, i + 4, i + 20, 15, 3), 0) << i;
  const auto with_ten = Frame();
  EXPECT_EQ(OpenBox(12, 12, 16, 30, 15, 3), -1);
  EXPECT_EQ(log.back(), "OpenBox(): 10 boxes open already");
  EXPECT_EQ(Frame(), with_ten);
  EXPECT_EQ(OpenBoxCount(), 11);
  for (int i = 0; i < 11; ++i) CloseBox();
  EXPECT_EQ(Frame(), before);
}

TEST_F(DeltasMessageBoxTest, BoxesPartlyOffTheScreenSaveAndRestore) {
  const auto before = Frame();
  std::string wide(100, 'w');  // wider than the screen: cells -13 .. 93
  MsgBoxColor(kBoxOpen, wide.c_str(), 2, 6, 15);
  EXPECT_EQ(OpenBoxCount(), 1);
  EXPECT_EQ(TextAt(0, GlyphY(12), 80, 15), std::string(80, 'w'));
  MsgBox(kBoxClose, nullptr);
  EXPECT_EQ(Frame(), before);
}

TEST_F(DeltasMessageBoxTest, LibraryHookShowsTheFormattedCounters) {
  const char* open = "** Initializing Schema **\nClass:    -1 Attribute:    -1 Index:    -1";
  MsgBoxHook(kBoxOpen, open);
  const int col = 40 - 42 / 2;
  EXPECT_EQ(TextAt(GlyphX(col), GlyphY(3), 42, 0), "Class:    -1 Attribute:    -1 Index:    -1");
  MsgBoxHook(kBoxRepaint, "** Initializing Schema **\nClass:  3070 Attribute:    12 Index:    -1");
  EXPECT_EQ(TextAt(GlyphX(col), GlyphY(3), 42, 0), "Class:  3070 Attribute:    12 Index:    -1");
  EXPECT_EQ(OpenBoxCount(), 1);
  MsgBoxHook(kBoxClose, open);
  EXPECT_EQ(OpenBoxCount(), 0);
  // A '%' in a finished text is shown as it is.
  MsgBoxHook(kBoxOpen, "100%d done");
  EXPECT_EQ(TextAt(GlyphX(40 - 5), GlyphY(4), 10, 0), "100%d done");
}

}  // namespace
}  // namespace deltas_test
