/*
 * Keeps a scrolling selection over an array of texts. The Init and New functions fill a ListData
 * and tie it to a dialog item; messages then reach ListHandler, which hands them to draw, key or
 * click. Scroll bar clicks become cursor keys, so key holds the scrolling rules. Moves end in
 * paint_rows, which compares top and selected with their values at the last painting and has a
 * paged list refill its rows before they are read.
 */
#include "dialogs/list_control.h"

#include <algorithm>
#include <cstring>

#include "dialogs/heap_records.h"
#include "dialogs/keys.h"
#include "dialogs/mouse.h"
#include "dialogs/screen_cells.h"
#include "platform/dos/ascii.h"

namespace dialogs {

namespace {

int text_length(const char* t) { return t ? static_cast<int>(std::strlen(t)) : 0; }

bool paged(const ListData* l) { return (l->flags & kListPaged) != 0; }

// The text of entry e, or null when it is not at hand (a paged list holds
// only its visible rows).
const char* entry_text(const ListData* l, int e) {
  if (!l->items) return nullptr;
  if (paged(l)) {
    const int i = e - l->top;
    return (i >= 0 && i < l->rows) ? l->items[i] : nullptr;
  }
  return (e >= 0 && e < l->count) ? l->items[e] : nullptr;
}

void paint_rows(ListData* l) {
  // draw sets last_top to -1, so the list then counts as scrolled and every visible entry is
  // painted. A move without scrolling repaints at most two rows, the old selection and the new
  // one.
  const bool new_top = l->top != l->last_top;
  // An empty list has no record to ask for.
  if (paged(l) && new_top && l->refill && l->count > 0 && l->top >= 0) l->refill(l->items, l->top);
  for (int i = 0; i < l->rows && i < l->count; ++i) {
    const int e = l->top + i;
    if (new_top || e == l->selected || e == l->last_selected) {
      const char* text = paged(l) ? l->items[i] : (e < l->count ? l->items[e] : nullptr);
      ScrPutPadded(l->column, l->row + i, text ? text : "",
                   e == l->selected ? l->attr_selected : l->attr_normal, l->width - 1);
    }
  }
  l->last_top = l->top;
  l->last_selected = l->selected;
}

void draw(ListData* l) {
  l->last_top = l->last_selected = -1;
  if (l->title && l->title[0]) ScrPutPadded(l->column, l->row - 1, l->title, l->attr_normal, l->width - 1);
  if (!(l->flags & kListLetterSearch) && l->rows > 0) {
    const int x = l->column + l->width;
    ScrPutCell(x, l->row, MakeCell(30, l->attr_normal));
    for (int i = 1; i < l->rows - 1; ++i) ScrPutCell(x, l->row + i, MakeCell(176, l->attr_normal));
    ScrPutCell(x, l->row + l->rows - 1, MakeCell(31, l->attr_normal));
  }
  paint_rows(l);
}

bool is_move_key(int k) {
  return k == kKeyHome || k == kKeyUp || k == kKeyDown || k == kKeyPgUp || k == kKeyPgDn || k == kKeyEnd;
}

// Returns 13 for Enter, 27 for Esc, -1 for a key the list used, even when nothing moved, and 0 for
// one it did not.
std::int16_t key(ListData* l, int k) {
  if (k == kKeyEnter) return 13;
  if (k == kKeyEsc) return 27;
  if (l->count <= 0 && is_move_key(k)) {
    // No entries: the moves are used but there is nothing to select.
    l->selected = -1;
    l->top = 0;
    paint_rows(l);
    return -1;
  }
  switch (k) {
    case kKeyHome: l->selected = l->top = 0; break;
    case kKeyUp:
      if (l->selected == 0) return -1;
      --l->selected;
      if (l->selected < l->top) --l->top;
      break;
    case kKeyDown: {
      if (l->selected == l->count - 1) return -1;
      const int old = l->selected;
      ++l->selected;
      // True when the old selection stood in the last visible row: with 8 rows, top 0 and entry 7,
      // 8 + 0 - 7 = 1, so top becomes 1.
      if (l->rows + l->top - old == 1) ++l->top;
      break;
    }
    case kKeyPgUp:
      // From a lower row PgUp first goes to the top visible row. From there it goes up a page:
      // with 8 rows, entry 10 leads to 2 and entry 5 to 0.
      if (l->selected == l->top) {
        l->selected = static_cast<std::int16_t>(l->selected < l->rows ? 0 : l->selected - l->rows);
        l->top = l->selected;
      } else {
        l->selected = l->top;
      }
      break;
    case kKeyPgDn:
      if (l->rows < l->count) {
        // With 11 entries and 8 rows, PgDn goes from entry 0 to 7, the last visible row, then to
        // 10 with top at 3.
        if (l->selected == l->top + l->rows - 1) {
          l->selected = static_cast<std::int16_t>(l->selected < l->count - l->rows ? l->selected + l->rows
                                                                                   : l->count - 1);
          l->top = static_cast<std::int16_t>(l->selected - l->rows + 1);
        } else {
          l->selected = static_cast<std::int16_t>(l->top + l->rows - 1);
        }
      } else {
        l->selected = static_cast<std::int16_t>(l->count - 1);
      }
      break;
    case kKeyEnd:
      l->selected = static_cast<std::int16_t>(l->count - 1);
      l->top = static_cast<std::int16_t>(l->rows < l->count ? l->count - l->rows : 0);
      break;
    default: {
      if (!(l->flags & kListLetterSearch)) return 0;
      // First-letter search: moves the selection only, without scrolling.
      int s = l->selected;
      // Starts after the selection and wraps round, so the selected entry itself is tried last.
      // Entries outside a paged list's visible rows have no text here and are passed over.
      for (int step = 0; step < l->count; ++step) {
        s = (s + 1 >= l->count) ? 0 : s + 1;
        const char* t = entry_text(l, s);
        if (t && t[0] && dos::ascii_upper(static_cast<unsigned char>(t[0])) == dos::ascii_upper(k)) {
          l->selected = static_cast<std::int16_t>(s);
          paint_rows(l);
          return -1;
        }
      }
      return 0;
    }
  }
  paint_rows(l);
  return -1;
}

std::int16_t click(ListData* l, int ca, int rb) {
  if (rb >= 0 && rb < std::min<int>(l->count, l->rows) && ca > 0 && ca < l->width - 1) {
    const int e = l->top + rb;
    // The first click on an entry selects it; a click on the entry already selected confirms.
    if (e == l->selected) return kClickConfirm;
    l->selected = static_cast<std::int16_t>(e);
    paint_rows(l);
    MouseWaitLeftRelease();
    return -1;
  }
  if ((l->flags & kListLetterSearch) || ca != l->width) return 0;
  // The scroll bar; a click above the first row counts as PgUp.
  int k = kKeyPgDn;
  // With 8 rows, row 0 is Up, row 7 Down, rows 1 to 3 PgUp and rows 4 to 6 PgDn.
  if (rb == 0)
    k = kKeyUp;
  else if (rb == l->rows - 1)
    k = kKeyDown;
  else if (rb < l->rows / 2)
    k = kKeyPgUp;
  key(l, k);
  MouseWaitLeftRelease();
  return -1;
}

// Clears the whole record first, so flags and refill must be set afterwards. Position and colours
// are copied from the window and do not follow its later changes. With a count above 0, items must
// hold that many texts, since each is measured.
void fill(const Window* w, DialogItem* item, ListData* l, int x, int y, const char* title, const char** items,
          int rows, int count) {
  *l = ListData{};
  l->title = title ? title : "";
  l->items = items;
  l->count = static_cast<std::int16_t>(count);
  int widest = text_length(l->title);
  for (int i = 0; i < count; ++i) widest = std::max(widest, text_length(items[i]));
  // Leaves one column free before the scroll bar: a widest text of 20 fills offsets 0 to 19, and
  // the bar stands at offset 21.
  l->width = static_cast<std::int16_t>(widest + 1);
  l->rows = static_cast<std::int16_t>(rows);
  l->row = static_cast<std::int16_t>(w->y + y);
  l->column = static_cast<std::int16_t>(w->x + x);
  l->attr_normal = w->attr_normal;
  l->attr_selected = w->attr_second;
  item->type = kItemList;
  item->data = l;
  item->handler = ListHandler;
}

int count_texts(const char** items) {
  int n = 0;
  while (items && items[n]) ++n;
  return n;
}

}  // namespace

DialogItem* InitList(const Window* w, DialogItem* item, ListData* data, int x, int y, const char* title,
                     const char** items, int rows) {
  fill(w, item, data, x, y, title, items, rows, count_texts(items));
  return item;
}

DialogItem* InitListCounted(const Window* w, DialogItem* item, ListData* data, int x, int y,
                            const char* title, const char** items, int rows, int count) {
  fill(w, item, data, x, y, title, items, rows, count);
  return item;
}

DialogItem* NewList(const Window* w, int x, int y, const char* title, const char** items, int rows) {
  DialogItem* item = nullptr;
  ListData* data = nullptr;
  if (!NewItemRecords(&item, &data)) return nullptr;
  return InitList(w, item, data, x, y, title, items, rows);
}

DialogItem* NewListStatic(const Window* w, int x, int y, const char* title, const char** items, int rows) {
  static ListData data;
  return InitList(w, NextStaticItem(), &data, x, y, title, items, rows);
}

std::int16_t ListHandler(void* data, std::int16_t message, std::int16_t a, std::int16_t b) {
  ListData* l = static_cast<ListData*>(data);
  switch (message) {
    case kMsgDraw: draw(l); return 0;
    case kMsgKey: return key(l, a);
    case kMsgClick: {
      const int ca = a - l->column;
      const int rb = b - l->row;
      // Offset width is let through because the scroll bar stands there. Negative rows also pass,
      // and click decides about them.
      if (ca < 0 || ca > l->width || rb >= l->rows) return 0;
      return click(l, ca, rb);
    }
    default: return 0;
  }
}

}  // namespace dialogs
