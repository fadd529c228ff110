// Dialogs: a list of controls (lists, edit fields, buttons) placed in an
// open window. DialogRun draws them, gives one the keyboard focus and feeds
// keys and mouse clicks to them until a button ends the run; the result is
// that button's index. Controls talk to the run loop only through their
// handler and five messages.
#pragma once

#include <cstdint>

#include "dialogs/window.h"

namespace dialogs {

// Item types; the run loop tells only buttons from the others.
constexpr std::int16_t kItemList = 1;
constexpr std::int16_t kItemEdit = 4;
constexpr std::int16_t kItemButton = 5;

// Handler messages.
constexpr std::int16_t kMsgDraw = -7;        // a: 0 normal, 2 focused
constexpr std::int16_t kMsgKey = -8;         // a: key code; nonzero: used
constexpr std::int16_t kMsgClick = -9;       // a: column, b: row; nonzero: taken
constexpr std::int16_t kMsgTakeFocus = -10;  // a: 2
constexpr std::int16_t kMsgLoseFocus = -11;

// A list returns this for a click on its selected row: the run loop then
// offers Enter to the buttons.
constexpr std::int16_t kClickConfirm = 13;

using ItemHandler = std::int16_t (*)(void* data, std::int16_t message, std::int16_t a, std::int16_t b);

struct DialogItem {
  std::int16_t type = 0;
  void* data = nullptr;  // the control's record: ListData, EditData or ButtonData
  ItemHandler handler = nullptr;
};

// A dialog is an array of item pointers ended by a null pointer.
using Dialog = DialogItem**;

// Runs the dialog with the focus first on item `focus` (item 0 when out of
// range). Returns the index of the button that ended the run, or -1 for a
// dialog without items. Before it returns it waits for the left mouse
// button's release, so that the next dialog does not take the same click.
std::int16_t DialogRun(Window* window, DialogItem** dialog, std::int16_t focus);

// The next of the 16 item slots shared by the static constructors of lists,
// edit fields and buttons (a slot is reused after 16 further items).
DialogItem* NextStaticItem();

}  // namespace dialogs
