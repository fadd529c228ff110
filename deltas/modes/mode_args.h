// Small helpers the two command-line modes of deltas share: the option test
// of the command line and the console output of their messages.
#pragma once

#include <cstddef>
#include <cstdio>

namespace deltas {

// The command line's option test: the first n characters of arg and name
// compared without regard to letter case, as strnicmp would (a shorter
// argument matches only when name ends there too).
inline bool option_matches(const char* arg, const char* name, std::size_t n) {
  if (!arg || !name) return false;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(arg[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
    if (a == '\0') return true;
  }
  return true;
}

// A message of a mode on the console, written at once (the modes run before
// the program ends, and nothing else of theirs is buffered).
inline void console_print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace deltas
