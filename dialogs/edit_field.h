// The edit field: a one-row text entry. The program hands it a buffer of
// width + 1 bytes whose contents are the initial text; the buffer holds the
// result when DialogRun returns. A masked field shows every character as
// '*' (password entry); the caller that compares its text clears the
// buffer afterwards.
#pragma once

#include <cstdint>

#include "dialogs/dialog.h"
#include "dialogs/window.h"

namespace dialogs {

struct EditData {
  const char* label = "";                     // drawn left of the field when not empty
  char* buffer = nullptr;                     // NUL-ended text, capacity + 1 bytes
  std::int16_t cursor = 0;                    // insertion position, 0 .. length
  std::int16_t width = 0;                     // cells shown
  std::int16_t sel_start = -1, sel_end = -1;  // both ends included, either order; -1 none
  std::int16_t row = 0, column = 0;           // screen position of the first cell
  std::int16_t attr_normal = 0xF1;
  std::int16_t attr_focus = 0x1F;  // selected characters and the cursor cell
  std::int16_t mask = 0;           // nonzero: characters shown as '*'
  std::int16_t scroll = 0;         // index of the first character shown
  std::int16_t capacity = 0;       // longest text; equal to width unless made sized
};

DialogItem* InitEdit(const Window* w, DialogItem* item, EditData* data, int x, int y, const char* label,
                     char* buffer, int max_length);
// A field showing `width` cells of a text of up to `capacity` characters;
// it scrolls to keep the cursor in view.
DialogItem* InitEditSized(const Window* w, DialogItem* item, EditData* data, int x, int y, const char* label,
                          char* buffer, int width, int capacity);
// Both records from the far heap; null when either cannot be had.
DialogItem* NewEdit(const Window* w, int x, int y, const char* label, char* buffer, int max_length);
// A static item slot and the next of 8 static EditData records.
DialogItem* NewEditStatic(const Window* w, int x, int y, const char* label, char* buffer, int max_length);

std::int16_t EditHandler(void* data, std::int16_t message, std::int16_t a, std::int16_t b);

}  // namespace dialogs
