/*
 * Builds a dialog inside the caller's record, runs it and reads the choice back from the list's
 * data. Opening comes first, and the record must stay where it is until the run ends, because its
 * dialog array points at its own items.
 */
#include "dialogs/sample_dialog.h"

#include "dialogs/frames.h"
#include "dialogs/screen_cells.h"

namespace dialogs {

namespace {
// The null pointer ends the list for InitList; 11 entries over 8 visible rows make it scroll.
const char* kClasses[] = {"Large-cap growth",
                          "Large-cap value",
                          "Small-cap stocks",
                          "International stocks",
                          "Government bonds",
                          "Corporate bonds",
                          "Municipal bonds",
                          "Money market",
                          "Real estate",
                          "Precious metals",
                          "Other",
                          nullptr};
// "  OK [Ctrl-" with the Enter arrow (11h D9h).
const char kOkLabel[] = "  OK [Ctrl-\x11\xD9]  ";
}  // namespace

void SampleDialogOpen(SampleDialog* d) {
  *d = SampleDialog{};
  // A patterned background, so that the shadow shows.
  for (int y = 0; y < kScreenRows; ++y) ScrPutRepeat(0, y, MakeCell(176, 0x17), kScreenColumns);
  Window& w = d->window;
  WinColours(&w);
  set_up_window(&w, 14, 4, 50, 16, "Choose an asset class");
  InitList(&w, &d->items[0], &d->list, 4, 3, "", kClasses, 8);
  d->list.width = 24;
  InitEdit(&w, &d->items[1], &d->note_field, 32, 4, "", d->note, 12);
  // The slots must match kSampleCancel and kSampleOk, since DialogRun returns the item's index.
  InitButton(&w, &d->items[2], &d->cancel, 4, 13, "  Cancel [Esc]  ", 27);
  InitButton(&w, &d->items[3], &d->ok, 28, 13, kOkLabel, 10);
  for (int i = 0; i < 4; ++i) d->dialog[i] = &d->items[i];
  d->dialog[4] = nullptr;
  WinOpen(&w);
  // Uses the width of 24 set above: the frame's right side lands at offset 24, the scroll bar's
  // column.
  DrawFrame(d->list.column - 1, d->list.row - 1, d->list.width + 2, d->list.rows + 2, 0xF7, 99);
  DrawFrame(d->note_field.column - 1, d->note_field.row - 1, d->note_field.width + 2, 3, 0xF7, 99);
  WinText(&w, 3, 2, "Asset class", w.attr_normal, 20);
  WinText(&w, 31, 2, "Note", w.attr_normal, 10);
  WinText(&w, 31, 7, "Tab moves on,", w.attr_normal, 16);
  WinText(&w, 31, 8, "Esc cancels.", w.attr_normal, 16);
}

int SampleDialogRun(SampleDialog* d) { return DialogRun(&d->window, d->dialog, 0); }

// The selection can be -1 in an empty list, hence the range check before indexing.
const char* SampleDialogChoice(const SampleDialog* d) {
  const ListData& l = d->list;
  return (l.selected >= 0 && l.selected < l.count) ? l.items[l.selected] : "";
}

}  // namespace dialogs
