// The sample dialog driven headless from key scripts, with pictures of it
// in text and graphics mode written under the build folder.
#include "dialogs/sample_dialog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/screen/graphics.h"
#include "testsupport/screen_fixture.h"
#include "testsupport/test_paths.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

class DlgSampleDialogTest : public ScreenTest {
 protected:
  SampleDialog d;
};

TEST_F(DlgSampleDialogTest, TextModeRunWithKeysAndAPicture) {
  const std::string png = testsupport::picture_dir("dialogs") + "/sample-dialog-text.png";
  std::filesystem::remove(png);
  SampleDialogOpen(&d);
  Script("DOWN DOWN TAB \"cash flow\" PNG " + png + " CTRL-ENTER");
  EXPECT_EQ(SampleDialogRun(&d), kSampleOk);
  EXPECT_STREQ(SampleDialogChoice(&d), "Small-cap stocks");
  EXPECT_STREQ(d.note, "cash flow");
  EXPECT_TRUE(testsupport::is_png(png)) << png;
  // What the picture shows: the window, its title and the controls.
  EXPECT_EQ(Text(14 + 14, 4, 21), "Choose an asset class");
  EXPECT_EQ(Text(18, 9, 16), "Small-cap stocks");
  EXPECT_EQ(Attr(18, 9), 0x0F);
  EXPECT_EQ(Text(46, 8, 9), "cash flow");
  EXPECT_EQ(Text(18, 17, 16), "  Cancel [Esc]  ");
  EXPECT_EQ(Char(42 + 11, 17), 0x11);
  EXPECT_EQ(Attr(64, 10), 0x08);  // shadow
  EXPECT_EQ(Char(64, 10), 176);
}

TEST_F(DlgSampleDialogTest, GraphicsModeRunWithClicksAndAPicture) {
  UseGraphics();
  const std::string png = testsupport::picture_dir("dialogs") + "/sample-dialog-graphics.png";
  std::filesystem::remove(png);
  SampleDialogOpen(&d);
  // Click the fourth class, type a note into the field, then click OK.
  Script("CLICK 20 10 CLICK 47 8 \"bonds\" PNG " + png + " CLICK 45 17");
  EXPECT_EQ(SampleDialogRun(&d), kSampleOk);
  EXPECT_STREQ(SampleDialogChoice(&d), "International stocks");
  EXPECT_STREQ(d.note, "bonds");
  EXPECT_TRUE(testsupport::is_png(png)) << png;
  // The OK button's bevel and a glyph of the title in the framebuffer.
  const int left = 42 * 8, top = 17 * 14;
  EXPECT_EQ(gfx::get_pixel(left, top), 11);
  EXPECT_EQ(gfx::get_pixel(left - 1, top - 1), 7);
  EXPECT_EQ(gfx::get_pixel(left + 8 * 16 - 1, top + 13), 8);
  int title_pixels = 0;
  for (int y = 4 * 14; y < 5 * 14; ++y)
    for (int x = 28 * 8; x < 49 * 8; ++x) title_pixels += gfx::get_pixel(x, y) == 15;
  EXPECT_GT(title_pixels, 100);  // white glyphs on cyan (attribute 3Fh)
}

TEST_F(DlgSampleDialogTest, EscapeCancelsFromAnyItem) {
  SampleDialogOpen(&d);
  Script("TAB ESC");
  EXPECT_EQ(SampleDialogRun(&d), kSampleCancel);
}

TEST_F(DlgSampleDialogTest, EnterOnTheListConfirmsNothingAndAClickOnTheSelectedRowNeither) {
  SampleDialogOpen(&d);
  // No button has the hot key Enter: the list uses Enter, and a click on
  // its selected row offers Enter to the buttons in vain.
  Script("ENTER CLICK 20 7 CLICK 20 7 ESC");
  EXPECT_EQ(SampleDialogRun(&d), kSampleCancel);
  EXPECT_EQ(d.list.selected, 0);
}

}  // namespace
}  // namespace dialogs_test
