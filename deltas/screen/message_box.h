// deltas' framed message boxes on the 640 x 350 16-colour graphics screen:
// the progress box of a delta run, the library's schema-building counters
// (through its MsgBox hook) and the memory-shortage boxes. A box saves the
// screen under it, draws a dithered shadow, a filled body and a bevelled
// frame, and shows its text lines centred; it can later repaint only the
// formatted fields of its text, and closes by restoring what it covered.
// Boxes nest like a stack, up to 10 deep.
//
// Box types (the first argument of MsgBox, MsgBoxColor and DoMsgBox):
//   1  open the box and show its text
//   2  repaint only the fields of the text, in the box that is open
//   3  close the top box
//   4  wait for a key, then close the top box
//   5  open and show, wait for a key, close
//   6  open and show with "[Y]es to Proceed    [N]o to Cancel" below the
//      text, wait for Y, y, N, n or Esc, close; 1 for Y or y, else 0
//
// Values come as a typed list in place of C's variable arguments, e.g.
//   MsgBox(kBoxRepaint, kProgressFormat, {"Update Record", description, added, deleted, updated, skipped});
//
// Key waits read the console keyboard (platform/screen/keyboard.h): without a
// terminal, and once a key script has run out, the read ends the program
// through the input-exhausted exit that main sets, so no box waits forever.
//
// The text goes through PutText (deltas/screen/screen_text.h): main must have set
// the coordinate-scaling switch for the graphics screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deltas/screen/msg_format.h"

namespace deltas {

enum MsgBoxType : int {
  kBoxOpen = 1,
  kBoxRepaint = 2,
  kBoxClose = 3,
  kBoxWaitClose = 4,
  kBoxShowWait = 5,
  kBoxYesNo = 6,
};

// Colours and offset of the library's boxes (MsgBox).
constexpr int kMsgBoxFill = 15;
constexpr int kMsgBoxFrame = 3;
constexpr int kMsgBoxText = 0;
constexpr int kMsgBoxRowOffset = -8;

// Appended to the text of a type-6 box.
inline constexpr const char* kYesNoLines = "\n\n[Y]es to Proceed    [N]o to Cancel";

// A saved area above this size is refused.
constexpr std::int32_t kMaxBoxImage = 64999;
constexpr int kMaxOpenBoxes = 10;

// DoMsgBox with fill colour 15, frame colour 3, text colour 0 and the text
// 8 rows above the middle of the screen.
int MsgBox(int type, const char* format, MsgValues values = {});
// DoMsgBox with the given colours, in the middle of the screen.
int MsgBoxColor(int type, const char* format, int fill, int frame, int text_colour, MsgValues values = {});
// The box routine itself. Returns 1, or 0 when type 6 was answered with N,
// n or Esc. Types 3 and 4 do not read the format (it may be nullptr).
int DoMsgBox(int type, const char* format, int fill, int frame, int text_colour, int row_offset,
             const std::vector<MsgValue>& values);

// The library's MsgBox hook (dblib::HostHooks::MsgBox), whose text comes
// already formatted: types 1, 3, 4, 5 and 6 as in MsgBox; type 2 repaints
// every line of the new text in the open box, which shows the new values
// as a field repaint would when the fields keep their widths.
void MsgBoxHook(int type, const std::string& text);

// Opens a box over the text cells (top, left) .. (bottom, right): saves the
// screen under it and draws shadow, body (colour fill) and frame (colour
// frame, bright variant inside). Returns the left pixel position, or -1
// when the area could not be saved (the log says why; nothing is drawn).
int OpenBox(int top, int left, int bottom, int right, int fill, int frame);
// Closes the top box: puts back what it covered. Nothing without a box.
void CloseBox();

// Moves the text position to row `row`, column `col` of the box text's cell
// mapping: pixel x = 8 x (col - 1), y = 14 x (row + 2).
void GotoBoxCell(int row, int col);

// Boxes open, counting those whose area could not be saved.
int OpenBoxCount();

// What the last box showed: its text, its fields and its line lengths.
struct MsgBoxText {
  std::string text;
  std::vector<MsgField> fields;
  std::vector<int> line_lengths;
};
const MsgBoxText& LastBoxText();

// Closes every box without restoring the screen and forgets the last text
// (for tests and for a program that starts over).
void reset_message_boxes();

}  // namespace deltas
