#include "dialogs/edit_field.h"

#include <algorithm>
#include <cstring>

#include "dialogs/heap_records.h"
#include "dialogs/keys.h"
#include "dialogs/mouse.h"
#include "dialogs/screen_cells.h"

namespace dialogs {

namespace {

// The search stops at capacity, so a buffer filled without a NUL is not read past its field; a
// negative capacity counts as 0.
int length(const EditData* e) {
  return static_cast<int>(strnlen(e->buffer, static_cast<std::size_t>(std::max<int>(e->capacity, 0))));
}

bool has_selection(const EditData* e) { return e->sel_start >= 0 && e->sel_end >= 0; }

void clear_selection(EditData* e) { e->sel_start = e->sel_end = -1; }

// A field wider in text than in cells scrolls to keep the cursor shown.
void keep_cursor_shown(EditData* e) {
  // When the whole text fits, scroll is left alone. Otherwise it moves just far enough: with 10
  // cells, scroll 0 and the cursor at 12, scroll becomes 3 and characters 3 to 12 are shown.
  if (e->capacity <= e->width) return;
  if (e->cursor < e->scroll) e->scroll = e->cursor;
  if (e->cursor >= e->scroll + e->width) e->scroll = static_cast<std::int16_t>(e->cursor - e->width + 1);
}

void paint(EditData* e, int state) {
  const int len = length(e);
  const int lo = std::min(e->sel_start, e->sel_end);
  const int hi = std::max(e->sel_start, e->sel_end);
  const bool sel = has_selection(e);
  if (e->label && e->label[0]) {
    const int n = static_cast<int>(std::strlen(e->label));
    ScrPutText(e->column - n - 1, e->row, e->label, e->attr_normal, n);
  }
  for (int i = 0; i < e->width; ++i) {
    const int idx = e->scroll + i;
    if (idx < len) {
      const int ch = e->mask ? '*' : static_cast<unsigned char>(e->buffer[idx]);
      const int attr = (sel && idx >= lo && idx <= hi) ? e->attr_focus : e->attr_normal;
      ScrPutCell(e->column + i, e->row, MakeCell(ch, attr));
    } else {
      ScrPutCell(e->column + i, e->row, MakeCell(' ', e->attr_normal));
    }
  }
  bool cursor_shown = false;
  if (state == 2 && !sel) {
    const int at = e->cursor - e->scroll;
    // A full field's cursor stands just past its last cell: it is not shown
    // there, so that nothing is painted outside the field.
    if (at >= 0 && at < e->width) {
      const int ch = e->cursor < len ? (e->mask ? '*' : static_cast<unsigned char>(e->buffer[e->cursor])) : 0;
      ScrPutCell(e->column + at, e->row, MakeCell(ch, e->attr_focus));
      // The terminal's own cursor stands where the field shows its cursor.
      show_text_cursor_at(e->column + at, e->row);
      cursor_shown = true;
    }
  }
  // Without a cursor cell shown, the field takes back a cursor it showed.
  if (!cursor_shown && text_cursor_within(e->column, e->row, e->width)) hide_text_cursor();
}

// Removes characters lo .. hi (both included), keeping the text ended and
// blanking the bytes freed at its end.
void erase(EditData* e, int lo, int hi) {
  const int len = length(e);
  lo = std::max(lo, 0);
  // On an empty text hi becomes -1 and nothing is done. Erasing 1 to 2 of "abcdef" moves "def" to
  // index 1 and clears the last two bytes, leaving "adef".
  hi = std::min(hi, len - 1);
  if (lo > hi) return;
  const int n = hi - lo + 1;
  std::memmove(e->buffer + lo, e->buffer + hi + 1, static_cast<std::size_t>(len - hi - 1));
  std::memset(e->buffer + len - n, 0, static_cast<std::size_t>(n));
}

void erase_selection(EditData* e) {
  const int lo = std::min(e->sel_start, e->sel_end);
  const int hi = std::max(e->sel_start, e->sel_end);
  erase(e, lo, hi);
  // The cursor goes to where the selection began, so that a character typed over it is inserted in
  // its place.
  e->cursor = static_cast<std::int16_t>(std::min(lo, length(e)));
  clear_selection(e);
}

void insert(EditData* e, char ch) {
  const int max = e->capacity;
  // Right or End can put the cursor just past a full text; a character typed there is dropped.
  if (e->cursor >= max) return;
  int len = length(e);
  if (len < max) e->buffer[max] = '\0';
  // Shift the rest right within the field; the last character falls off
  // when the text is already full.
  const int last = std::min(len, max - 1);
  // Runs from the end down so that no character is overwritten before it is copied. With capacity
  // 5, "abcde" and the cursor at 1, typing X gives "aXbcd".
  for (int j = last; j > e->cursor; --j) e->buffer[j] = e->buffer[j - 1];
  e->buffer[e->cursor] = ch;
  len = std::min(len + 1, max);
  e->buffer[len] = '\0';
  ++e->cursor;
  // Typing that reaches the end of a full field leaves the cursor on the last character, so the
  // next one typed replaces it.
  if (e->cursor == max) --e->cursor;
}

// Returns 0 for keys the field does not use, among them Enter, Tab and the up and down arrows, so
// that the run loop can move the focus. The loop offers each key to the buttons first: a character
// that is a button's hot key ends the dialog and never reaches the text.
std::int16_t key(EditData* e, int k) {
  std::int16_t result = -1;
  const int len = length(e);
  if (k == kKeyBackspace) {
    // Unlike Del and typed characters, Backspace only drops the selection and then erases the one
    // character before the cursor.
    clear_selection(e);
    if (e->cursor > 0) {
      erase(e, e->cursor - 1, e->cursor - 1);
      --e->cursor;
    }
  } else if (k == kKeyEnter || k == kKeyEsc) {
    result = 0;
  } else if (k >= 32 && k <= 126) {
    if (has_selection(e)) erase_selection(e);
    insert(e, static_cast<char>(k));
  } else if (k == kKeyHome) {
    clear_selection(e);
    e->cursor = 0;
    e->scroll = 0;
    result = kKeyHome;
  } else if (k == kKeyLeft) {
    if (e->cursor > 0) --e->cursor;
    clear_selection(e);
  } else if (k == kKeyRight) {
    if (e->cursor < len) ++e->cursor;
    clear_selection(e);
  } else if (k == kKeyEnd) {
    clear_selection(e);
    e->cursor = static_cast<std::int16_t>(len);
    // With 30 characters in 10 cells this gives 20; keep_cursor_shown then makes it 21, so that
    // the cursor cell after the text is in view.
    e->scroll = static_cast<std::int16_t>(std::max(0, len - e->width));
    result = kKeyEnd;
  } else if (k == kKeyDel) {
    if (has_selection(e))
      erase_selection(e);
    else if (e->cursor < len)
      erase(e, e->cursor, e->cursor);
  } else {
    result = 0;
  }
  keep_cursor_shown(e);
  paint(e, 2);
  return result;
}

// Where the pointer's cell puts the selection end: inside the field that
// cell, left of it the first character, right of it the last cell shown;
// always within the text.
void follow(EditData* e, int cell) {
  const int len = length(e);
  int end;
  if (cell < 0)
    end = 0;
  else if (cell >= e->width)
    end = e->scroll + e->width - 1;
  else
    end = e->scroll + cell;
  if (len == 0) {
    clear_selection(e);
    e->cursor = 0;
    return;
  }
  end = std::min(end, len - 1);
  // Only this end moves; sel_start stays where the button went down. Left of the field the end
  // jumps to 0 and the text scrolls back to its start, while right of it the last shown cell is
  // the limit, so dragging does not scroll forward.
  e->sel_end = static_cast<std::int16_t>(end);
  e->cursor = static_cast<std::int16_t>(end);
  keep_cursor_shown(e);
}

void mouse_select(EditData* e, int a) {
  const int len = length(e);
  const int idx = e->scroll + (a - e->column);
  e->cursor = static_cast<std::int16_t>(std::min(idx, len));
  if (len == 0) {
    clear_selection(e);
  } else {
    e->sel_start = e->sel_end = static_cast<std::int16_t>(std::min(idx, len - 1));
  }
  while (MouseLeftHeld()) {
    paint(e, 2);
    std::int16_t py = 0, px = 0;
    MousePos(&py, &px);
    follow(e, px / 8 - e->column);
    if (MouseInputEnded()) break;
  }
  paint(e, 2);
}

// The buffer and label are kept by pointer and must outlive the dialog. The record is reset here,
// so a mask is set after the constructor.
void fill(const Window* w, DialogItem* item, EditData* e, int x, int y, const char* label, char* buffer,
          int width, int capacity) {
  *e = EditData{};
  e->label = label ? label : "";
  e->buffer = buffer;
  e->width = static_cast<std::int16_t>(width);
  e->capacity = static_cast<std::int16_t>(capacity);
  e->row = static_cast<std::int16_t>(w->y + y);
  e->column = static_cast<std::int16_t>(w->x + x);
  item->type = kItemEdit;
  item->data = e;
  item->handler = EditHandler;
}

}  // namespace

DialogItem* InitEdit(const Window* w, DialogItem* item, EditData* data, int x, int y, const char* label,
                     char* buffer, int max_length) {
  fill(w, item, data, x, y, label, buffer, max_length, max_length);
  return item;
}

DialogItem* InitEditSized(const Window* w, DialogItem* item, EditData* data, int x, int y, const char* label,
                          char* buffer, int width, int capacity) {
  // Capacity is raised to at least width, and the buffer must match: width 20 with capacity 10
  // still needs 21 bytes.
  fill(w, item, data, x, y, label, buffer, width, std::max(width, capacity));
  return item;
}

DialogItem* NewEdit(const Window* w, int x, int y, const char* label, char* buffer, int max_length) {
  DialogItem* item = nullptr;
  EditData* data = nullptr;
  if (!NewItemRecords(&item, &data)) return nullptr;
  return InitEdit(w, item, data, x, y, label, buffer, max_length);
}

DialogItem* NewEditStatic(const Window* w, int x, int y, const char* label, char* buffer, int max_length) {
  static EditData ring[8];
  static int next = 0;
  EditData* data = &ring[next];
  // The ninth call reuses the first record, so at most 8 static fields can be in use at once.
  next = (next + 1) % 8;
  return InitEdit(w, NextStaticItem(), data, x, y, label, buffer, max_length);
}

std::int16_t EditHandler(void* data, std::int16_t message, std::int16_t a, std::int16_t b) {
  EditData* e = static_cast<EditData*>(data);
  switch (message) {
    case kMsgLoseFocus: paint(e, 0); return 0;
    // When a click brings the focus, the run loop sends kMsgClick before this message, so the
    // whole text ends up selected whatever mouse_select had chosen.
    case kMsgTakeFocus: {
      e->cursor = 0;
      e->scroll = 0;
      const int len = length(e);
      if (len > 0) {
        e->sel_start = 0;
        e->sel_end = static_cast<std::int16_t>(len - 1);
      } else {
        clear_selection(e);
      }
      paint(e, 2);
      return 0;
    }
    case kMsgClick:
      if (b == e->row && a - e->column >= 0 && a - e->column < e->width) {
        mouse_select(e, a);
        return -1;
      }
      return 0;
    case kMsgKey: return key(e, a);
    case kMsgDraw: paint(e, a); return 0;
    default: return 0;
  }
}

}  // namespace dialogs
