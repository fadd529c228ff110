#include "dialogs/edit_field.h"

#include <cstring>
#include <functional>
#include <string>

#include "dialogs/keys.h"
#include "dialogs/mouse.h"
#include "dialogs/screen_cells.h"
#include "platform/screen/video.h"
#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

class DlgEditTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WinColours(&window);
    window.x = 20;
    window.y = 5;
    // The bytes behind the text start as zero, so checks beyond the terminator have a known value.
    std::memset(buffer, 0, sizeof buffer);
  }
  // A field of `width` at window (3, 2), that is screen column 23, row 7.
  void Make(const char* text, int width) {
    // The text goes in before the field is set up and drawn. The field's width is also its
    // capacity here.
    std::strcpy(buffer, text);
    InitEdit(&window, &item, &field, 3, 2, "", buffer, width);
    EditHandler(&field, kMsgDraw, 0, 0);
  }
  std::int16_t Key(int k) { return EditHandler(&field, kMsgKey, static_cast<std::int16_t>(k), 0); }
  void Focus() { EditHandler(&field, kMsgTakeFocus, 2, 0); }
  void Type(const char* s) {
    // The cast keeps characters above 127 from turning into negative key codes.
    for (; *s; ++s) Key(static_cast<unsigned char>(*s));
  }
  // The field's cells as characters, plus one cell on each side.
  std::string Shown() { return Text(22, 7, field.width + 2); }

  Window window;
  DialogItem item;
  EditData field;
  char buffer[64];
};

TEST_F(DlgEditTest, InitialiserAndPainting) {
  Make("abc", 6);
  EXPECT_EQ(item.type, kItemEdit);
  EXPECT_EQ(field.row, 7);
  EXPECT_EQ(field.column, 23);
  EXPECT_EQ(field.capacity, 6);
  EXPECT_EQ(field.sel_start, -1);
  EXPECT_EQ(Text(23, 7, 6), "abc   ");
  EXPECT_EQ(Attr(23, 7), 0xF1);
  EXPECT_EQ(Attr(28, 7), 0xF1);
}

TEST_F(DlgEditTest, TakingTheFocusSelectsTheWholeTextAndTypingReplacesIt) {
  Make("hello", 8);
  Focus();
  EXPECT_EQ(field.sel_start, 0);
  // The end is the last selected character, so five letters give 0 to 4 and columns 23 to 27 are
  // highlighted.
  EXPECT_EQ(field.sel_end, 4);
  for (int x = 23; x < 28; ++x) EXPECT_EQ(Attr(x, 7), 0x1F);
  EXPECT_EQ(Key('X'), -1);
  EXPECT_STREQ(buffer, "X");
  EXPECT_EQ(field.cursor, 1);
  EXPECT_EQ(field.sel_start, -1);
  EXPECT_EQ(Char(23, 7), 'X');
  EXPECT_EQ(Char(24, 7), 0);  // the cursor cell at the end of the text
  EXPECT_EQ(Char(25, 7), ' ');
  EXPECT_EQ(Attr(24, 7), 0x1F);
  EXPECT_EQ(Attr(23, 7), 0xF1);
}

TEST_F(DlgEditTest, TakingTheFocusOfAnEmptyFieldShowsTheCursorOnly) {
  Make("", 4);
  Focus();
  EXPECT_EQ(field.sel_start, -1);
  EXPECT_EQ(Attr(23, 7), 0x1F);
  EXPECT_EQ(Char(23, 7), 0);  // the end of the text shows as an empty cell
  EXPECT_EQ(Attr(24, 7), 0xF1);
}

// The screen's text cursor: shown on the cell where the field paints its
// cursor, hidden whenever the field paints none (a selection, a full field's
// cursor past its last cell, the focus gone).
TEST_F(DlgEditTest, TheTextCursorStandsOnlyWhereTheFieldShowsItsCursor) {
  struct Step {
    const char* what;
    std::function<void()> act;
    bool shown;
    int column;  // when shown
  };
  Make("ab", 4);
  hide_text_cursor();
  const Step steps[] = {
      {"drawn without the focus", [] {}, false, 0},
      {"the focus selects the text", [&] { Focus(); }, false, 0},
      {"End clears the selection", [&] { Key(kKeyEnd); }, true, 25},
      {"Left moves the cursor", [&] { Key(kKeyLeft); }, true, 24},
      {"typing fills the field", [&] { Type("xy"); }, true, 26},
      {"the last cell typed over", [&] { Type("z"); }, true, 26},
      {"End of a full field is past its last cell", [&] { Key(kKeyEnd); }, false, 0},
      {"Home", [&] { Key(kKeyHome); }, true, 23},
      {"the focus goes", [&] { EditHandler(&field, kMsgLoseFocus, 0, 0); }, false, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    int start = 0, end = 0, row = 0, column = 0;
    video::get_cursor_shape(&start, &end);
    video::get_cursor(&row, &column);
    EXPECT_EQ(!(start & 0x20), s.shown);
    if (s.shown) {
      EXPECT_EQ(row, 7);
      EXPECT_EQ(column, s.column);
    }
  }
}

TEST_F(DlgEditTest, InsertionShiftsTheRestAndDropsTheLastOfAFullField) {
  Make("abcd", 5);
  Focus();
  Key(kKeyHome);
  Key(kKeyRight);
  Key('X');
  EXPECT_STREQ(buffer, "aXbcd");
  EXPECT_EQ(field.cursor, 2);
  // Inserting at position 2 would give "aXYbcd", six characters for five places, so 'd' is lost.
  Key('Y');  // full: the last character falls off
  EXPECT_STREQ(buffer, "aXYbc");
  EXPECT_EQ(field.cursor, 3);
  // The terminator still stands at index 5, directly after the five characters.
  EXPECT_EQ(buffer[5], '\0');
}

TEST_F(DlgEditTest, TypingOnTheLastCharacterOfAFullFieldReplacesIt) {
  Make("abcde", 5);
  Focus();
  Key(kKeyEnd);
  Key(kKeyLeft);
  EXPECT_EQ(field.cursor, 4);
  // At position 4 the old character is pushed out of the full field, which amounts to replacing
  // it. The cursor stays there, so the next key replaces the new character.
  Key('X');
  EXPECT_STREQ(buffer, "abcdX");
  EXPECT_EQ(field.cursor, 4);
  Key('Y');
  EXPECT_STREQ(buffer, "abcdY");
  EXPECT_EQ(field.cursor, 4);
}

TEST_F(DlgEditTest, CursorOfAFullFieldIsNeverPaintedOutsideIt) {
  // The field covers columns 23 to 27. This marker stands directly after it and must survive End,
  // which puts the cursor at position 5 with no cell of its own.
  ScrPutCell(28, 7, MakeCell('#', 0x07));  // the cell right of the field
  Make("abcde", 5);
  Focus();
  EXPECT_EQ(Key(kKeyEnd), kKeyEnd);
  EXPECT_EQ(field.cursor, 5);
  EXPECT_EQ(Char(28, 7), '#');
  EXPECT_EQ(Attr(28, 7), 0x07);
  Key('X');  // no room at the end: nothing typed
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(Attr(28, 7), 0x07);
  Key(kKeyLeft);
  EXPECT_EQ(Attr(27, 7), 0x1F);
}

TEST_F(DlgEditTest, BackspaceWithASelectionRemovesOnlyTheCharacterBeforeTheCursor) {
  Make("hello", 8);
  Focus();  // cursor 0, all selected
  // The cursor is at 0, so there is nothing before it to remove; the key just drops the selection.
  Key(kKeyBackspace);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(field.sel_start, -1);
  Key(kKeyEnd);
  Key(kKeyBackspace);
  EXPECT_STREQ(buffer, "hell");
  EXPECT_EQ(field.cursor, 4);
  Key(kKeyHome);
  // The key counts as used even with nothing to delete, so the dialog does not look at it further.
  EXPECT_EQ(Key(kKeyBackspace), -1);
  EXPECT_STREQ(buffer, "hell");
}

TEST_F(DlgEditTest, DeleteRemovesTheSelectionOrTheCharacterAtTheCursor) {
  Make("hello", 8);
  // Positions 1 to 3 hold "ell", so deleting them leaves "ho" with the cursor at 1, where the gap
  // was.
  field.sel_start = 3;
  field.sel_end = 1;  // either order
  Key(kKeyDel);
  EXPECT_STREQ(buffer, "ho");
  EXPECT_EQ(field.cursor, 1);
  Key(kKeyDel);
  EXPECT_STREQ(buffer, "h");
  Key(kKeyDel);
  EXPECT_STREQ(buffer, "h");
  // The explicit length makes the comparison run past the terminator, which a plain string
  // comparison would not do.
  EXPECT_EQ(std::string(buffer, 6), std::string("h\0\0\0\0\0", 6));  // freed bytes are cleared
}

TEST_F(DlgEditTest, KeysAndTheirResults) {
  Make("ab", 4);
  // A result of 0 hands the key back to the dialog, which uses Enter, Tab and Up to move the focus
  // and Esc for its buttons.
  EXPECT_EQ(Key(kKeyEnter), 0);
  EXPECT_EQ(Key(kKeyEsc), 0);
  EXPECT_EQ(Key(kKeyTab), 0);
  EXPECT_EQ(Key(kKeyUp), 0);
  EXPECT_EQ(Key(kKeyHome), kKeyHome);
  EXPECT_EQ(Key(kKeyEnd), kKeyEnd);
  EXPECT_EQ(Key(kKeyLeft), -1);
  EXPECT_EQ(Key(kKeyRight), -1);
  // The cursor is already behind "ab" at 2, and a further step right leaves it there.
  EXPECT_EQ(Key(kKeyRight), -1);
  EXPECT_EQ(field.cursor, 2);
  EXPECT_EQ(Key(127), 0);
  EXPECT_STREQ(buffer, "ab");
}

TEST_F(DlgEditTest, MaskedFieldNeverShowsItsText) {
  Make("", 8);
  field.mask = 1;
  Focus();
  Type("secret12");
  EXPECT_STREQ(buffer, "secret12");
  EXPECT_EQ(Text(23, 7, 8), "********");
  // All eight places are filled, so no cell is left behind the text and the cursor is shown at
  // column 23 + 7 = 30.
  EXPECT_EQ(Attr(30, 7), 0x1F);  // the cursor cell over the last character
  Key(kKeyHome);
  EXPECT_EQ(Char(23, 7), '*');
  EXPECT_EQ(Attr(23, 7), 0x1F);
  EditHandler(&field, kMsgLoseFocus, 0, 0);
  // Taking the focus again selects the whole text, so the single Del that follows empties the
  // field.
  Focus();
  Key(kKeyDel);
  EXPECT_EQ(Text(24, 7, 7), "       ");
  Type("pw");
  EXPECT_EQ(Text(23, 7, 2), "**");
  EXPECT_EQ(Char(25, 7), 0);  // cursor at the end: an empty cell
  // Searches the whole screen, not just the field, for letters of the typed texts.
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      const int c = Char(x, y);
      ASSERT_TRUE(c != 'p' && c != 'w' && c != 's') << x << "," << y;
    }
  }
}

TEST_F(DlgEditTest, ClickBeyondTheEndPutsTheCursorAtTheEnd) {
  Make("abc", 8);
  Script("");
  EXPECT_EQ(EditHandler(&field, kMsgClick, 23 + 6, 7), -1);
  EXPECT_EQ(field.cursor, 3);
  // The click is at position 6 of a three-letter text. The cursor goes behind the text at 3, but
  // the selection goes back to the last character, 2.
  EXPECT_EQ(field.sel_start, 2);
  EXPECT_EQ(field.sel_end, 2);
  // The field covers columns 23 to 30, so column 31 is the first one outside it.
  EXPECT_EQ(EditHandler(&field, kMsgClick, 23 + 8, 7), 0);  // right of the field
  EXPECT_EQ(EditHandler(&field, kMsgClick, 22, 7), 0);
  EXPECT_EQ(EditHandler(&field, kMsgClick, 24, 8), 0);
}

TEST_F(DlgEditTest, ClickInAnEmptyFieldSelectsNothing) {
  Make("", 8);
  EXPECT_EQ(EditHandler(&field, kMsgClick, 25, 7), -1);
  EXPECT_EQ(field.cursor, 0);
  EXPECT_EQ(field.sel_start, -1);
}

TEST_F(DlgEditTest, DraggingSelectsFromTheClickedCellToThePointer) {
  Make("abcdefgh", 10);
  // Pressed on 'c', dragged to 'f', out left of the field, then far right.
  Script("PRESS 25 7 MOVE 28 7 MOVE 28 9 RELEASE");
  ASSERT_EQ(MouseLeftDown(), 1);  // the run loop sees the press
  EXPECT_EQ(EditHandler(&field, kMsgClick, 25, 7), -1);
  EXPECT_EQ(field.sel_start, 2);
  EXPECT_EQ(field.sel_end, 5);  // a move that changes only the row changes nothing
  EXPECT_EQ(field.cursor, 5);
  EXPECT_EQ(Attr(28, 7), 0x1F);
  EXPECT_EQ(Attr(29, 7), 0xF1);

  // Column 26 is position 3. Column 10 lies left of the field and counts as position 0, so the
  // selection runs backwards.
  Script("PRESS 26 7 MOVE 10 7 RELEASE");
  ASSERT_EQ(MouseLeftDown(), 1);
  EditHandler(&field, kMsgClick, 26, 7);
  EXPECT_EQ(field.sel_start, 3);
  EXPECT_EQ(field.sel_end, 0);

  Script("PRESS 24 7 MOVE 60 7 RELEASE");
  ASSERT_EQ(MouseLeftDown(), 1);
  EditHandler(&field, kMsgClick, 24, 7);
  EXPECT_EQ(field.sel_start, 1);
  EXPECT_EQ(field.sel_end, 7);  // the last character, not the last cell
  EXPECT_EQ(field.cursor, 7);
  // Typing replaces the selection from 1 to 7, which leaves 'a' and the new letter.
  Key('Z');
  EXPECT_STREQ(buffer, "aZ");
}

TEST_F(DlgEditTest, SizedFieldScrollsToKeepTheCursorShown) {
  std::strcpy(buffer, "");
  InitEditSized(&window, &item, &field, 3, 2, "", buffer, 4, 10);
  Focus();
  Type("abcdefg");
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(field.cursor, 7);
  // Four cells starting at position 4 show positions 4 to 7, so the cursor behind 'g' gets the
  // last cell and three letters stay visible.
  EXPECT_EQ(field.scroll, 4);
  EXPECT_EQ(Text(23, 7, 3), "efg");
  Key(kKeyHome);
  EXPECT_EQ(field.scroll, 0);
  EXPECT_EQ(Text(23, 7, 4), "abcd");
}

}  // namespace
}  // namespace dialogs_test
