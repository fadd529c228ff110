#include "deltas/screen/screen_text.h"

#include <cstring>

#include "dialogs/ega_glyph.h"
#include "platform/screen/graphics.h"
#include "platform/screen/video.h"

namespace deltas {

namespace {

ScreenTextState g_state;

// Attribute pairs (normal, highlighted) of 25 screen elements: for
// monochrome screens, for colour screens, and for the 4-colour mode of
// display type 3. No routine of deltas reads them; they are kept for the
// product's screens, which share the table layout.
constexpr std::uint8_t kPairs[3][2] = {{0x07, 0x70}, {0x1F, 0x4E}, {0x03, 0x30}};

struct AttributeTables {
  std::uint8_t table[3][kAttributeTableBytes];
  AttributeTables() : table{} {
    for (int t = 0; t < 3; ++t)
      for (int i = 0; i < kAttributeTableBytes; ++i) table[t][i] = kPairs[t][i % 2];
  }
};

const AttributeTables& attribute_tables() {
  static const AttributeTables tables;
  return tables;
}

constexpr int kLastRow = video::kRows - 1;
constexpr int kLastColumn = video::kColumns - 1;

void put_text_bios(const char* text) {
  int row = 0, col = 0;
  video::get_cursor(&row, &col);
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      col = 0;
      row = row >= kLastRow ? 0 : row + 1;
    } else {
      video::set_cursor(row, col);
      // The character-only service: the attribute on the screen stays.
      video::write_char(static_cast<std::uint8_t>(*p), 1);
      if (row >= kLastRow && col >= kLastColumn) {
        row = 0;
        col = 0;
      } else if (col >= kLastColumn) {
        col = 0;
        row = row >= kLastRow ? 0 : row + 1;
      } else {
        ++col;
      }
    }
    video::set_cursor(row, col);
  }
}

void put_text_graphics(const char* text) {
  int x = 0, y = 0;
  gfx::current_position(&x, &y);
  const int n = static_cast<int>(std::strlen(text));

  gfx::set_color(g_state.background_colour);
  gfx::rectangle(gfx::Fill::Interior, x, y - (kCharHeight - 1), x + kCharWidth * n, y);

  int text_columns = gfx::get_video_config().text_columns;
  if (text_columns < 1) text_columns = video::kColumns;
  int c = x / kCharWidth;
  if (c > text_columns - 1) c = text_columns - 1;
  if (c < 0) c = 0;
  // Kept as the original computes it: an odd y moves the text one row down.
  int r = y / kCharHeight + (y % 2 != 0 ? 1 : 0);
  if (r < 0) r = 0;

  for (int i = 0; i < n && c + i < text_columns; ++i) {
    dialogs::EgaDrawGlyph((c + i) * kCharWidth, (r - 1) * kCharHeight, static_cast<std::uint8_t>(text[i]),
                          g_state.text_colour);
  }
}

}  // namespace

ScreenTextState& screen_text_state() { return g_state; }
void reset_screen_text() { g_state = ScreenTextState{}; }

std::int16_t SetCoordinateScaling(int display_type) {
  g_state.coordinate_scaling = (display_type == 9 || display_type == 11 || display_type == 12) ? 1 : 0;
  return g_state.coordinate_scaling;
}

void GotoRowCol(int first, int second) {
  if (g_state.coordinate_scaling)
    gfx::move_to(second, first);
  else
    video::set_cursor(first, second);
}

void PutText(const char* text) {
  if (!text) return;
  if (g_state.coordinate_scaling)
    put_text_graphics(text);
  else
    put_text_bios(text);
}

int SelectFontTable(int display_type) {
  int which = 1;
  switch (display_type) {
    case 0:
    case 2:
    case 4:
    case 10:
    case 12: which = 0; break;
    case 3: which = 2; break;
    default: break;
  }
  std::memcpy(g_state.working_table, attribute_tables().table[which], kAttributeTableBytes);
  return 1;
}

const std::uint8_t* FontTable(int which) {
  if (which < 0 || which > 2) return nullptr;
  return attribute_tables().table[which];
}

}  // namespace deltas
