/*
 * Walks the command line once from left to right and acts on each option as it is met, so order
 * counts: a "-flat" placed after an "-undelta" comes too late for that delta file. Results go into
 * the shared program and run states, which RunDeltas reads afterwards. Either the scan reaches its
 * end and the caller still has to shut down, or an option ends the program and Shutdown has run
 * before the exit code is returned.
 */
#include "deltas/core/options.h"

#include <cstdio>
#include <cstdlib>

#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/flat/flat_file.h"
#include "deltas/core/delta_process.h"
#include "deltas/core/startup.h"
#include "deltas/modes/comm_settings.h"
#include "deltas/modes/research_dates.h"
#include "platform/dos/ascii.h"

namespace deltas {

// With n of 0 or less every non-null argument matches. With n = 5, "-TERMINAL" matches "-term".
bool OptionIs(const char* arg, const char* name, int n) {
  if (!arg) return false;
  return n <= 0 || dos::ascii_equal_nocase_n(arg, name, static_cast<std::size_t>(n));
}

void PrintUsage() {
  static const char* const lines[] = {
      "VELMO -options....\n",
      "Options are:\n",
      "\t-TRESDBDATE to Update Research DB dates\n",
      "\t-COMM to update Communication Settngs\n",
      "\t-quiet skip ProcMsg stuff\n",
      "\t-flat CLASS SUBTYPE specify FlatFile support ON\n",
      "\t-unflat CLASS SUBTYPE specify BTR support ON\n",
      "\t-undelta to Process Delta File\n",
      "\t-trace to add traces to deltas/undeltas\n",
      "\t-notrace to stop adding traces to deltas/undeltas\n",
      "\t-nolog to turn the log file off\n",
      "\t-log FILENAME send output to FILENAME\n",
      "\t-stdout send output to console\n",
      "\t-stdprn send output to printer\n",
      "\t-stop terminate\n",
  };
  for (const char* l : lines) std::fputs(l, stdout);
  std::fflush(stdout);
}

namespace {

// An option whose operands are missing at the end of the command line:
// reported on the console and in the log; the program ends with -1.
int missing_operand(const char* option) {
  // Both messages go out before Shutdown, which closes the log.
  std::printf("Option %s: operand missing\n", option);
  std::fflush(stdout);
  dblib::log_line("Option %s: operand missing", option);
  Shutdown();
  return -1;
}

// Text that does not start with a number gives 0; "-1" stays -1, a subtype that RunDeltas also
// declares.
std::int16_t number(const char* text) { return static_cast<std::int16_t>(std::atoi(text)); }

}  // namespace

int ScanOptions(int argc, const char* const argv[]) {
  ProgramState& ps = program_state();
  DeltaRunState& run = delta_run_state();
  // mode_done is tested only between passes, so the remaining tests of the current pass still run
  // after a mode has finished.
  for (int i = 1; i < argc && !ps.mode_done; ++i) {
    // Every test of the pass looks at argv[i], which a test with operands
    // moves on past them.
    if (OptionIs(argv[i], "-TRESDBDATE", 10)) {
      ps.mode_done = true;
      ps.mode_result = ProcessResDbDate(argc, argv, &ps.mode_failure);
      if (ps.mode_result) ps.terminate = true;
    }
    if (i < argc && OptionIs(argv[i], "-COMM", 5)) {
      ps.mode_done = true;
      ps.mode_result = ProcessCommConfig(argc, argv, &ps.mode_failure);
      if (ps.mode_result) ps.terminate = true;
    }
    if (i < argc && OptionIs(argv[i], "-quiet", 6)) run.quiet = static_cast<std::int16_t>(!run.quiet);
    if (i < argc && OptionIs(argv[i], "-flat", 5)) {
      // Both operands must exist: with argc 4, "-flat" at index 1 passes (3 < 4), at index 2 it is
      // refused.
      if (i + 2 >= argc) return missing_operand(argv[i]);
      dblib::AddFlatClass(number(argv[i + 1]), number(argv[i + 2]));
      i += 2;
    }
    if (i < argc && OptionIs(argv[i], "-unflat", 5)) {
      if (i + 2 >= argc) return missing_operand(argv[i]);
      dblib::RemoveFlatClass(number(argv[i + 1]), number(argv[i + 2]));
      i += 2;
    }
    if (i < argc && OptionIs(argv[i], "-trace", 6)) ps.trace = 1;
    if (i < argc && OptionIs(argv[i], "-term", 5)) ps.terminate = true;
    if (i < argc && OptionIs(argv[i], "-notrace", 6)) ps.trace = 0;
    if (i < argc && OptionIs(argv[i], "-log", 4)) {
      if (i + 1 >= argc) return missing_operand(argv[i]);
      CloseLogStream();
      // If the file cannot be created, the log stays off, as the previous one is already closed.
      OpenLogFile(argv[i + 1], false);
      i += 1;
    }
    if (i < argc && OptionIs(argv[i], "-nolog", 6)) {
      CloseLogStream();
      dblib::library_settings().log_echo = 0;
    }
    if (i < argc && OptionIs(argv[i], "-stdout", 5)) {
      CloseLogStream();
      LogToConsole();
    }
    if (i < argc && OptionIs(argv[i], "-stdprn", 5)) {
      CloseLogStream();
      LogToPrinter();
    }
    if (i < argc && OptionIs(argv[i], "-stop", 5)) {
      Shutdown();
      // Read only after Shutdown, whose final commit can set commit_failed.
      return ps.commit_failed ? -1 : 0;
    }
    if (i < argc && OptionIs(argv[i], "-undelta", 8)) {
      if (i + 1 >= argc) return missing_operand(argv[i]);
      int r = Process(argv[i + 1]);
      ps.process_result = r;
      // The first delta file that fails ends the run; later arguments are not looked at.
      if (r != 0) {
        Shutdown();
        return r;
      }
      i += 1;
    }
  }
  return kOptionsDone;
}

}  // namespace deltas
