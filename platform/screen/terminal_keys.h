// Decoding of what a terminal sends for keys and mouse reports into the
// DOS key codes of ReadKey (1-255, 256 + scan code) and mouse events.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/screen/input_event.h"

namespace screen {

struct TerminalInput {
  enum Kind {
    NeedMore,  // the bytes begin a sequence that is not complete yet
    Key,       // `code` is a key
    Mouse,     // `event` is a mouse event
    Ignored,   // a sequence that means nothing here, swallowed whole
  };
  Kind kind = NeedMore;
  std::size_t used = 0;  // bytes taken from the front
  int code = 0;
  InputEvent event;
};

// Decodes the first key or report at the front of `bytes` (not empty).
// `more_may_follow` false means that no further bytes came in time, so a
// lone Esc is the Esc key and an unfinished sequence is swallowed.
TerminalInput decode_terminal_input(std::string_view bytes, bool more_may_follow);

}  // namespace screen
