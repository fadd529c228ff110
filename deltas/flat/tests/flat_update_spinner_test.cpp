// The spinner of the flat rebuild: one character of "\|/-" at text row 3,
// column 40 of the box (pixel 312, 70), turned every so many calls.
#include <gtest/gtest.h>

#include "deltas/flat/flat_update.h"
#include "deltas/screen/screen_text.h"
#include "deltas/screen/tests/screen_fixture.h"

namespace deltas {
namespace {

class FlatUpdateSpinnerTest : public deltas_test::DeltasScreenTest {
 protected:
  void SetUp() override {
    DeltasScreenTest::SetUp();
    reset_flat_update();
    flat_update_hooks().quiet = [this] { return quiet; };
    screen_text_state().text_colour = 0;
    screen_text_state().background_colour = 15;
  }
  void TearDown() override {
    reset_flat_update();
    flat_update_hooks() = {};
    DeltasScreenTest::TearDown();
  }
  // The glyph cell that text written at y = 70 shows in starts at row 56.
  bool Shows(char ch) { return GlyphAt(312, 56, ch, 0); }
  bool quiet = false;
};

TEST_F(FlatUpdateSpinnerTest, EachKindTurnsAfterItsCount) {
  struct Case {
    int kind;
    int calls;  // without the all-keys block
  };
  const char phases[] = "\\|/-";
  int phase = 0;
  for (Case c : {Case{3, 30}, Case{2, 20}, Case{1, 25}, Case{0, 200}}) {
    SCOPED_TRACE(c.kind);
    Paint(1);
    for (int i = 0; i < c.calls - 1; ++i) Spinner(c.kind);
    EXPECT_FALSE(Shows(phases[phase]));
    Spinner(c.kind);
    EXPECT_TRUE(Shows(phases[phase]));
    phase = (phase + 1) % 4;
  }
  Paint(1);
  for (int i = 0; i < 3000; ++i) Spinner(7);  // other kinds never turn
  for (char ch : {'\\', '|', '/', '-'}) EXPECT_FALSE(Shows(ch));
}

TEST_F(FlatUpdateSpinnerTest, NothingTurnsWhileQuiet) {
  quiet = true;
  Paint(1);
  for (int i = 0; i < 100; ++i) Spinner(3);
  EXPECT_EQ(gfx::get_pixel(312, 60), 1);
  EXPECT_EQ(gfx::get_pixel(319, 69), 1);
}

}  // namespace
}  // namespace deltas
