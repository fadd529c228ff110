// Kill tests of the writing programs: a program started on sample data as
// the product starts it (headless, a key script where it asks, a fixed
// clock), killed with SIGKILL at random moments over many rounds, and what
// its users rely on checked after each kill and after a second run.
//
// What a program leaves on the disk changes only at its calls that change
// files (write, rename, unlink, truncate, sync, an open that may create or
// empty a file), so the moments are those calls: the program runs traced
// and is killed just before a call picked at random among all the calls of
// a whole run; a window of a few microseconds between two writes is hit as
// surely as a long one. The checks after each kill:
//   - every record-manager file opens and reads from its first record to
//     its last;
//   - every ".dat" passes the layout checker;
//   - a file the users keep is either as it was before the run or as a
//     whole run leaves it;
//   - an output the next program takes (an import file, the frontier's
//     output, a check file) is either absent or whole, never half-written;
//   - a second run on what the kill left ends as a whole run ends and
//     leaves those outputs whole.
// Before the rounds, the calls of a whole run are checked for what a power
// cut would need: every file written and renamed into place is synced
// before its rename and its directory after it, and every output written
// in place is synced, with its directory, after its last write.
//
// The same programs are also run with one of those calls failing instead
// (ENOSPC from a write or an open that creates, EIO from a sync, rename,
// unlink or truncate): a failing disk tells whether the program notices,
// where a kill only tells whether its files survive (run_fault_test).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace killtest {

// A directory for a kill test's runs, removed when the test ends: on a
// memory file system when there is one. A kill test kills processes, not
// the machine, so what reached the page cache is what counts, and the
// record manager's syncs cost nothing there.
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Every regular file below a directory: relative path -> bytes.
using Files = std::map<std::string, std::string>;
Files snapshot(const std::string& dir);

struct Program {
  std::string path;
  std::vector<std::string> args;
  // NAME=value on top of the run's settings: TESS_SCREEN=headless,
  // TESS_CLOCK=virtual, TESS_FAKE_NOW fixed, TESS_KEYS unset.
  std::vector<std::string> env;
};

struct Outcome {
  bool killed = false;       // the kill came before the program ended
  bool failed_call = false;  // the chosen call was made and failed
  int exit_code = -1;        // when it ended by itself (-1: by a signal, -2: hung)
  long file_calls = 0;       // calls that change files, made before the end or the kill (traced runs)
};

// Runs the program in `dir` (standard input /dev/null, standard output and
// error into `dir`.out and `dir`.err) to its end; a run that has not ended
// after a minute is killed and counts as hung.
Outcome run(const Program& p, const std::string& dir);
// The same run traced: killed with SIGKILL just before its kill_at-th call
// that changes a file (1 the first; 0 never, the calls are only counted).
// Leak checks are off in a traced run (the sanitizer's leak check cannot
// run under a tracer).
Outcome run_traced(const Program& p, const std::string& dir, long kill_at);
// The same run traced, with its fail_at-th call that changes a file failing
// (the call is not made; it answers the error a full or failing disk gives)
// and the run going on to its end.
Outcome run_failing(const Program& p, const std::string& dir, long fail_at);

// Faults of the stored files below a directory, one line each ("" when
// none): record-manager files (by their SQLite signature; not the record
// manager's own work file of a Create, ".rmnew") that do not open or cannot
// be read through, ".dat" files the layout checker refuses.
std::string check_stored_files(const std::string& dir);

// The records of a record-manager file in the order of its first key, or
// "" with a fault (the file does not open, a record cannot be read).
std::string read_records(const std::string& path, std::vector<std::string>* records);

// An output the next program takes, with what makes it whole (default:
// exactly the bytes a whole run leaves).
struct Output {
  std::string name;
  std::function<bool(const std::string& bytes)> whole;
  // What a run that fails may leave besides the output as it was before:
  // nothing more; an empty one (the program empties it first, as the
  // program that reads it expects); or a whole one (the program makes it
  // before its last step, and the next program takes it only after a run
  // that ended with 0).
  enum class WhenFailed { kAsBefore, kEmpty, kWhole };
  WhenFailed when_failed = WhenFailed::kAsBefore;
};

struct KillTest {
  Program program;
  // Lays out the sample data in an empty directory.
  std::function<void(const std::string& dir)> prepare;
  int expected_exit = 0;
  // Files the users keep: as before the run or as after a whole run.
  std::vector<std::string> old_or_new;
  std::vector<Output> outputs;
  // Further checks after a kill and after the second run: faults or "".
  std::function<std::string(const std::string& dir)> extra_check;
  // After the second run, against the directory of the whole run: what a
  // finished run leaves must not depend on a kill before it. Faults or "".
  std::function<std::string(const std::string& dir, const std::string& whole_dir)> same_as_whole;
  int rounds = 30;
  unsigned seed = 19;
  // What the program says of a run, besides its standard output and error
  // (its log files): after a failed call it must say something a whole run
  // does not. A log is no result: a run may go on without it.
  std::vector<std::string> logs;
  // False for a program whose only answer is its exit code.
  bool says_why = true;
  // Files a failed run may still have changed, as a program that goes on
  // with its next item after a refused write does (its log names what was
  // not stored): they pass the stored-file checks, no more.
  std::vector<std::string> applied_item_by_item;
  // A second run after a failed call meets what the first stored (a delta
  // file applied again finds its new records there): it must end by itself
  // and leave sound files, whatever its exit code.
  bool second_run_repeats_items = false;
  // Codes a run ends with when a step after its commit failed (a file it
  // could not rename into place once the database held the run's work):
  // the files the users keep are then each as before or as a whole run
  // leaves them.
  std::vector<int> exits_after_commit;
  // Work files a run that ended with 0 may leave when their removal
  // failed: the next run removes them.
  std::vector<std::string> work_files;
  // What the run whose call failed must have left, checked right after it
  // besides the rest: faults or "".
  std::function<std::string(const std::string& dir)> after_failed_call;
  // Rounds of run_fault_test: every step when there are no more, else this
  // many picked at random.
  int fault_rounds = 200;
};

struct KillResult {
  int rounds = 0;
  long file_calls = 0;  // of a whole run
};

// A whole run on fresh sample data first (it must end with expected_exit
// and pass the checks) and a traced one that lists its calls; then each
// round: fresh sample data, a run killed before one of those calls, the
// checks, a second run to the end and the checks again. The calls are
// taken as steps (a run of writes to one file is one step, killed at its
// first, middle and last write): every step when there are no more than
// `rounds`, else `rounds` of them picked at random. Failures are reported
// to the running test.
KillResult run_kill_test(const KillTest& test, const std::string& scratch);

// The whole run and the counted one as above; then each round: fresh sample
// data and a run whose call at one step fails (writes to the standard
// streams aside). A run that ends as a whole run ends must leave what a
// whole run leaves (same_as_whole, or else every file but the logs and the
// work files alike): the failure changed nothing. Any other run must end
// with a code other than 0 (no signal, no hang), say something a whole run
// does not (standard output or error, or one of `logs`), and leave the
// files the users keep and the outputs as they were before the run (absent
// when they were absent). After each, extra_check; then a second run
// without the fault must end as a whole run does and leave what it leaves.
// Failures are reported to the running test.
KillResult run_fault_test(const KillTest& test, const std::string& scratch);

}  // namespace killtest
