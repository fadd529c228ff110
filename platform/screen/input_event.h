// One thing that the keyboard or the mouse delivers, in the order it comes:
// from a key script (headless) or decoded from the terminal.
#pragma once

#include <string>

namespace screen {

struct InputEvent {
  enum Kind { Key, Press, Move, Release, Png };
  Kind kind = Key;
  int code = 0;    // Key: the ReadKey code (1-255, or 256 + scan code)
  int column = 0;  // Press, Move: the cell under the pointer
  int row = 0;
  int button = 0;    // Press, Release: 0 left, 1 right
  std::string path;  // Png: the picture's file
};

}  // namespace screen
