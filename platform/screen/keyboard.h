// The DOS console keyboard: the key-waiting test (kbhit) and the unechoed
// character read (getch). An extended key (arrows, function keys, Alt with
// a letter ...) reads as two characters: 0, then its scan code, as the
// programs' ReadKey expects.
//
// Keys come from the terminal (typed by a person) or, headless, from the
// key script (screen_backend.h). Nothing ever waits forever without a
// terminal: when no key can come any more, read_char, and a loop that keeps
// asking key_waiting without reading the BIOS clock in between (a wait for
// input that only a key or a click could end; 100,000 asks in a row with
// nothing to take), end the program through the input-exhausted exit of
// screen_backend.h.
#pragma once

#include <cstdint>

namespace kbd {

// True when a character is ready to read. Also lets the backend update the
// terminal and take in what was typed.
bool key_waiting();

// Reads one character without echo, waiting for it; 0 starts an extended
// key whose scan code is the next character.
int read_char();

// Scan codes of the extended keys (the second character after 0).
enum Scan : int {
  kScanShiftTab = 15,
  kScanF1 = 59,  // F1 .. F10 are 59 .. 68
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
};

// Scan code of Alt with a letter (A-Z, either case) or a digit; 0 for any
// other character.
int alt_scan_code(char letter_or_digit);

}  // namespace kbd
