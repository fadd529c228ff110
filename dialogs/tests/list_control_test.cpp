/*
 * Drives the list control through ListHandler, its message entry point, and checks both the state
 * kept in ListData and the cells that reach the screen. The fixture owns the window, the item, the
 * list and the strings behind its texts; Make fills them and sends the first draw, while Key and
 * Click send one message and hand back the answer. In these answers -1 means the input was used
 * and 0 that it was not. Tests that set up a list by hand must set its flags, count and refill
 * before they send kMsgDraw.
 */
#include "dialogs/list_control.h"

#include <string>
#include <vector>

#include <ostream>
#include "dialogs/keys.h"

#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

class DlgListTest : public ScreenTest {
 protected:
  // The screen has to exist before WinColours asks what kind it is. With the window at (10, 2), a
  // list placed at (2, 1) starts at screen cell (12, 3), the position the tests below read.
  void SetUp() override {
    ScreenTest::SetUp();
    WinColours(&window);
    window.x = 10;
    window.y = 2;
  }
  // A list of `n` texts "E0", "E1", ... with `rows` rows at window (2, 1).
  ListData* Make(int n, int rows) {
    names.clear();
    for (int i = 0; i < n; ++i) names.push_back("E" + std::to_string(i));
    texts.clear();
    // Pointers are taken in a second loop, once names has stopped growing: a push_back that
    // reallocates would move the strings and leave earlier pointers dangling. They stay good until
    // the next Make.
    for (const std::string& s : names) texts.push_back(s.c_str());
    // InitList gets no count, so the null pointer marks the end of the texts.
    texts.push_back(nullptr);
    InitList(&window, &item, &list, 2, 1, "", texts.data(), rows);
    ListHandler(&list, kMsgDraw, 0, 0);
    return &list;
  }
  std::int16_t Key(int k) { return ListHandler(&list, kMsgKey, static_cast<std::int16_t>(k), 0); }
  // A click at the list's relative column and row.
  std::int16_t Click(int ca, int rb) {
    // Relative column 0 is the first text cell and list.width is the scroll bar's column. Negative
    // values are allowed and give a click left of or above the list.
    return ListHandler(&list, kMsgClick, static_cast<std::int16_t>(list.column + ca),
                       static_cast<std::int16_t>(list.row + rb));
  }

  Window window;
  DialogItem item;
  ListData list;
  std::vector<std::string> names;
  std::vector<const char*> texts;
};

// Widths are the longest text plus one: "Stock options" has 13 characters and gives 14. With the
// counted initialiser the 17 characters of the title beat the two items in use and give 18. Row 3
// is 2 + 1 and column 12 is 10 + 2.
TEST_F(DlgListTest, InitialiserTakesPositionWidthAndAttributesFromTheWindow) {
  const char* items[] = {"Bond", "Cash", "Stock options", nullptr};
  InitList(&window, &item, &list, 2, 1, "", items, 5);
  EXPECT_EQ(item.type, kItemList);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.width, 14);
  EXPECT_EQ(list.row, 3);
  EXPECT_EQ(list.column, 12);
  EXPECT_EQ(list.attr_normal, 0xF8);
  EXPECT_EQ(list.attr_selected, 0x0F);
  // No view can start at entry -1, so a fresh list matches no top drawn so far.
  EXPECT_EQ(list.last_top, -1);
  InitListCounted(&window, &item, &list, 0, 0, "Longer title text", items, 5, 2);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.width, 18);
}

TEST_F(DlgListTest, DrawsRowsAndTheScrollBar) {
  Make(6, 4);
  EXPECT_EQ(Text(12, 3, 2), "E0");
  EXPECT_EQ(Attr(12, 3), 0x0F);  // selected
  EXPECT_EQ(Attr(12, 4), 0xF8);
  EXPECT_EQ(Text(12, 6, 2), "E3");
  // The bar stands in the column just after the list's width. With 4 rows it has the up arrow (30)
  // in the first, the down arrow (31) in the last and shading (176) between them.
  const int bar = 12 + list.width;
  EXPECT_EQ(Char(bar, 3), 30);
  EXPECT_EQ(Char(bar, 4), 176);
  EXPECT_EQ(Char(bar, 5), 176);
  EXPECT_EQ(Char(bar, 6), 31);
  EXPECT_EQ(Attr(bar, 6), 0xF8);
}

TEST_F(DlgListTest, UpAtTheFirstAndDownAtTheLastAreUsedButChangeNothing) {
  Make(3, 5);
  EXPECT_EQ(Key(kKeyUp), -1);
  EXPECT_EQ(list.selected, 0);
  // With 3 entries in 5 rows, count minus rows would be -2; the top must stop at 0 instead.
  EXPECT_EQ(Key(kKeyEnd), -1);
  EXPECT_EQ(Key(kKeyDown), -1);
  EXPECT_EQ(list.selected, 2);
  EXPECT_EQ(list.top, 0);  // End with fewer entries than rows
  EXPECT_EQ(Key(kKeyEnter), 13);
  EXPECT_EQ(Key(kKeyEsc), 27);
  // Letter search is off here, so a plain letter is left for others to handle.
  EXPECT_EQ(Key('x'), 0);
}

// A page key first goes to the edge of the view and turns a page only from there. From 3, PgDn
// stops at row 0 + 10 - 1 = 9, and the next one reaches 19 with top 10. PgUp mirrors this: first
// to 10, the top row, then to 0.
TEST_F(DlgListTest, PagingThroughTwentyEntriesOfTenRows) {
  Make(20, 10);
  list.selected = 3;
  Key(kKeyPgDn);
  EXPECT_EQ(list.selected, 9);
  EXPECT_EQ(list.top, 0);
  Key(kKeyPgDn);
  EXPECT_EQ(list.selected, 19);
  EXPECT_EQ(list.top, 10);
  EXPECT_EQ(Text(12, 3, 3), "E10");
  EXPECT_EQ(Attr(12, 12), 0x0F);
  Key(kKeyPgUp);
  EXPECT_EQ(list.selected, 10);
  EXPECT_EQ(list.top, 10);
  Key(kKeyPgUp);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(list.top, 0);
  Key(kKeyEnd);
  EXPECT_EQ(list.selected, 19);
  EXPECT_EQ(list.top, 10);
  Key(kKeyHome);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(list.top, 0);
}

// Three rows show entries 0 to 2, so the third Down, to entry 3, pushes the top to 1. On the way
// back entries 2 and 1 are still in view, and the top moves again only for entry 0.
TEST_F(DlgListTest, DownAndUpScrollAtTheEdgesOfTheView) {
  Make(8, 3);
  Key(kKeyDown);
  Key(kKeyDown);
  EXPECT_EQ(list.top, 0);
  Key(kKeyDown);
  EXPECT_EQ(list.selected, 3);
  EXPECT_EQ(list.top, 1);
  EXPECT_EQ(Text(12, 3, 2), "E1");
  Key(kKeyUp);
  Key(kKeyUp);
  EXPECT_EQ(list.top, 1);
  Key(kKeyUp);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(list.top, 0);
}

TEST_F(DlgListTest, MovingWithinTheViewRewritesTwoRowsOnly) {
  Make(5, 5);
  // The marker covers the second character of "E2". The first Down rewrites rows 0 and 1 and must
  // leave it; the second one selects row 2 and so brings the '2' back.
  ScrPutCell(13, 5, MakeCell('#', 0x07));  // over the text of row 2
  Key(kKeyDown);
  EXPECT_EQ(Char(13, 5), '#');
  Key(kKeyDown);
  EXPECT_EQ(Char(13, 5), '2');
}

// Refills of a paged list: the tops asked for.
std::vector<int> refills;
void Refill(const char** items, std::int16_t top) {
  refills.push_back(top);
  // Static, because items keeps pointers into these strings after the call returns. The next
  // refill overwrites them, and the size 4 has to match the rows of the lists that use it.
  static std::string rows[4];
  for (int i = 0; i < 4; ++i) {
    rows[i] = "R" + std::to_string(top + i);
    items[i] = rows[i].c_str();
  }
}

TEST_F(DlgListTest, PagedListAsksItsRefillWheneverTheTopMoves) {
  refills.clear();
  const char* visible[4] = {"", "", "", ""};
  // The array holds just the four texts in view, not the whole list, so the initialiser gets a
  // count of 0 and the real count of 100 is set afterwards.
  InitListCounted(&window, &item, &list, 2, 1, "", visible, 4, 0);
  list.flags = kListPaged;
  list.width = 6;
  list.count = 100;
  list.refill = Refill;
  ListHandler(&list, kMsgDraw, 0, 0);
  EXPECT_EQ(refills, std::vector<int>{0});
  EXPECT_EQ(Text(12, 3, 2), "R0");
  Key(kKeyDown);
  Key(kKeyDown);
  EXPECT_EQ(refills.size(), 1u);  // the selection moved within the rows
  Key(kKeyPgDn);
  EXPECT_EQ(list.selected, 3);
  Key(kKeyPgDn);
  EXPECT_EQ(list.selected, 7);
  EXPECT_EQ(list.top, 4);
  // End puts the top at 100 - 4 = 96, so entry 99 lands in the last of the four rows, at screen
  // row 6.
  Key(kKeyEnd);
  EXPECT_EQ(list.top, 96);
  EXPECT_EQ(Text(12, 6, 3), "R99");
  EXPECT_EQ(Attr(12, 6), 0x0F);
  EXPECT_EQ(refills, (std::vector<int>{0, 4, 96}));
}

// With a count of 0 the selection is -1 and has to survive all the movement keys. An unchecked End
// would compute a top of 0 - 4 = -4. The keys and bar clicks still count as used, and not even the
// first draw may call the refill.
TEST_F(DlgListTest, EmptyListStaysWithoutSelectionAndNeverRefillsForMinusOne) {
  refills.clear();
  const char* visible[4] = {"", "", "", ""};
  InitListCounted(&window, &item, &list, 2, 1, "", visible, 4, 0);
  list.flags = kListPaged;
  list.width = 6;
  list.refill = Refill;
  ListHandler(&list, kMsgDraw, 0, 0);
  for (int k : {kKeyEnd, kKeyPgDn, kKeyDown, kKeyUp, kKeyPgUp, kKeyHome, kKeyUp, kKeyDown}) {
    EXPECT_EQ(Key(k), -1) << k;
    EXPECT_EQ(list.selected, -1) << k;
    EXPECT_EQ(list.top, 0) << k;
  }
  EXPECT_EQ(Click(list.width, 0), -1);  // the scroll bar's up arrow
  EXPECT_EQ(Click(list.width, 3), -1);
  EXPECT_EQ(list.top, 0);
  EXPECT_TRUE(refills.empty());
  EXPECT_EQ(Click(1, 0), 0);  // no row to click
}

TEST_F(DlgListTest, FirstLetterSearchWrapsAndComesBack) {
  const char* items[] = {"Bond", "Cash", "Stock", nullptr};
  InitList(&window, &item, &list, 2, 1, "", items, 3);
  // This assignment replaces the flags the initialiser left, it does not add to them.
  list.flags = kListLetterSearch;
  ListHandler(&list, kMsgDraw, 0, 0);
  EXPECT_EQ(Char(12 + list.width, 3), ' ');  // no scroll bar
  // Case is ignored: 's' finds "Stock". The search starts after the selection, so a repeated 's'
  // passes "Bond" and "Cash" and ends on the same entry, still counted as a hit. A letter without
  // a match returns 0 and leaves the selection alone.
  EXPECT_EQ(Key('s'), -1);
  EXPECT_EQ(list.selected, 2);
  EXPECT_EQ(Attr(12, 5), 0x0F);
  EXPECT_EQ(Key('s'), -1);  // round the list and back
  EXPECT_EQ(list.selected, 2);
  EXPECT_EQ(Key('B'), -1);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(Key('z'), 0);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(Key(kKeyDel), 0);
}

// After a search the selection may lie outside the rows in view: here it is 7 while rows 0 to 2
// are shown. Code that reads the selection must not assume it is visible.
TEST_F(DlgListTest, FirstLetterSearchDoesNotScroll) {
  Make(10, 3);
  list.flags = kListLetterSearch;
  names[7] = "Zed";
  // The assignment to the string may have moved its characters, so the pointer is taken again.
  texts[7] = names[7].c_str();
  EXPECT_EQ(Key('z'), -1);
  EXPECT_EQ(list.selected, 7);
  EXPECT_EQ(list.top, 0);
}

// Columns 1 to width - 2 of a row react to clicks. The first click selects the row, and a further
// click on the selected row returns kClickConfirm.
TEST_F(DlgListTest, ClicksOnRows) {
  Make(5, 4);
  EXPECT_EQ(Click(0, 2), 0);  // the first cell of a row does not select
  EXPECT_EQ(list.selected, 0);
  Script("");
  EXPECT_EQ(Click(1, 2), -1);
  EXPECT_EQ(list.selected, 2);
  EXPECT_EQ(Click(list.width - 2, 2), kClickConfirm);  // on the selected row
  EXPECT_EQ(Click(list.width - 1, 1), 0);              // the gap before the bar
  EXPECT_EQ(Click(1, 4), 0);                           // below the rows
  EXPECT_EQ(Click(list.width + 1, 1), 0);              // right of the bar
  EXPECT_EQ(Click(-1, 1), 0);
}

// A click on the bar at relative row rb, the state before it, and the selection and top expected
// after it.
struct BarClick {
  int rb;
  int start_selected, start_top;
  int selected, top;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; it makes a failed case readable.
void PrintTo(const BarClick& c, std::ostream* os) {
  *os << "bar row " << c.rb << " with selected " << c.start_selected << ", top " << c.start_top;
}

class DlgListBarTest : public DlgListTest, public ::testing::WithParamInterface<BarClick> {};

TEST_P(DlgListBarTest, ScrollBarZones) {
  const BarClick& c = GetParam();
  Make(30, 10);
  list.selected = static_cast<std::int16_t>(c.start_selected);
  list.top = static_cast<std::int16_t>(c.start_top);
  EXPECT_EQ(Click(list.width, c.rb), -1);
  EXPECT_EQ(list.selected, c.selected);
  EXPECT_EQ(list.top, c.top);
}

// The view holds entries 10 to 19, and its ten rows split into arrows at 0 and 9 and halves that
// meet between 4 and 5. From 12 the page zones go just to the view's edges, 10 and 19. The case
// above the bar starts on the top row already, so it turns a whole page, to 0.
INSTANTIATE_TEST_SUITE_P(Zones, DlgListBarTest,
                         ::testing::Values(BarClick{0, 12, 10, 11, 10},  // up arrow: Up
                                           BarClick{9, 12, 10, 13, 10},  // down arrow: Down
                                           BarClick{4, 12, 10, 10, 10},  // upper half: PgUp
                                           BarClick{5, 12, 10, 19, 10},  // lower half: PgDn
                                           BarClick{-1, 10, 10, 0, 0},   // above the first row: PgUp
                                           BarClick{0, 0, 0, 0, 0}),     // Up at the first entry
                         [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

}  // namespace
}  // namespace dialogs_test
