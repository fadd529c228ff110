// Reading one key, and a wait of BIOS clock ticks that a key press ends.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/screen/bios_clock.h"

namespace dialogs {

// Key codes of ReadKey: 1-255 for ordinary keys, 256 + scan code for
// extended ones.
constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyCtrlEnter = 10;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeyShiftTab = 271;
constexpr int kKeyAltT = 276;
constexpr int kKeyHome = 327;
constexpr int kKeyUp = 328;
constexpr int kKeyPgUp = 329;
constexpr int kKeyLeft = 331;
constexpr int kKeyRight = 333;
constexpr int kKeyEnd = 335;
constexpr int kKeyDown = 336;
constexpr int kKeyPgDn = 337;
constexpr int kKeyDel = 339;

// Waits for a key and returns its code.
int ReadKey();

// Waits `ticks` clock ticks (about 18.2 a second). Returns 0 as soon as a
// key is waiting (the key stays unread), -1 when the time ran out.
int WaitTicks(std::int16_t ticks);
// The same wait on another reader of the tick counter (tests use it to
// stand for a reader that takes the midnight flag first).
int WaitTicksFrom(std::int16_t ticks, const std::function<bios::TickCount()>& read_ticks);

}  // namespace dialogs
