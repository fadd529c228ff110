// Small helpers the two command-line modes of deltas share: the option test
// of the command line and the console output of their messages.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/dos/ascii.h"

namespace deltas {

// The command line's option test: the first n characters of arg and name
// compared without regard to letter case, as strnicmp would (a shorter
// argument matches only when name ends there too).
inline bool option_matches(const char* arg, const char* name, std::size_t n) {
  return arg && name && dos::ascii_equal_nocase_n(arg, name, n);
}

// A message of a mode on the console, written at once (the modes run before
// the program ends, and nothing else of theirs is buffered).
inline void console_print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace deltas
