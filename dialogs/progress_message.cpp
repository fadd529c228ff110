/*
 * Draws the two windows from Window records that live for the whole run. A call with -1 splits the
 * text at its line feeds, sizes the window from the lines and opens it. Later calls with other
 * values draw into the position and size the record kept, so the opening call has to come first.
 */
#include "dialogs/progress_message.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dialogs {

namespace {

Window progress_window;
Window message_window;

// The lines of a text: one more than its line feeds (a text ending in a
// line feed ends with an empty line).
std::vector<std::string> split_lines(const char* text) {
  std::vector<std::string> lines(1);
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(*p);
  }
  return lines;
}

}  // namespace

const Window& ProgressWindow() { return progress_window; }
const Window& MessageWindow() { return message_window; }

int ProgressOpen(const char* text) { return ShowProgress(-1, text); }
int ProgressSet(int percent) { return ShowProgress(percent, ""); }

int ShowProgress(int percent, const char* text) {
  Window* w = &progress_window;
  if (percent == -1) {
    const std::vector<std::string> lines = split_lines(text);
    const int n = static_cast<int>(lines.size());
    WinColours(w);
    set_up_window(w, 20, 6 - n, 40, n + 6, "Progress");
    WinOpen(w);
    for (int i = 0; i < n; ++i) {
      const std::string line = lines[static_cast<std::size_t>(i)].substr(0, 80);
      const int len = static_cast<int>(line.size());
      WinText(w, std::max(2, (40 - len) / 2), 2 + i, line.c_str(), w->attr_normal, 36);
    }
  }
  const int length = std::min((w->width / 8) * 6, 80);
  // The opening call gets here too: at width 40 the bar has 30 cells, and 30 * -1 / 100 truncates
  // to 0, an empty bar.
  const int filled = static_cast<int>(static_cast<std::int32_t>(length) * percent / 100);
  std::string bar;
  // Values out of range show only when a whole cell off: of 30 cells, 103 percent gives 30, a full
  // bar, and 104 gives 31, plus signs.
  if (filled < 0)
    bar.assign(static_cast<std::size_t>(length), '-');
  else if (filled > length)
    bar.assign(static_cast<std::size_t>(length), '+');
  else
    bar = std::string(static_cast<std::size_t>(filled), '\xDB') +
          std::string(static_cast<std::size_t>(length - filled), '\xB0');
  WinText(w, std::max(2, (40 - length) / 2), w->height - 2, bar.c_str(), w->attr_normal, 36);
  return 0;
}

int ShowMessage(int mode, const char* text) {
  Window* w = &message_window;
  const std::vector<std::string> lines = split_lines(text);
  if (mode == -1) {
    int longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, static_cast<int>(l.size()));
    const int n = static_cast<int>(lines.size());
    WinColours(w);
    set_up_window(w, std::max(0, (72 - longest) / 2), 8 - n, longest + 8, n + 4, "Message");
    WinOpen(w);
  }
  // Later texts are cut to the opening size: a longest line of 20 makes the window 28 wide and
  // keeps 20.
  const int keep = std::min(w->width - 8, 80);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A negative keep would turn into a huge count in the cast, so it is raised to 0.
    const std::string line = lines[i].substr(0, static_cast<std::size_t>(std::max(keep, 0)));
    const int len = static_cast<int>(line.size());
    WinText(w, std::max(3, (w->width - len) / 2), 2 + static_cast<int>(i), line.c_str(), w->attr_normal,
            w->width - 4);
  }
  return 0;
}

}  // namespace dialogs
