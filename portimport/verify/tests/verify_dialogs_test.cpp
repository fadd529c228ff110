#include "portimport/verify/verify_dialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dialogs/screen_host.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"
#include "portimport/framework/security_info.h"
#include "portimport/framework/security_tables.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/screen_fixture.h"

namespace portimport {

namespace {

SecurityInfoRecord Sec(const char* name, const char* symbol, int type, int cls) {
  SecurityInfoRecord r;
  SetSecurityField(r.name, sizeof r.name, name);
  SetSecurityField(r.symbol, sizeof r.symbol, symbol);
  r.type = static_cast<std::int16_t>(type);
  r.cls = static_cast<std::int16_t>(cls);
  MarkSecurityInfo(&r);
  return r;
}

class VerifyDialogTest : public dialogs_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A script that runs out fails the test instead of ending the process.
    screen::set_input_exhausted(1, [] { throw dialogs_test::InputExhausted(); });
    ASSERT_EQ(SecInfoOpen(dir_.file("MSEC2SI")), 0);
  }
  void TearDown() override { SecInfoClose(); }

  // The verify window with the attributes of a colour screen, as the parent
  // of a dialog run on its own.
  static dialogs::Window* Parent() {
    dialogs::Window* w = SecurityListWindow();
    w->attr_normal = 0xF8;
    w->attr_second = 0x0F;
    w->attr_frame = 0x3F;
    return w;
  }
  void Add(const SecurityInfoRecord& r) { SecInfoWrite(SecInfoCount(), r); }
  SecurityInfoRecord Get(int n) {
    SecurityInfoRecord r;
    EXPECT_EQ(SecInfoRead(n, &r), 0);
    return r;
  }
  // Runs the verify dialog and expects every scripted key to be used.
  int Verify(char kind, const std::string& keys) {
    Script(keys);
    int r = VerifySecuritiesInDialogs("dir", kind);
    EXPECT_TRUE(screen::key_script_used_up()) << keys;
    return r;
  }

  testsupport::ScratchDir dir_;
};

}  // namespace

TEST_F(VerifyDialogTest, OkOnCompleteListEndsWithZeroAndShowsTheList) {
  Add(Sec("Example Industries", "XYZ", 0, 0));
  EXPECT_EQ(Verify('M', "ENTER CTRL-ENTER"), 0);
  // the verify window as drawn last: title, column titles, first row
  EXPECT_EQ(Text(33, 3, 13), "Security Info");
  EXPECT_EQ(Attr(33, 3), 0x3F);
  EXPECT_EQ(Text(14, 6, 8), "Security");
  EXPECT_EQ(Text(35, 6, 6), "Symbol");
  EXPECT_EQ(Text(48, 6, 4), "Type");
  EXPECT_EQ(Text(57, 6, 5), "Class");
  EXPECT_EQ(Text(12, 7, 51), "  Example Industries   XYZ          STK      MCGE  ");
  EXPECT_EQ(Attr(12, 7), 0x0F);  // the selected row
  EXPECT_EQ(Text(13, 20, 16), "  Cancel [Esc]  ");
  EXPECT_EQ(Text(32, 20, 9), "   Edit [");
  EXPECT_EQ(Text(51, 20, 11), "  OK [Ctrl-");
  EXPECT_EQ(Attr(20, 10), 0xF8);  // window fill on a colour screen
}

TEST_F(VerifyDialogTest, EscCancelsForMymAndQuickenOnly) {
  Add(Sec("Example Industries", "XYZ", 0, 0));
  EXPECT_EQ(Verify('M', "ENTER ESC"), -1);
  EXPECT_EQ(Verify('Q', "ENTER ESC"), -1);
  // the dBASE list has no cancel: Esc does nothing
  EXPECT_EQ(Verify('T', "ENTER ESC CTRL-ENTER"), 0);
  EXPECT_EQ(Text(32, 20, 0), "");
  EXPECT_EQ(Text(13, 20, 9), "   Edit [");
}

TEST_F(VerifyDialogTest, IncompleteSecurityIsCompletedInTheEditDialog) {
  Add(Sec("Example Industries", "XYZ", -1, -1));
  // OK shows the incomplete box (Enter closes it); Enter edits the row; Alt-T
  // opens the type picker on its first entry, Enter takes Stock; Alt-C, two
  // rows down, Enter takes Growth & Income; OK, OK.
  EXPECT_EQ(
      Verify('M', "ENTER CTRL-ENTER ENTER ENTER ALT-T ENTER ALT-C DOWN DOWN ENTER CTRL-ENTER CTRL-ENTER"), 0);
  SecurityInfoRecord r = Get(0);
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.cls, 2);
  EXPECT_EQ(Text(12, 7, 51), "  Example Industries   XYZ          STK      G&IE  ");
}

TEST_F(VerifyDialogTest, BlankSymbolShowsTheIncompleteBox) {
  Add(Sec("Example Industries", "", 0, 0));
  // OK cannot end the dialog: the box comes, Esc closes it, Esc cancels.
  EXPECT_EQ(Verify('M', "ENTER CTRL-ENTER ESC ESC"), -1);
}

TEST_F(VerifyDialogTest, MessageBoxGeometryAndTexts) {
  dialogs::Window* w = Parent();
  Script("ESC");
  ShowIncompleteBox(w);
  // x 10, y 6, width 60, height 2 + 7; frame attribute 3Fh + 144
  EXPECT_EQ(Text(27, 6, 25), "Security Info Incomplete!");
  EXPECT_EQ(Attr(27, 6), 0xCF);
  EXPECT_EQ(Text(14, 8, 48), "To be properly imported, each security MUST have");
  EXPECT_EQ(Text(14, 9, 31), "a valid symbol, type and class.");
  EXPECT_EQ(Text(32, 12, 11), "  OK [Ctrl-");
  EXPECT_EQ(Char(20, 14), 0xDF);  // frame type 4: bottom line of half blocks
  Script("ENTER");
  ShowVerifyIntro(w, 'q');
  EXPECT_EQ(Text(26, 6, 28), "Verify Quicken Security Info");
  EXPECT_EQ(Text(14, 12, 51), "Please make sure each security has a unique symbol.");
  EXPECT_EQ(Text(32, 15, 11), "  OK [Ctrl-");
  Script("ENTER");
  ShowVerifyIntro(w, 'T');
  EXPECT_EQ(Text(23, 6, 34), "Verify Tessaloranthe Security Info");
}

TEST_F(VerifyDialogTest, EditDialogGeometry) {
  dialogs::Window* w = Parent();
  SecurityInfoRecord r = Sec("Example Industries", "xyz", -1, 3);
  Script("ESC");
  EXPECT_EQ(EditSecurity(w, &r), -1);
  EXPECT_STREQ(r.symbol, "xyz");  // cancel leaves the record
  EXPECT_EQ(Text(31, 8, 18), "Edit Security Info");
  EXPECT_EQ(Text(14, 10, 5), "Name:");
  EXPECT_EQ(Text(22, 10, 18), "Example Industries");
  EXPECT_EQ(Attr(22, 10), 0xF0);
  EXPECT_EQ(Text(14, 11, 7), "Symbol:");
  EXPECT_EQ(Text(22, 11, 3), "XYZ");  // shown upper-cased
  EXPECT_EQ(Text(14, 12, 5), "Type:");
  EXPECT_EQ(Attr(14, 12), 0xFC);  // the T button over the first letter
  EXPECT_EQ(Attr(15, 12), 0xF8);
  EXPECT_EQ(Text(22, 12, 3), "---");
  EXPECT_EQ(Text(22, 13, 28), "Income Equity               ");
  EXPECT_EQ(Char(50, 13), ' ');  // the code part is cut off
  EXPECT_EQ(Text(44, 15, 11), "  OK [Ctrl-");
  EXPECT_EQ(Text(22, 15, 16), "  Cancel [Esc]  ");
}

TEST_F(VerifyDialogTest, EditKeepsLettersUpperAndEnterEndsNothing) {
  Add(Sec("Example Industries", "OLD", 0, 0));
  // typing replaces the selected text; Enter moves the focus away and back,
  // which selects the text again, so "d" replaces it
  EXPECT_EQ(Verify('M', "ENTER ENTER \"abc\" ENTER \"xy\" CTRL-ENTER CTRL-ENTER"), 0);
  EXPECT_STREQ(Get(0).symbol, "XY");
}

TEST_F(VerifyDialogTest, CancelInEditAndEscInPickerKeepTheRecord) {
  Add(Sec("Example Industries", "XYZ", 2, 4));
  EXPECT_EQ(Verify('M', "ENTER ENTER ALT-T DOWN ENTER \"q\" ESC CTRL-ENTER"), 0);
  SecurityInfoRecord r = Get(0);
  EXPECT_EQ(r.type, 2);
  EXPECT_STREQ(r.symbol, "XYZ");
  // Esc in the picker keeps the type; OK in the edit dialog stores the rest
  EXPECT_EQ(Verify('M', "ENTER ENTER ALT-T DOWN ESC ALT-C DOWN ENTER CTRL-ENTER CTRL-ENTER"), 0);
  r = Get(0);
  EXPECT_EQ(r.type, 2);
  EXPECT_EQ(r.cls, 5);
}

TEST_F(VerifyDialogTest, PickerGeometryAndFirstLetterSearch) {
  dialogs::Window* w = Parent();
  Script("\"f\" ENTER");
  EXPECT_EQ(PickFromList("Select Security Type", SecurityTypeTexts, -1, w), 4);
  EXPECT_EQ(Text(30, 6, 20), "Select Security Type");  // y 12 - 6, 14 rows high
  EXPECT_EQ(Char(30, 19), 0xDF);
  EXPECT_EQ(Text(22, 7, 34), "Stock                        (STK)");
  Script("ESC");
  EXPECT_EQ(PickFromList("Select Security Class", AssetClassTexts, 7, w), 7);
  EXPECT_EQ(Text(29, 4, 21), "Select Security Class");  // y 12 - 8, 18 rows high
  Script("ESC");
  EXPECT_EQ(PickFromList("Select Security Class", AssetClassTexts, -1, w), -1);
}

TEST_F(VerifyDialogTest, LongListScrollsAndRefillsFromTheFile) {
  for (int i = 0; i < 15; ++i) {
    char name[20], sym[8];
    std::snprintf(name, sizeof name, "Security %02d", i);
    std::snprintf(sym, sizeof sym, "S%02d", i);
    Add(Sec(name, sym, 0, 0));
  }
  std::string keys = "ENTER";
  for (int i = 0; i < 13; ++i) keys += " DOWN";
  keys += " ENTER \"NEW\" CTRL-ENTER CTRL-ENTER";
  EXPECT_EQ(Verify('Q', keys), 0);
  EXPECT_STREQ(Get(13).symbol, "NEW");
  EXPECT_STREQ(Get(12).symbol, "S12");
  // the last row shows entry 13, selected, read back from the file
  EXPECT_EQ(Text(12, 18, 30), "  Security 13          NEW    ");
  EXPECT_EQ(Attr(12, 18), 0x0F);
  EXPECT_EQ(Text(12, 7, 15), "  Security 02  ");
}

TEST_F(VerifyDialogTest, UnreadableRowShowsMarkAndCannotBeEdited) {
  Add(Sec("Good", "GOOD", 0, 0));
  SecurityInfoRecord bad = Sec("Bad", "BAD", 0, 0);
  bad.mark2 = 0;
  SecInfoWrite(1, bad);
  Add(Sec("Incomplete after the bad one", "", -1, -1));
  // Down, Enter on the bad row opens nothing; OK checks only up to it
  EXPECT_EQ(Verify('M', "ENTER DOWN ENTER CTRL-ENTER"), 0);
  EXPECT_EQ(Char(12, 8), 0xED);
  EXPECT_EQ(Char(13, 8), ' ');
}

// The field takes the 12 characters a security record of the import file
// holds, so the records of a security and its holdings name one symbol.
TEST_F(VerifyDialogTest, EditFieldHoldsTwelveCharacters) {
  Add(Sec("Long Symbol Company", "ABCDEFGHIJKLM", 0, 0));
  EXPECT_EQ(Verify('M', "ENTER ENTER CTRL-ENTER CTRL-ENTER"), 0);
  EXPECT_STREQ(Get(0).symbol, "ABCDEFGHIJKL");  // a 13th character is cut off
  // the field is full: a letter typed on the last character replaces it
  EXPECT_EQ(Verify('M', "ENTER ENTER END LEFT \"Z\" CTRL-ENTER CTRL-ENTER"), 0);
  EXPECT_STREQ(Get(0).symbol, "ABCDEFGHIJKZ");
  // typed from empty, the 13th key changes nothing beyond the 12
  EXPECT_EQ(Verify('M', "ENTER ENTER DEL \"nopqrstuvwxyz\" CTRL-ENTER CTRL-ENTER"), 0);
  EXPECT_STREQ(Get(0).symbol, "NOPQRSTUVWXZ");
}

TEST_F(VerifyDialogTest, MouseClicksOnEditAndOk) {
  Add(Sec("Example Industries", "XYZ", 0, 0));
  // the intro's OK at (32, 15); a click on the selected row edits it; the
  // edit dialog's OK at (44, 15); the list's OK at (51, 20)
  EXPECT_EQ(Verify('M', "CLICK 33 15 CLICK 20 7 CLICK 45 15 CLICK 52 20"), 0);
}

TEST_F(VerifyDialogTest, GraphicsScreenWorksAlike) {
  video::set_mode(video::kModeEga16);
  Add(Sec("Example Industries", "XYZ", -1, 0));
  EXPECT_EQ(Verify('Q', "ENTER ENTER ALT-T \"b\" ENTER CTRL-ENTER CTRL-ENTER"), 0);
  EXPECT_EQ(Get(0).type, 1);
  EXPECT_EQ(dialogs::screen_host().graphics_mode, 1);
  EXPECT_EQ(Text(12, 7, 51), "  Example Industries   XYZ          BND      MCGE  ");
}

}  // namespace portimport
