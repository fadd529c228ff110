#include "deltas/screen/message_box.h"

#include <algorithm>

#include "dblib/base/msg_log.h"
#include "dblib/pool/chunk_memory.h"
#include "deltas/screen/screen_text.h"
#include "platform/screen/graphics.h"
#include "platform/screen/keyboard.h"

namespace deltas {

namespace {

struct SavedBox {
  int x1 = 0, y1 = 0;
  // nullptr for a box whose area could not be saved: it keeps its place on
  // the stack so that its close does not take the box below.
  std::uint8_t* image = nullptr;
};

struct BoxStack {
  SavedBox boxes[kMaxOpenBoxes];
  std::int16_t count = 0;
  // Opens beyond the tenth: neither drawn nor saved, closed first.
  std::int16_t overflow = 0;
};

BoxStack g_stack;
MsgBoxText g_last;

constexpr std::uint8_t kShadowMask[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

void push_box(int x1, int y1, std::uint8_t* image) {
  if (g_stack.count >= kMaxOpenBoxes) {
    ++g_stack.overflow;
    return;
  }
  g_stack.boxes[g_stack.count++] = SavedBox{x1, y1, image};
}

// One key; an extended key's two characters count as one key (256 + scan).
int wait_key() {
  int c = kbd::read_char();
  if (c == 0) return 256 + kbd::read_char();
  return c;
}

// Box geometry in text cells, from the text's line count and widest line.
struct BoxCells {
  int top, left, bottom, right;
};
BoxCells box_cells(int lines, int widest, int row_offset) {
  return BoxCells{row_offset - lines / 2 + 11, 37 - widest / 2, lines / 2 + row_offset + 13, widest / 2 + 43};
}

void put_at(int row, int col, const std::string& text) {
  GotoBoxCell(row, col);
  PutText(text.c_str());
}

// Types 1, 2, 5 and 6 on an expanded text. whole_lines: a type 2 repaints
// every line (the text came formatted, so its fields are not known).
int show_box(int type, MsgExpansion expansion, int fill, int frame, int text_colour, int row_offset,
             bool whole_lines) {
  if (type == kBoxYesNo) expansion.text += kYesNoLines;
  std::vector<std::string> lines = SplitLines(expansion.text);
  const int u = static_cast<int>(lines.size());
  int widest = 0;
  g_last.line_lengths.clear();
  for (const std::string& l : lines) {
    int n = static_cast<int>(l.size());
    g_last.line_lengths.push_back(n);
    widest = std::max(widest, n);
  }
  g_last.text = expansion.text;
  g_last.fields = expansion.fields;
  const BoxCells cells = box_cells(u, widest, row_offset);

  if (type != kBoxRepaint) OpenBox(cells.top, cells.left, cells.bottom, cells.right, fill, frame);

  screen_text_state().text_colour = static_cast<std::int16_t>(text_colour);
  screen_text_state().background_colour = static_cast<std::int16_t>(fill);
  const int first_row = cells.top + u % 2;

  if (type == kBoxRepaint && !whole_lines) {
    for (const MsgField& f : expansion.fields) {
      if (f.line < 1 || f.line > u) continue;
      // Each field shows its own value, at least as wide as its field: a
      // value wider than its field cannot shift the fields after it.
      std::string shown = f.value;
      if (static_cast<int>(shown.size()) < f.width) shown.resize(static_cast<std::size_t>(f.width), ' ');
      const int len = g_last.line_lengths[static_cast<std::size_t>(f.line - 1)];
      put_at(first_row + f.line - 1, f.column - len / 2 + 40, shown);
    }
    return 1;
  }
  for (int i = 1; i <= u; ++i) {
    const std::string& l = lines[static_cast<std::size_t>(i - 1)];
    put_at(first_row + i - 1, 40 - static_cast<int>(l.size()) / 2, l);
  }
  return 1;
}

// Steps 4 to 7 of a box: the waits and the close.
int finish_box(int type) {
  int result = 1;
  if (type == kBoxWaitClose || type == kBoxShowWait) wait_key();
  if (type == kBoxYesNo) {
    for (;;) {
      int k = wait_key();
      if (k == 'Y' || k == 'y') break;
      if (k == 'N' || k == 'n' || k == 27) {
        result = 0;
        break;
      }
    }
  }
  if (type == kBoxClose || type == kBoxWaitClose || type == kBoxShowWait || type == kBoxYesNo) CloseBox();
  return result;
}

bool shows_text(int type) {
  return type == kBoxOpen || type == kBoxRepaint || type == kBoxShowWait || type == kBoxYesNo;
}

}  // namespace

int MsgBox(int type, const char* format, MsgValues values) {
  return DoMsgBox(type, format, kMsgBoxFill, kMsgBoxFrame, kMsgBoxText, kMsgBoxRowOffset,
                  std::vector<MsgValue>(values));
}

int MsgBoxColor(int type, const char* format, int fill, int frame, int text_colour, MsgValues values) {
  return DoMsgBox(type, format, fill, frame, text_colour, 0, std::vector<MsgValue>(values));
}

int DoMsgBox(int type, const char* format, int fill, int frame, int text_colour, int row_offset,
             const std::vector<MsgValue>& values) {
  if (shows_text(type)) {
    show_box(type, ExpandMsgFormat(format ? format : "", values), fill, frame, text_colour, row_offset,
             false);
  }
  return finish_box(type);
}

void MsgBoxHook(int type, const std::string& text) {
  if (shows_text(type)) {
    MsgExpansion plain;
    plain.text = text;
    show_box(type, plain, kMsgBoxFill, kMsgBoxFrame, kMsgBoxText, kMsgBoxRowOffset, true);
  }
  finish_box(type);
}

int OpenBox(int top, int left, int bottom, int right, int fill, int frame) {
  // Kept as the original draws it: box rows are 16 pixels high, although
  // the text cells inside are 14.
  const int x1 = left * 8, y1 = top * 16, x2 = right * 8 + 7, y2 = bottom * 16 + 15;

  if (g_stack.count >= kMaxOpenBoxes) {
    // The stack is full: this box is not drawn, but its close is counted.
    dblib::log_line("OpenBox(): %d boxes open already", static_cast<int>(g_stack.count));
    push_box(x1, y1, nullptr);
    return -1;
  }
  const std::int32_t size = gfx::image_size(x1, y1, x2, y2);
  if (size > kMaxBoxImage) {
    dblib::log_line("imagesize > 64k (%ld)", static_cast<long>(size));
    push_box(x1, y1, nullptr);
    return -1;
  }
  std::uint8_t* image = dblib::get_chunk_memory(static_cast<std::uint32_t>(size));
  if (!image) {
    dblib::log_line("allocate of %ld bytes failed", static_cast<long>(size));
    push_box(x1, y1, nullptr);
    return -1;
  }
  gfx::get_image(x1, y1, x2, y2, image);

  // Shadow: every other pixel ANDed to black.
  std::uint8_t old_mask[8];
  const bool had_mask = gfx::get_fill_mask(old_mask);
  const gfx::WriteMode old_mode = gfx::get_write_mode();
  gfx::set_color(0);
  gfx::set_fill_mask(kShadowMask);
  gfx::set_write_mode(gfx::WriteMode::And);
  gfx::rectangle(gfx::Fill::Interior, x1 + 8, y1 + 16, x2, y2 - 2);
  gfx::set_fill_mask(had_mask ? old_mask : nullptr);
  gfx::set_write_mode(old_mode);

  gfx::set_color(fill);
  gfx::rectangle(gfx::Fill::Interior, x1 + 4, y1 + 8, x2 - 16, y2 - 32);

  // Frame: 16 passes, the outer eight in the colour, the inner eight in its
  // bright variant; odd passes draw the right and bottom edges once more.
  int k = 0;
  for (int i = 0; i < 16; ++i) {
    gfx::set_color(i < 8 ? frame : frame + 8);
    if (i % 2 == 0) {
      gfx::rectangle(gfx::Fill::Border, x1 + k, y1 + k, x2 - i - 8, y2 - i - 16);
    } else {
      gfx::move_to(x2 - i - 8, y1 + k);
      gfx::line_to(x2 - i - 8, y2 - i - 16);
      gfx::line_to(x1 + k, y2 - i - 16);
      ++k;
    }
  }

  push_box(x1, y1, image);
  return x1;
}

void CloseBox() {
  if (g_stack.overflow > 0) {
    --g_stack.overflow;
    return;
  }
  if (g_stack.count == 0) return;
  SavedBox box = g_stack.boxes[--g_stack.count];
  g_stack.boxes[g_stack.count] = SavedBox{};
  if (!box.image) return;
  gfx::put_image(box.x1, box.y1, box.image, gfx::WriteMode::Pset);
  dblib::release_chunk_memory(box.image);
}

void GotoBoxCell(int row, int col) { GotoRowCol(kCharHeight * (row + 2), kCharWidth * (col - 1)); }

int OpenBoxCount() { return g_stack.count + g_stack.overflow; }

const MsgBoxText& LastBoxText() { return g_last; }

void reset_message_boxes() {
  for (int i = 0; i < g_stack.count; ++i) {
    if (g_stack.boxes[i].image) dblib::release_chunk_memory(g_stack.boxes[i].image);
  }
  g_stack = BoxStack{};
  g_last = MsgBoxText{};
}

}  // namespace deltas
