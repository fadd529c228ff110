// Small helpers the two command-line modes of deltas share: the option test
// of the command line and the console output of their messages.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/dos/ascii.h"

namespace deltas {

// Why a mode did not do what its command line asked, and the exit code the
// program then ends with (after its normal shut-down); 0 when it did.
enum ModeFailure : int {
  kModeDone = 0,
  kModeUsage = 1,          // a usage error: the usage lines, nothing written
  kModeRecordMissing = 2,  // the record the mode changes is not there (or cannot hold its fields)
  kModeNotWritten = 3,     // the record could not be written (read-only file, full disk)
};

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
