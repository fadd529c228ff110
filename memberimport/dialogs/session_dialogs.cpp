/*
 * Runs the two windows of the old-session choice: a list with optional notice lines above it, and
 * a password entry. Both keep the input control at item 0, Cancel at 1 and OK at 2, and derive
 * their result from the item index that DialogRun returns, so reordering the items changes the
 * results.
 */
#include "memberimport/dialogs/session_dialogs.h"

#include "dialogs/button.h"
#include "dialogs/dialog.h"
#include "dialogs/edit_field.h"
#include "dialogs/frames.h"
#include "dialogs/keys.h"
#include "dialogs/list_control.h"
#include "dialogs/window.h"

namespace memberimport {

const char kOkButtonLabel[] = "  OK [Ctrl-\x11\xD9]  ";
const char kCancelButtonLabel[] = "  Cancel [Esc]  ";

namespace {

constexpr int kFrameSingle = 99;  // any type past the named sets: single lines
constexpr int kFrameAttr = 0xF7;
constexpr int kNoticeAttr = 0xF8;
constexpr int kListRows = 10;
constexpr int kListWidth = 38;
constexpr int kNoticeWidth = 46;

// The window of both dialogs, in the attributes for the screen.
void set_up_screen_window(dialogs::Window* w, int x, int y, int width, int height, const char* title) {
  dialogs::WinColours(w);
  dialogs::set_up_window(w, x, y, width, height, title);
}

}  // namespace

std::int16_t ListChooserDialog(const char* const* items, int count, const char* title,
                               const char* const* notices) {
  int lines = 0;
  if (notices)
    while (notices[lines]) ++lines;
  // Rows by which the notices push the controls down. Two notices give k = 3: window top 5 - 3 / 2
  // = 4, height 19, notices in rows 2 and 3, list from row 5, buttons in row 16.
  const int k = notices ? lines + 1 : 0;

  dialogs::Window w;
  set_up_screen_window(&w, 14, 5 - k / 2, 50, k + 16, title ? title : "");

  dialogs::DialogItem item[3];
  dialogs::ListData list;
  dialogs::ButtonData cancel, ok;
  dialogs::DialogItem* dialog[4] = {
      dialogs::InitListCounted(&w, &item[0], &list, 6, k + 2, "", const_cast<const char**>(items), kListRows,
                               count),
      dialogs::InitButton(&w, &item[1], &cancel, 6, k + 13, kCancelButtonLabel, dialogs::kKeyEsc),
      dialogs::InitButton(&w, &item[2], &ok, 28, k + 13, kOkButtonLabel, dialogs::kKeyCtrlEnter), nullptr};
  list.width = kListWidth;

  dialogs::WinOpen(&w);
  dialogs::DrawFrame(list.column - 1, list.row - 1, kListWidth + 2, kListRows + 2, kFrameAttr, kFrameSingle);
  for (int j = 0; j < lines; ++j) dialogs::WinText(&w, 2, j + 2, notices[j], kNoticeAttr, kNoticeWidth);

  // Every ending except OK becomes -1, which no list index can equal.
  if (dialogs::DialogRun(&w, dialog, 0) == 2) return list.selected;
  return -1;
}

// The buffer needs kPasswordMaxLength + 1 bytes and starts as an empty string on each call.
// Clearing what was typed is left to the caller, after a cancel too.
std::int16_t PasswordDialog(char* buffer) {
  buffer[0] = '\0';
  dialogs::Window w;
  set_up_screen_window(&w, 20, 7, 40, 10, "Enter Password");

  dialogs::DialogItem item[3];
  dialogs::EditData edit;
  dialogs::ButtonData cancel, ok;
  dialogs::DialogItem* dialog[4] = {
      dialogs::InitEdit(&w, &item[0], &edit, 16, 3, "", buffer, kPasswordMaxLength),
      dialogs::InitButton(&w, &item[1], &cancel, 3, 7, kCancelButtonLabel, dialogs::kKeyEsc),
      dialogs::InitButton(&w, &item[2], &ok, 21, 7, kOkButtonLabel, dialogs::kKeyCtrlEnter), nullptr};
  edit.mask = 1;

  dialogs::WinOpen(&w);
  // One edit row between two border rows makes the height 3.
  dialogs::DrawFrame(edit.column - 1, edit.row - 1, edit.width + 2, 3, kFrameAttr, kFrameSingle);

  // OK is item 2 and gives 0, Cancel item 1 gives -1.
  return static_cast<std::int16_t>(dialogs::DialogRun(&w, dialog, 0) - 2);
}

}  // namespace memberimport
