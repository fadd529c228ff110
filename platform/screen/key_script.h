// The key script of headless runs (the language is described in
// screen_backend.h): parsed into input events.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/input_event.h"

namespace screen {

// The ReadKey code of a key name (ENTER, ALT-T, F10 ...), or -1.
int key_code_for_name(std::string_view name);

// Parses a whole script. False with a message naming the line when a word
// cannot be used (a CLICK without its numbers, an unclosed text ...).
bool parse_key_script(std::string_view text, std::vector<InputEvent>* out, std::string* error);

}  // namespace screen
