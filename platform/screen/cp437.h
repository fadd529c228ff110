// Code page 437, the PC's character set, in Unicode: the characters the
// screen cells hold, shown on a terminal, found in the console font, and
// typed back from UTF-8 input.
#pragma once

#include <cstdint>
#include <string>

namespace cp437 {

// Unicode of each code; codes 1-31 and 127 are the PC's graphic symbols
// (smileys, arrows ...), code 0 is U+0000 (shown as a blank).
char32_t to_unicode(std::uint8_t code);

// The code of a Unicode character, or -1 when code page 437 lacks it.
// U+0000 gives 0; ASCII gives itself.
int from_unicode(char32_t u);

// UTF-8 of one code (code 0 as a blank).
std::string to_utf8(std::uint8_t code);

// Appends the UTF-8 encoding of a Unicode character.
void append_utf8(std::string* out, char32_t u);

}  // namespace cp437
