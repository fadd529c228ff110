// The library's two ready-made windows: Progress (lines of text and a
// percentage bar) and Message (lines of text). Texts are NUL-ended; a line
// feed separates lines. Both stay on the screen until something is drawn
// over them.
#pragma once

#include "dialogs/window.h"

namespace dialogs {

// ShowProgress(-1, text).
int ProgressOpen(const char* text);
// ShowProgress(percent, "").
int ProgressSet(int percent);
// Opens the Progress window with the text's lines when percent is -1, then
// draws the bar.
int ShowProgress(int percent, const char* text);
// Opens (measures and draws) the Message window when mode is -1, then
// writes the text's lines into it.
int ShowMessage(int mode, const char* text);

// The two windows, for callers that look at where they stand.
const Window& ProgressWindow();
const Window& MessageWindow();

}  // namespace dialogs
