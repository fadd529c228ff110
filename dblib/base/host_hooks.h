// The host program's side of the database library.
//
// The library never draws and never ends the program: it reports through
// three routines the host supplies (ProcessError, DebugMessage, MsgBox) and
// reads the settings the host makes before it starts the library. A test
// host installs its own hooks; an empty hook does nothing.
//
// Related headers: the log routine and the hex dump are in dblib/base/msg_log.h,
// the error numbers in dblib/base/error_codes.h, the run-time profile (deltas or
// memberimport behaviour) in dblib/base/profile.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dblib/base/error_codes.h"
#include "platform/dos/dos_file.h"

namespace dblib {

struct Chunk;

struct HostHooks {
  // code: an error number of dblib/base/error_codes.h; routine: the name of the
  // failing library routine; flag: 0 to 3, only reported; values: the
  // further values the code carries, as text separated by blanks ("" when
  // none). Its result is ignored.
  std::function<void(int code, const char* routine, int flag, const std::string& values)> ProcessError;
  // One formatted text (the library formats the printf-style call).
  std::function<void(const std::string& text)> DebugMessage;
  // type 1 opens a box with the text, 2 shows it again with a new text, 3
  // closes it; 5 (memberimport) shows, waits for a key and closes.
  std::function<void(int type, const std::string& text)> MsgBox;
};

// Installs the host's hooks (replacing all three).
void set_host_hooks(HostHooks hooks);
HostHooks& host_hooks();

// What library code calls. Each forwards to the installed hook, if any.
void ProcessError(int code, const char* routine, int flag, const std::string& values = {});
void DebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void MsgBox(int type, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Library-wide settings the host makes at start-up. They live together here
// so that a host (or a test) sets them in one place; each belongs to the
// concern named beside it.
struct LibrarySettings {
  // Pools: the master chunk every later chunk is carved from, or none.
  Chunk* master_chunk = nullptr;
  // Pools: set by a caller around an allocation that may fail, to keep it quiet.
  std::int16_t quiet_alloc = 0;
  // Swap file: its name, set by the host before the first swap-out.
  std::string swap_file_name = "chunks.tmp";
  // Log: the open log file (a DOS handle; 1 is the console), -1 for none.
  dos::Handle log_file = -1;
  // Log: nonzero hands each log line to DebugMessage as well.
  std::int16_t log_echo = 0;
  // Record-manager layer: its low byte is the key number of every Open.
  std::int16_t bt_open_mode = 0;
  // Day numbers: while today_fixed is set, "today" is fixed_today.
  std::int16_t today_fixed = 0;
  std::int32_t fixed_today = 0;
  // Class data files: the host's 2048-byte record buffer, or none.
  std::uint8_t* dmTempBuffer = nullptr;
};

LibrarySettings& library_settings();
// Back to the start values (for tests and for a host that starts over).
void reset_library_settings();

}  // namespace dblib
