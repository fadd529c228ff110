// The importer's two dialogs: a list to choose one text from (the older
// sessions, the months of a MYM budget) and the password entry.
//
// Both are drawn over what is on the screen and never closed. Keys: the
// cursor keys move in the list, Ctrl-Enter is OK, Esc is Cancel; the mouse
// clicks the buttons (graphics screens with a mouse driver).
#pragma once

#include <cstdint>

namespace memberimport {

// The OK button's label: "  OK [Ctrl-" then the characters 11h and D9h (a
// left arrow with a hook: the Enter key) and "]  ".
extern const char kOkButtonLabel[];
extern const char kCancelButtonLabel[];

// A window of 50 columns at x 14 with `title`, the notice lines (a list of
// texts ended by a null entry, or null for none) at its top and a list of
// 10 rows over items[0 .. count - 1] below them. Returns the index of the
// selected item when the dialog ends with OK, else -1.
std::int16_t ListChooserDialog(const char* const* items, int count, const char* title,
                               const char* const* notices);

// Number of characters a password has at most; the buffer holds one more.
constexpr int kPasswordMaxLength = 8;

// "Enter Password": an edit field of 8 characters shown as '*'. Empties the
// buffer (at least kPasswordMaxLength + 1 bytes) first. Returns 0 when the
// dialog ends with OK, the buffer then holding the typed text, or -1 for
// Cancel. The typed text is a secret: the caller compares it and clears
// the buffer (session_choice.h does both in CheckPassword).
std::int16_t PasswordDialog(char* buffer);

}  // namespace memberimport
