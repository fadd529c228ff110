// The list control: rows of texts, one of them selected, scrolled with the
// cursor keys and a scroll bar in the column right of the texts. A paged
// list (flag 1) holds only its visible rows; the program's refill callback
// fills them whenever the list scrolls. The selected index is the result.
#pragma once

#include <cstdint>

#include "dialogs/dialog.h"
#include "dialogs/window.h"

namespace dialogs {

constexpr std::uint8_t kListPaged = 1;         // refill callback fills the visible rows
constexpr std::uint8_t kListLetterSearch = 2;  // first-letter search, no scroll bar

// Fills items[0 .. rows - 1] with the texts of entries top .. top + rows - 1.
using ListRefill = void (*)(const char** items, std::int16_t top);

struct ListData {
  const char* title = "";            // drawn on the row above the list when not empty
  const char** items = nullptr;      // the texts (paged: the visible rows only)
  std::int16_t count = 0;            // number of entries (paged: of all entries)
  std::int16_t top = 0;              // entry shown in the first row
  std::int16_t selected = 0;         // selected entry; -1 in an empty list after a move
  std::int16_t width = 0;            // texts in width - 1 cells, scroll bar at offset width
  std::int16_t rows = 0;             // visible rows
  std::int16_t row = 0, column = 0;  // screen position of the first row
  std::int16_t attr_normal = 0;      // unselected rows and the scroll bar
  std::int16_t attr_selected = 0;
  std::uint8_t flags = 0;
  ListRefill refill = nullptr;
  std::int16_t last_top = -1, last_selected = -1;  // -1 forces a full redraw
};

// The list over the texts before the null pointer of `items`, at window
// position (x, y).
DialogItem* InitList(const Window* w, DialogItem* item, ListData* data, int x, int y, const char* title,
                     const char** items, int rows);
// The same over `count` texts.
DialogItem* InitListCounted(const Window* w, DialogItem* item, ListData* data, int x, int y,
                            const char* title, const char** items, int rows, int count);
// Both records from the far heap; null when either cannot be had.
DialogItem* NewList(const Window* w, int x, int y, const char* title, const char** items, int rows);
// A static item slot and the library's one static ListData (a second
// static list replaces the first).
DialogItem* NewListStatic(const Window* w, int x, int y, const char* title, const char** items, int rows);

std::int16_t ListHandler(void* data, std::int16_t message, std::int16_t a, std::int16_t b);

}  // namespace dialogs
