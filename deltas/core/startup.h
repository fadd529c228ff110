// deltas itself: start-up (memory, screen, log, the object database
// library, the directory overrides of "deltas.pth", the flat research
// classes), the options in command-line order, and the orderly shut-down.
//
// Exit codes (DOS reports the low byte: -1 is 255 ... -4 is 252):
//    0  normal end; usage text; -stop (once the run's record-manager writes
//       are committed)
//   -1  the memory pool "AllMemory" was not made; a delta file that cannot
//       be opened or was applied only in part (new records not stored, the
//       rest skipped after a record of unknown length); the merge sort's
//       key buffer too small for two keys; the record-manager writes could
//       not be committed; an option whose operand is missing
//   -2, -3, -4  the flat-class update's failures (and -3: no graphics mode)
//    1, 2, 3  a -TRESDBDATE or -COMM mode that did not do what it was asked:
//       a usage error, the record missing, the record not written
//   -1  also: a "deltas.pth" line that cannot be used (before anything is
//       opened or written)
#pragma once

#include "deltas/screen/support_line.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dblib/pool/chunk.h"

namespace deltas {

struct ProgramState {
  // Display type 0-13 (SetGraphicsMode); main tries 11, 9 and 8.
  std::int16_t display_type = 0;
  std::int16_t trace = 0;
  bool terminate = false;
  bool mode_done = false;
  int mode_result = 0;
  // Why the mode did not do what was asked (deltas/modes/mode_args.h): the
  // exit code of the normal end, 0 when it did.
  int mode_failure = 0;
  int process_result = 0;
  dblib::Chunk* all_memory = nullptr;
  // Shutdown could not commit the record-manager writes of the run.
  bool commit_failed = false;
  std::uint8_t* temp_buffer = nullptr;
  // Where the log writes: nowhere, a file, the console or the printer.
  enum class LogTarget { None, File, Console, Printer } log_target = LogTarget::None;
};
ProgramState& program_state();

// The whole program; the exit code.
int RunDeltas(int argc, const char* const argv[]);

// Commits the record-manager writes (a failure sets commit_failed: the
// run must not end with 0), then CloseCurrents, DMShutdown, dump and close
// "AllMemory", close the swap file, close the log.
void Shutdown();

// Sets the video mode of the display type; nonzero on success.
int SetGraphicsMode();
// The mode the program started in.
void RestoreVideoMode();
// Bytes of the largest block the DOS memory gives (20,480 when none).
std::int32_t FreeDosMemory();

// The library's ProcessError hook: one log line, nothing else.
void DeltasProcessError(int code, const char* routine, int flag, const std::string& values);

// One line of "deltas.pth": the directory of a file group (type, subtype),
// ending with its separator.
struct PathOverride {
  std::int16_t type = 0;
  std::int16_t subtype = 0;
  std::string dir;
};
// Reads "deltas.pth" (type, subtype and directory per line; no file: no
// lines). A directory without its closing separator ('\\', '/' or a drive's
// ':') gets one. false (logged, said on the console) when a line names a
// directory the 64-byte path field cannot hold with its zero: the run must
// then end before it writes anything.
bool ReadPathFile(std::vector<PathOverride>* out);
// Sets the directories of the file groups in the schema cache.
void ApplyPathOverrides(const std::vector<PathOverride>& overrides);
// Both; false as ReadPathFile (nothing set).
bool ReadPathOverrides();

// The log stream: closes what the log writes to (the console is only let go,
// never closed) and opens another.
void CloseLogStream();
void OpenLogFile(const char* name, bool append);
void LogToConsole();
void LogToPrinter();

}  // namespace deltas
