// The routing of keys and clicks by DialogRun, seen through items that
// record every message they get.
#include "dialogs/dialog.h"

#include <functional>
#include <string>
#include <vector>

#include "dialogs/button.h"
#include "dialogs/keys.h"
#include "dialogs/mouse.h"
#include "dialogs/window.h"
#include "platform/screen/video.h"
#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

// Serves as an item's data and lets a test script the item's answers. All the probes of a test
// write to one log, which keeps the order of messages across items.
struct Probe {
  int index = 0;
  std::string* log = nullptr;
  // Answers to keys and clicks; the default uses nothing.
  std::function<std::int16_t(int key)> on_key = [](int) -> std::int16_t { return 0; };
  std::function<std::int16_t(int column, int row)> on_click = [](int, int) -> std::int16_t { return 0; };
};

std::int16_t ProbeHandler(void* data, std::int16_t message, std::int16_t a, std::int16_t b) {
  Probe* p = static_cast<Probe*>(data);
  std::string& log = *p->log;
  // The item's index leads each entry, so "2k10 " means that item 2 was offered key 10 and "0c5,6
  // " that item 0 was offered a click at column 5, row 6.
  log += std::to_string(p->index);
  switch (message) {
    case kMsgDraw: log += "d "; return 0;
    case kMsgTakeFocus: log += "+ "; return 0;
    case kMsgLoseFocus: log += "- "; return 0;
    case kMsgKey: log += "k" + std::to_string(a) + " "; return p->on_key(a);
    case kMsgClick: log += "c" + std::to_string(a) + "," + std::to_string(b) + " "; return p->on_click(a, b);
  }
  return 0;
}

class DialogRunTest : public ScreenTest {
 protected:
  // Items of the given types (kItemList, kItemEdit, kItemButton).
  void Make(const std::vector<std::int16_t>& types) {
    // Both vectors get their full size before any address is taken, since growing them later would
    // leave the stored pointers dangling.
    probes.resize(types.size());
    items.resize(types.size());
    ptrs.clear();
    for (std::size_t i = 0; i < types.size(); ++i) {
      probes[i].index = static_cast<int>(i);
      probes[i].log = &log;
      items[i] = DialogItem{types[i], &probes[i], ProbeHandler};
    }
    for (DialogItem& it : items) ptrs.push_back(&it);
    // The null entry ends the list that DialogRun walks.
    ptrs.push_back(nullptr);
  }
  // Makes one item accept a single key with -1 and refuse the rest. It replaces the item's earlier
  // key answer.
  void HotKey(std::size_t i, int key) {
    probes[i].on_key = [key](int k) -> std::int16_t { return k == key ? -1 : 0; };
  }
  int Run(int focus = 0) {
    // Cleared so that a test with several runs judges each by its own messages; the probes'
    // answers carry over.
    log.clear();
    return DialogRun(&window, ptrs.data(), static_cast<std::int16_t>(focus));
  }

  Window window;
  std::string log;
  std::vector<Probe> probes;
  std::vector<DialogItem> items;
  std::vector<DialogItem*> ptrs;
};

TEST_F(DialogRunTest, DrawsAllThenFocusesAndEndsByAHotKey) {
  Make({kItemList, kItemEdit, kItemButton, kItemButton});
  HotKey(2, 27);
  HotKey(3, 10);
  Script("CTRL-ENTER");
  EXPECT_EQ(Run(), 3);
  // Buttons are offered the key first; the old item loses the focus and the
  // button takes it before the run ends.
  EXPECT_EQ(log, "0d 1d 2d 3d 0+ 2k10 3k10 0- 3+ ");
}

TEST_F(DialogRunTest, FocusOutOfRangeStartsAtTheFirstItem) {
  Make({kItemEdit, kItemButton});
  HotKey(1, 27);
  Script("ESC");
  // With two items, 7 lies past the end and -1 before the start. Both fall back to item 0.
  EXPECT_EQ(Run(7), 1);
  EXPECT_EQ(log.substr(0, 9), "0d 1d 0+ ");
  Script("ESC");
  EXPECT_EQ(Run(-1), 1);
  EXPECT_EQ(log.substr(0, 9), "0d 1d 0+ ");
}

TEST_F(DialogRunTest, EnterOnAFocusedButtonEndsWithThatButton) {
  Make({kItemEdit, kItemButton, kItemButton});
  Script("ENTER");
  EXPECT_EQ(Run(2), 2);
  // Enter on a focused button ends the run without being offered to anyone, so no key entry
  // appears.
  EXPECT_EQ(log, "0d 1d 2d 2+ ");
  // Tab from a button moves the focus to the next item that is not one.
  Script("TAB ENTER");
  probes[1].on_key = [](int k) -> std::int16_t { return k == 13 ? -1 : 0; };
  EXPECT_EQ(Run(2), 1);
  // Tab goes to both buttons and then to the focused item, which is button 2 again, hence "2k9 "
  // twice. The focus wraps from 2 to 0. Enter is then accepted by button 1, and button 2 is not
  // asked.
  EXPECT_EQ(log, "0d 1d 2d 2+ 1k9 2k9 2k9 2- 0+ 1k13 0- 1+ ");
}

TEST_F(DialogRunTest, EnterOnAnEditFieldMovesTheFocusToTheNextNonButton) {
  Make({kItemEdit, kItemButton, kItemList, kItemButton});
  HotKey(3, 27);
  Script("ENTER ESC");
  EXPECT_EQ(Run(), 3);
  // The edit field refuses Enter, and the refusal moves the focus from 0 to 2, past the button at
  // 1.
  EXPECT_EQ(log, "0d 1d 2d 3d 0+ 1k13 3k13 0k13 0- 2+ 1k27 3k27 2- 3+ ");
}

TEST_F(DialogRunTest, KeysTheItemUsesDoNotMoveTheFocus) {
  Make({kItemList, kItemEdit, kItemButton});
  // The answers 13 and -1 both count as used, because the run tests for nonzero and not for one
  // value.
  probes[0].on_key = [](int k) -> std::int16_t { return k == 13 ? 13 : -1; };
  HotKey(2, 27);
  Script("ENTER DOWN ESC");
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(log, "0d 1d 2d 0+ 2k13 0k13 2k336 0k336 2k27 0- 2+ ");
}

TEST_F(DialogRunTest, TabWrapsAndShiftTabAndUpGoBack) {
  // Items 0 and 2 are the ones that these keys can focus, so every step lands on the other of the
  // two.
  Make({kItemList, kItemButton, kItemEdit, kItemButton});
  HotKey(3, 27);
  Script("TAB TAB SHIFT-TAB UP DOWN ESC");
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(log,
            "0d 1d 2d 3d 0+ "
            "1k9 3k9 0k9 0- 2+ "        // Tab: 0 -> 2 (the button between is skipped)
            "1k9 3k9 2k9 2- 0+ "        // Tab from the last wraps to the first
            "1k271 3k271 0k271 0- 2+ "  // Shift-Tab wraps backwards
            "1k328 3k328 2k328 2- 0+ "  // Up goes back
            "1k336 3k336 0k336 0- 2+ "  // Down goes forward
            "1k27 3k27 2- 3+ ");
}

TEST_F(DialogRunTest, OtherKeysNobodyUsesAreIgnored) {
  Make({kItemEdit, kItemButton});
  HotKey(1, 27);
  Script("F1 ESC");
  EXPECT_EQ(Run(), 1);
  // F1 arrives as 315, is refused by the button and the field, and is dropped without a focus
  // message.
  EXPECT_EQ(log, "0d 1d 0+ 1k315 0k315 1k27 0- 1+ ");
}

TEST_F(DialogRunTest, AClickOnTheFocusedItemStaysThere) {
  Make({kItemList, kItemButton});
  HotKey(1, 27);
  probes[0].on_click = [](int, int) -> std::int16_t { return -1; };
  Script("CLICK 5 6 ESC");
  EXPECT_EQ(Run(), 1);
  // The focused item is asked first, and its -1 ends the search, so the button gets no click
  // entry.
  EXPECT_EQ(log, "0d 1d 0+ 0c5,6 1k27 0- 1+ ");
}

TEST_F(DialogRunTest, AClickElsewhereMovesTheFocusAndAButtonEndsTheRun) {
  Make({kItemList, kItemEdit, kItemButton});
  // Each of these probes accepts one cell, so the search has to pass over items that refuse before
  // it finds the right one.
  probes[1].on_click = [](int c, int r) -> std::int16_t { return (c == 20 && r == 3) ? -1 : 0; };
  probes[2].on_click = [](int c, int r) -> std::int16_t { return (c == 30 && r == 9) ? -1 : 0; };
  Script("CLICK 20 3 CLICK 30 9");
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(log,
            "0d 1d 2d 0+ "
            "0c20,3 0c20,3 1c20,3 0- 1+ "  // item 0 first, then every item in order
            "1c30,9 0c30,9 1c30,9 2c30,9 1- 2+ ");
}

TEST_F(DialogRunTest, AClickOutsideEveryItemChangesNothing) {
  Make({kItemList, kItemButton});
  HotKey(1, 27);
  Script("CLICK 70 20 ESC");
  EXPECT_EQ(Run(), 1);
  // The focused item is asked once by itself and once more in the search through all items. As
  // nobody accepts, the focus stays and the loop goes on to Esc.
  EXPECT_EQ(log, "0d 1d 0+ 0c70,20 0c70,20 1c70,20 1k27 0- 1+ ");
}

TEST_F(DialogRunTest, ConfirmingClickOffersEnterToTheButtonsAndTheLastAcceptingWins) {
  Make({kItemList, kItemButton, kItemButton, kItemButton});
  // kClickConfirm makes the run offer key 13 to the buttons in place of the click. Buttons 1 and 3
  // accept it and 3 is returned, whereas a typed key stops at the first button that accepts.
  probes[0].on_click = [](int, int) -> std::int16_t { return kClickConfirm; };
  HotKey(1, 13);
  HotKey(2, 27);
  HotKey(3, 13);
  Script("CLICK 5 5");
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(log, "0d 1d 2d 3d 0+ 0c5,5 1k13 2k13 3k13 ");  // no focus messages
}

TEST_F(DialogRunTest, ConfirmingClickWithoutAnEnterButtonGoesOn) {
  Make({kItemList, kItemButton});
  probes[0].on_click = [](int, int) -> std::int16_t { return kClickConfirm; };
  HotKey(1, 27);
  Script("CLICK 5 5 ESC");
  EXPECT_EQ(Run(), 1);
  // The button refuses 13, so the confirming click has no effect and the later Esc ends the run.
  EXPECT_EQ(log, "0d 1d 0+ 0c5,5 1k13 1k27 0- 1+ ");
}

TEST_F(DialogRunTest, ClickRowsAreCellsOfEightOrFourteenPixels) {
  Make({kItemList, kItemButton});
  HotKey(1, 27);
  Script("CLICK 12 20 ESC");
  Run();
  EXPECT_NE(log.find("0c12,20 "), std::string::npos) << log;
  // Row 20 starts at pixel 160 on the text screen and at pixel 280 here, yet the item must be told
  // row 20 both times.
  UseGraphics();
  Script("CLICK 12 20 ESC");
  Run();
  EXPECT_NE(log.find("0c12,20 "), std::string::npos) << log;
}

TEST_F(DialogRunTest, TheRunWaitsForTheReleaseSoTheNextDialogDoesNotTakeTheClick) {
  Make({kItemList, kItemButton});
  probes[1].on_click = [](int c, int r) -> std::int16_t { return (c == 30 && r == 9) ? -1 : 0; };
  HotKey(1, 27);
  // The button is held over two passes of the loop; the run ends on the
  // first and must not leave the press to the next run.
  Script("PRESS 30 9 MOVE 30 9 MOVE 30 9 RELEASE ESC");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Run(), 1);
  // The log of the second run holds no click entry, which shows that the held press was used up
  // before the first run returned.
  EXPECT_EQ(log, "0d 1d 0+ 1k27 0- 1+ ");
}

// A key that closes a dialog, then a click or press in the script: every
// wait that follows the key only for a release (the run's own, a button's
// press in text mode, its press animation in graphics mode, a message
// dismissed by a key) leaves the click to the next dialog's wait for input.
TEST_F(DialogRunTest, ScriptEventsAfterTheClosingKeyAreLeftForTheNextWaitForInput) {
  Window buttons_window;
  WinColours(&buttons_window);
  buttons_window.x = 20;
  buttons_window.y = 5;
  DialogItem button_items[2];
  ButtonData button_data[2];
  // "  OK  " at screen columns 30 to 35 of row 9, "Cancel" (hot key Esc)
  // at columns 40 to 45.
  InitButton(&buttons_window, &button_items[0], &button_data[0], 10, 4, "  OK  ", 0);
  InitButton(&buttons_window, &button_items[1], &button_data[1], 20, 4, "Cancel", 27);
  DialogItem* button_dialog[] = {&button_items[0], &button_items[1], nullptr};
  auto run_buttons = [&] { return DialogRun(&buttons_window, button_dialog, 0); };
  struct Closer {
    const char* name;
    bool graphics;
    std::function<int()> close;  // takes the Esc that leads the script
    int closed;                  // what `close` gives
  };
  const Closer closers[] = {
      {"probe items", false,
       [&] {
         Make({kItemList, kItemButton});
         HotKey(1, 27);
         return Run();
       },
       1},
      {"buttons in text mode", false, run_buttons, 1},
      {"buttons in graphics mode", true, run_buttons, 1},
      {"a message a key dismisses", false,
       [] {
         const int key = ReadKey();
         MouseWaitLeftRelease();
         return key;
       },
       27},
  };
  for (const Closer& c : closers) {
    for (const char* tail : {"CLICK 31 9", "PRESS 31 9 RELEASE", "PRESS 31 9"}) {
      SCOPED_TRACE(std::string(c.name) + ", then " + tail);
      if (c.graphics) {
        UseGraphics();
      } else {
        video::set_mode(video::kModeColourText80);
        DetectScreen();
      }
      for (ButtonData& b : button_data) ButtonHandler(&b, kMsgDraw, 0, 0);
      Script(std::string("ESC ") + tail);
      MouseReset();
      EXPECT_EQ(c.close(), c.closed);
      // the click ends the next dialog with the button it hits
      int next = -1;
      EXPECT_NO_THROW(next = run_buttons());
      EXPECT_EQ(next, 0);
    }
  }
}

TEST_F(DialogRunTest, WithoutInputTheRunEndsInsteadOfWaiting) {
  Make({kItemEdit, kItemButton});
  Script("TAB");
  // Tab is handled and then the script is empty. The exception ends a run that would otherwise
  // wait for input that cannot come.
  EXPECT_THROW(Run(), InputExhausted);
}

TEST_F(DialogRunTest, EmptyDialogIsNotRun) {
  std::vector<DialogItem*> none{nullptr};
  // A list with nothing but its end marker gives -1, which is not the index of any item.
  EXPECT_EQ(DialogRun(&window, none.data(), 0), -1);
}

}  // namespace
}  // namespace dialogs_test
