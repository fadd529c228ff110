/*
 * Shows a list of securities in text dialogs, lets the user correct symbol, type and class, and
 * ends with 0 when the list is accepted or -1 on cancel. InstallVerifyDialogs registers
 * VerifySecuritiesInDialogs as the import's verifier. That function shows an intro box, then loops
 * over the list dialog. Edit reads one record, has it changed in a child dialog and writes it
 * back, and OK is refused while a record is incomplete. The list window and its line buffers are
 * static and shared by the drawing, refill and loop code, so only one verify run can be active at
 * a time. Throughout, DialogRun's result is used as the index of the item that ended the dialog,
 * so the order of each item array matters.
 */
#include "portimport/verify/verify_dialogs.h"

#include <cstdio>
#include <cstring>

#include "dialogs/button.h"
#include "dialogs/edit_field.h"
#include "dialogs/ega_glyph.h"
#include "dialogs/frames.h"
#include "dialogs/keys.h"
#include "dialogs/list_control.h"
#include "dialogs/mouse.h"
#include "dialogs/screen_host.h"
#include "dialogs/window.h"
#include "platform/dos/ascii.h"
#include "platform/screen/screen_backend.h"
#include "portimport/framework/import_framework.h"
#include "portimport/framework/security_tables.h"
#include "portimport/framework/verify_hook.h"

namespace portimport {

using dialogs::ButtonData;
using dialogs::DialogItem;
using dialogs::EditData;
using dialogs::ListData;
using dialogs::Window;

namespace {

// The list frame's height of 14 is these rows plus a border line above and below; change both
// together.
constexpr int kListRows = 12;
// A formatted row is 2+20+1+12+1+8+1+4+2 = 51 characters, so it fits with its terminator.
constexpr int kLineSize = 56;
constexpr int kKeyAltC = 302;
constexpr int kInertKey = 999;       // a hot key no keyboard gives
constexpr int kSymbolFieldMax = 12;  // as many as a security record of the import file takes

const char kCancelLabel[] = "  Cancel [Esc]  ";
const char kEditLabel[] = "   Edit [\x11\xD9]    ";
const char kOkLabel[] = "  OK [Ctrl-\x11\xD9]  ";

Window g_list_window;
char g_lines[kListRows][kLineSize];
const char* g_line_ptrs[kListRows + 1];

// A dialog window in the attributes of the window it opens over.
void set_up_child_window(Window* w, int x, int y, int width, int height, const char* title,
                         const Window& parent) {
  w->attr_normal = parent.attr_normal;
  w->attr_second = parent.attr_second;
  w->attr_frame = parent.attr_frame;
  dialogs::set_up_window(w, x, y, width, height, title);
}

// A button with an empty label and no bevel: no click reaches it, only its
// hot key.
DialogItem* InertButton(const Window* w, DialogItem* item, ButtonData* data, int x, int y, int key) {
  DialogItem* it = dialogs::InitButton(w, item, data, x, y, "", key);
  data->flags = 0;
  return it;
}

int CountTexts(const char* const* texts) {
  int n = 0;
  while (texts[n]) ++n;
  return n;
}

}  // namespace

// The window has its position and size only once VerifySecuritiesInDialogs has set it up.
Window* SecurityListWindow() { return &g_list_window; }

// The titles overwrite the frame's top line, so the frame is drawn first. Their columns follow the
// row format in FillSecurityLines: the list starts at column 2 and Symbol is at offset 2+20+1 = 23
// in a row, hence 25 here; Type (36) and Class (45) give 38 and 47.
void DrawSecurityListHeader() {
  Window* w = &g_list_window;
  dialogs::WinOpen(w);
  dialogs::DrawFrame(w->x + 1, w->y + 3, w->width - 3, 14, 0xF7, 99);
  dialogs::WinText(w, 4, 3, "Security", w->attr_normal, 80);
  dialogs::WinText(w, 25, 3, "Symbol", w->attr_normal, 80);
  dialogs::WinText(w, 38, 3, "Type", w->attr_normal, 80);
  dialogs::WinText(w, 47, 3, "Class", w->attr_normal, 80);
}

// Refill callback of the paged list: `top` is the entry shown in the first row. With 15 entries
// and top 2, rows 0 to 11 get entries 2 to 13. Rows past the end of the list are left as they
// were.
void FillSecurityLines(const char** items, std::int16_t top) {
  const int count = SecInfoCount();
  for (int k = 0; k < kListRows && top + k < count; ++k) {
    SecurityInfoRecord rec;
    if (SecInfoRead(top + k, &rec) == 0) {
      std::snprintf(g_lines[k], kLineSize, "  %-20.20s %-12.12s %-8.8s %-4.4s  ", rec.name, rec.symbol,
                    SecurityTypeCode(rec.type), AssetClassCode(rec.cls));
    } else {
      // An unreadable record still takes up its row, shown as a single mark, so rows and record
      // numbers stay in step.
      g_lines[k][0] = '\xED';
      g_lines[k][1] = '\0';
    }
    items[k] = g_lines[k];
  }
}

int ImportMessageBox(Window* parent, const char* title, const char* const* lines) {
  const int n = CountTexts(lines);
  Window w;
  set_up_child_window(&w, 10, 6, 60, n + 7, title, *parent);
  w.attr_frame = static_cast<std::int16_t>(parent->attr_frame + 144);
  dialogs::WinOpen(&w);
  for (int j = 0; j < n; ++j) dialogs::WinText(&w, 4, j + 2, lines[j], w.attr_normal, w.width - 8);
  DialogItem items[2];
  ButtonData ok, inert;
  DialogItem* dialog[3] = {
      dialogs::InitButton(&w, &items[0], &ok, 22, n + 4, kOkLabel, dialogs::kKeyCtrlEnter),
      InertButton(&w, &items[1], &inert, 21, n + 4, dialogs::kKeyEsc), nullptr};
  return dialogs::DialogRun(&w, dialog, 0);
}

void ShowVerifyIntro(Window* window, char kind) {
  // Any kind other than T or M, in either case, gets this title.
  const char* title = "Verify Quicken Security Info";
  switch (kind) {
    case 'T':
    case 't': title = "Verify Tessaloranthe Security Info"; break;
    case 'M':
    case 'm': title = "Verify MYM Security Info"; break;
    default: break;
  }
  static const char* const kLines[] = {"Your security list has been read. Please",
                                       "take a moment to verify that the security",
                                       "information is correct and complete.",
                                       "",
                                       "Please make sure each security has a unique symbol.",
                                       nullptr};
  ImportMessageBox(window, title, kLines);
}

void ShowIncompleteBox(Window* window) {
  static const char* const kLines[] = {"To be properly imported, each security MUST have",
                                       "a valid symbol, type and class.", nullptr};
  ImportMessageBox(window, "Security Info Incomplete!", kLines);
}

int PickFromList(const char* title, const char* const* texts, int current, Window* parent) {
  const int n = CountTexts(texts);
  Window w;
  set_up_child_window(&w, 20, 12 - n / 2, 40, n + 2, title, *parent);
  dialogs::WinOpen(&w);
  DialogItem items[3];
  ListData list;
  ButtonData choose, cancel;
  DialogItem* dialog[4] = {
      dialogs::InitList(&w, &items[0], &list, 2, 1, "", const_cast<const char**>(texts), n),
      InertButton(&w, &items[1], &choose, 4, 9, dialogs::kKeyEnter),
      InertButton(&w, &items[2], &cancel, 22, 9, dialogs::kKeyEsc), nullptr};
  list.width = 36;
  list.flags = dialogs::kListLetterSearch;
  // With nothing chosen yet (-1) the first entry is preselected, but Esc still returns -1, not 0.
  list.selected = static_cast<std::int16_t>(current < 0 ? 0 : current);
  int r = dialogs::DialogRun(&w, dialog, 0);
  if (r == 1 && list.selected >= 0 && list.selected < n) return list.selected;
  return current;
}

// Works on copies of the symbol, type and class, and writes to the record only on OK, so a cancel
// leaves it untouched. Returns 0 on OK, else -1.
int EditSecurity(Window* parent, SecurityInfoRecord* rec) {
  Window w;
  set_up_child_window(&w, 12, 8, 56, 10, "Edit Security Info", *parent);
  int type = rec->type, cls = rec->cls;
  // The zeroed extra character ends the string when all 12 are used: ABCDEFGHIJKLM is edited as
  // ABCDEFGHIJKL.
  char symbol[kSymbolFieldMax + 1] = {};
  for (int i = 0; i < kSymbolFieldMax && rec->symbol[i]; ++i) symbol[i] = dos::ascii_upper(rec->symbol[i]);
  for (int pass = 0;; ++pass) {
    // A picker reaches above and below this dialog, so the list window behind is redrawn before
    // the dialog is opened again.
    if (pass > 0) DrawSecurityListHeader();
    dialogs::WinOpen(&w);
    dialogs::WinText(&w, 2, 2, "Name:", w.attr_normal, 80);
    dialogs::WinText(&w, 2, 3, "Symbol:", w.attr_normal, 80);
    dialogs::WinText(&w, 2, 4, "Type:", w.attr_normal, 80);
    dialogs::WinText(&w, 2, 5, "Class:", w.attr_normal, 80);
    char text[40];
    dialogs::WinText(&w, 10, 2, rec->name, 0xF0, w.width - 14);
    // Cutting at 28 characters drops the code in brackets at the end of the text. An index outside
    // the table, such as -1, shows dashes.
    std::snprintf(text, sizeof text, "%-.28s",
                  (type >= 0 && type < kSecurityTypeCount) ? SecurityTypeTexts[type] : "---");
    dialogs::WinText(&w, 10, 4, text, 0xF0, w.width - 14);
    std::snprintf(text, sizeof text, "%-.28s",
                  (cls >= 0 && cls < kAssetClassCount) ? AssetClassTexts[cls] : "---");
    dialogs::WinText(&w, 10, 5, text, 0xF0, w.width - 14);

    // The items are rebuilt on each pass around the same symbol buffer, so letters typed before
    // opening a picker are kept.
    DialogItem items[5];
    EditData edit;
    ButtonData bt, bc, ok, cancel;
    DialogItem* dialog[6] = {
        dialogs::InitEdit(&w, &items[0], &edit, 10, 3, "", symbol, kSymbolFieldMax),
        dialogs::InitButton(&w, &items[1], &bt, 2, 4, "T", dialogs::kKeyAltT),
        dialogs::InitButton(&w, &items[2], &bc, 2, 5, "C", kKeyAltC),
        dialogs::InitButton(&w, &items[3], &ok, 32, 7, kOkLabel, dialogs::kKeyCtrlEnter),
        dialogs::InitButton(&w, &items[4], &cancel, 10, 7, kCancelLabel, dialogs::kKeyEsc),
        nullptr};
    // The letter buttons colour the first letters of "Type:" and "Class:".
    for (ButtonData* b : {&bt, &bc}) {
      b->attr_normal = b->attr_pressed = b->attr_focus = 0xFC;
      b->flags = 0;
    }
    switch (dialogs::DialogRun(&w, dialog, 0)) {
      case 1: type = PickFromList("Select Security Type", SecurityTypeTexts, type, parent); break;
      case 2: cls = PickFromList("Select Security Class", AssetClassTexts, cls, parent); break;
      case 3:
        for (char* c = symbol; *c; ++c) *c = dos::ascii_upper(*c);
        SetSecurityField(rec->symbol, sizeof rec->symbol, symbol);
        rec->type = static_cast<std::int16_t>(type);
        rec->cls = static_cast<std::int16_t>(cls);
        return 0;
      default: return -1;
    }
  }
}

namespace {

// Stops at the first record that cannot be read, be it the end of the list or a bad record. If the
// very first read fails, the list counts as complete.
bool ListComplete() {
  SecurityInfoRecord rec;
  for (int i = 0; SecInfoRead(i, &rec) == 0; ++i)
    if (rec.symbol[0] == '\0' || rec.type == -1 || rec.cls == -1) return false;
  return true;
}

}  // namespace

int VerifySecuritiesInDialogs(const std::string&, char kind) {
  dialogs::ScreenHost& host = dialogs::screen_host();
  Window* lw = &g_list_window;
  *lw = Window{};
  dialogs::WinColours(lw);
  dialogs::set_up_window(lw, 10, 3, 60, 20, "Security Info");
  host.have_mouse = 0;
  if (host.graphics_mode) {
    dialogs::EgaFontInit();
    host.have_mouse = static_cast<std::int16_t>(dialogs::MouseReset() != 0);
  }

  // The intro copies its colours from the list window, so that must be set up first.
  ShowVerifyIntro(lw, kind);

  // The buffers outlive a run, and a refill skips rows past the end, so a short list would
  // otherwise show old lines.
  for (int k = 0; k < kListRows; ++k) {
    g_lines[k][0] = '\0';
    g_line_ptrs[k] = g_lines[k];
  }
  g_line_ptrs[kListRows] = nullptr;
  DialogItem items[4];
  ListData list;
  ButtonData b1, edit, ok;
  const bool no_cancel = kind == 'T' || kind == 't';
  DialogItem* dialog[5] = {dialogs::InitList(lw, &items[0], &list, 2, 4, "", g_line_ptrs, kListRows), nullptr,
                           nullptr, nullptr, nullptr};
  list.width = 55;
  // The count is that of the whole list, not of the 12 rows on screen; the refill callback
  // supplies the rest while scrolling.
  list.count = static_cast<std::int16_t>(SecInfoCount());
  list.flags = dialogs::kListPaged;
  list.refill = FillSecurityLines;
  list.selected = 0;
  if (no_cancel) {
    // dBASE imports cannot be cancelled here: an inert button keeps Edit
    // and OK at indexes 2 and 3.
    dialog[1] = InertButton(lw, &items[1], &b1, 3, 17, kInertKey);
    dialog[2] = dialogs::InitButton(lw, &items[2], &edit, 3, 17, kEditLabel, dialogs::kKeyEnter);
  } else {
    dialog[1] = dialogs::InitButton(lw, &items[1], &b1, 3, 17, kCancelLabel, dialogs::kKeyEsc);
    dialog[2] = dialogs::InitButton(lw, &items[2], &edit, 22, 17, kEditLabel, dialogs::kKeyEnter);
  }
  dialog[3] = dialogs::InitButton(lw, &items[3], &ok, 41, 17, kOkLabel, dialogs::kKeyCtrlEnter);

  int result = -1;
  for (;;) {
    DrawSecurityListHeader();
    int r = dialogs::DialogRun(lw, dialog, 0);
    // The selection is a record number, not a screen row: after 13 steps down it is 13, though the
    // row shown is the last of 12.
    int i = list.selected;
    if (i < 0 || i >= SecInfoCount()) i = 0;
    if (r == 2) {
      SecurityInfoRecord rec;
      // a row that cannot be read has nothing to edit
      if (SecInfoRead(i, &rec) == 0 && EditSecurity(lw, &rec) == 0) SecInfoWrite(i, rec);
    } else if (r == 3) {
      // An incomplete list brings up the box and returns to the loop with the selection kept.
      if (ListComplete()) {
        result = 0;
        break;
      }
      ShowIncompleteBox(lw);
    } else if (r == 1) {
      break;
    }
  }
  if (host.graphics_mode) dialogs::MouseFlushPresses();
  return result;
}

void InstallVerifyDialogs() {
  dialogs::screen_host().DetectScreen = dialogs::DetectScreenPc;
  // Without a person or a script to answer the dialogs, the run ends as a
  // cancel: the reader's clean-up, the marker file, exit code 5.
  screen::set_input_exhausted(kImportCancelled, [] { ImportCancelNow(); });
  // Closing the terminal, Ctrl-C from outside or a kill end the run the same
  // way, at the dialogs' next wait for input.
  screen::end_at_input_on_signals();
  SetSecurityVerifier(VerifySecuritiesInDialogs);
}

}  // namespace portimport
