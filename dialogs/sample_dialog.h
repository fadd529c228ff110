// A small dialog of every control type: a list of asset classes, an edit
// field for a note, Cancel and OK. The demo program runs it on the screen;
// the tests run it headless and take pictures of it.
#pragma once

#include <cstdint>

#include "dialogs/button.h"
#include "dialogs/dialog.h"
#include "dialogs/edit_field.h"
#include "dialogs/list_control.h"
#include "dialogs/window.h"

namespace dialogs {

struct SampleDialog {
  Window window;
  ListData list;
  EditData note_field;
  ButtonData cancel, ok;
  DialogItem items[4];
  DialogItem* dialog[5];
  char note[13];
};

// Item indexes of the buttons: DialogRun's result.
constexpr int kSampleCancel = 2;
constexpr int kSampleOk = 3;

// The background, the window and its controls, ready to run.
void SampleDialogOpen(SampleDialog* d);
// Runs it with the focus on the list; returns the button's index.
int SampleDialogRun(SampleDialog* d);
// The text of the list's selected entry ("" for none).
const char* SampleDialogChoice(const SampleDialog* d);

}  // namespace dialogs
