#include "testsupport/kill_harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "dblib/flat/flat_check.h"
#include "platform/recmgr/recmgr.h"
#include "testsupport/child_wait.h"

namespace killtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only s is lowered, so tail must be given in lower case: "A.DAT" matches ".dat" but not ".DAT".
bool ends_with_ci(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

std::string describe(const Outcome& o, long kill_at) {
  if (o.killed) return "killed before its file call " + std::to_string(kill_at);
  return "that ended with exit code " + std::to_string(o.exit_code) + " before its file call " +
         std::to_string(kill_at);
}

}  // namespace

WorkDir::WorkDir() {
  std::error_code ec;
  // The memory file system is preferred when it is writable, as each round of a kill test rebuilds
  // its files.
  const bool shm = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0;
  std::string tmpl = (shm ? fs::path("/dev/shm") : fs::temp_directory_path()).string() + "/tess-kill-XXXXXX";
  // mkdtemp replaces the X characters in place, so tmpl holds the real name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

WorkDir::~WorkDir() {
  // With an error code, remove_all reports a failed removal without throwing out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Appends each record in the order of key 0 and returns an empty string, or a text naming the
// first fault. Records read before a fault stay in the list.
std::string read_records(const std::string& path, std::vector<std::string>* records) {
  std::uint8_t pb[recmgr::kPositionBlockSize] = {};
  std::uint8_t key[recmgr::kKeyBufferSize] = {};
  // The name must be shorter than the buffer, so that a zero byte still ends it.
  if (path.size() >= sizeof key) return path + ": name too long to check";
  std::memcpy(key, path.data(), path.size());
  std::uint16_t length = 0;
  std::int16_t st = recmgr::call(recmgr::kOpOpen, pb, nullptr, &length, key, 0);
  if (st != recmgr::kStatusOk) return path + ": does not open (status " + std::to_string(st) + ")";
  std::vector<std::uint8_t> data(65535);
  std::string fault;
  for (std::uint16_t op = recmgr::kOpGetFirst;; op = recmgr::kOpGetNext) {
    // The length goes in as the room in the buffer and comes back as the record's size, so it is
    // set again before each read.
    length = static_cast<std::uint16_t>(data.size());
    st = recmgr::call(op, pb, data.data(), &length, key, 0);
    // An invalid key number counts as the end only while no record has been read; later it is a
    // fault.
    if (st == recmgr::kStatusEndOfFile || (st == recmgr::kStatusInvalidKeyNumber && records->empty())) break;
    if (st != recmgr::kStatusOk) {
      fault =
          path + ": record " + std::to_string(records->size()) + " reads with status " + std::to_string(st);
      break;
    }
    records->emplace_back(reinterpret_cast<const char*>(data.data()), length);
  }
  length = 0;
  // The file is closed after a failed read too, and a read fault takes precedence over a close
  // fault.
  st = recmgr::call(recmgr::kOpClose, pb, nullptr, &length, key, 0);
  if (fault.empty() && st != recmgr::kStatusOk)
    fault = path + ": does not close (status " + std::to_string(st) + ")";
  return fault;
}

// Maps each regular file's path relative to dir to its bytes, so snapshots of different
// directories can be compared. A directory that cannot be opened gives an empty map.
Files snapshot(const std::string& dir) {
  Files out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = read_all(e.path());
  return out;
}

namespace {

// The calls that may change what a file holds or which files exist; an
// open changes files only when it may write, create or empty one.
const long kFileCalls[] = {
    SYS_write,  SYS_pwrite64,  SYS_writev,   SYS_pwritev,   SYS_pwritev2, SYS_ftruncate, SYS_truncate,
    SYS_fsync,  SYS_fdatasync, SYS_renameat, SYS_renameat2, SYS_unlinkat, SYS_mkdirat,   SYS_openat,
#ifdef SYS_rename
    SYS_rename, SYS_unlink,    SYS_mkdir,    SYS_rmdir,     SYS_creat,    SYS_open,
#endif
};

// The filter stops at every open because it looks at the call number alone; the flags are examined
// here, in the tracer. They are the third argument of openat and the second of open. A plain read
// has none of these bits and is neither counted nor used as a kill point.
bool changes_files(long nr, const std::uint64_t* args) {
  const auto writes = [](std::uint64_t flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  };
  if (nr == SYS_openat) return writes(args[2]);
#ifdef SYS_open
  if (nr == SYS_open) return writes(args[1]);
#endif
  return true;
}

// In the child: the kernel stops it for the tracer at each of those calls
// (and at no other), before the call is made.
bool stop_at_file_calls() {
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (long nr : kFileCalls) {
    // A match goes on to the next instruction, which stops for the tracer; otherwise that
    // instruction is skipped and the next number is compared.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // Without privileges the kernel accepts a filter only from a process that has given up gaining
  // new ones. The filter stays in force across execv.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The child's side: its files, its settings, then the program.
[[noreturn]] void exec_program(const Program& p, const std::string& dir, bool traced) {
  std::vector<std::string> args = {p.path};
  args.insert(args.end(), p.args.begin(), p.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The output files lie beside the directory, not in it, so snapshots and file checks do not see
  // them.
  const std::string out = dir + ".out", err = dir + ".err";
  if (chdir(dir.c_str()) != 0) _exit(126);
  const int in = open("/dev/null", O_RDONLY);
  const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || o < 0 || e < 0) _exit(126);
  dup2(in, 0);
  dup2(o, 1);
  dup2(e, 2);
  unsetenv("TESS_KEYS");
  unsetenv("TESS_SCREEN_PNG");
  setenv("TESS_SCREEN", "headless", 1);
  setenv("TESS_CLOCK", "virtual", 1);
  setenv("TESS_FAKE_NOW", "1995-03-14 09:00:00", 1);
  // The program's own settings come last and can override those above. putenv keeps the pointer it
  // is given, hence the copy that is not freed.
  for (const std::string& kv : p.env) putenv(strdup(kv.c_str()));
  if (traced) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Leak detection does not work under ptrace. The option goes at the end because a later
    // setting overrides an earlier one.
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    // The stop lets the parent set its trace options before the filter exists; without them, the
    // filtered calls would fail instead of stopping. The opens above also come before the filter
    // and so are not counted.
    raise(SIGSTOP);
    if (!stop_at_file_calls()) _exit(125);
  }
  execv(p.path.c_str(), argv.data());
  _exit(127);
}

// Death by a signal gives -1, which no normal exit code can equal.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// One call that changes files: its number and first argument (the file
// descriptor of the calls that write); for a write or a sync the file it
// goes to, for a rename the two names (whole host paths).
struct FileCall {
  long nr;
  long first_arg;
  std::string path;
  std::string to;
};

// What a stopped child's descriptor or working directory names ("" when
// it names nothing).
std::string proc_link(pid_t pid, const std::string& what) {
  std::error_code ec;
  const fs::path target = fs::read_symlink("/proc/" + std::to_string(pid) + "/" + what, ec);
  return ec ? "" : target.string();
}

// A name the child passed to a call, as a whole path: read from its memory,
// relative names taken from the directory descriptor or its working one.
std::string child_path(pid_t pid, std::uint64_t address, long dirfd) {
  std::string name;
  const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return "";
  char buf[256];
  for (std::uint64_t at = address; name.size() < 4096; at += sizeof buf) {
    const ssize_t n = pread(mem, buf, sizeof buf, static_cast<off_t>(at));
    if (n <= 0) break;
    const char* nul = static_cast<const char*>(std::memchr(buf, 0, static_cast<std::size_t>(n)));
    name.append(buf, nul ? static_cast<std::size_t>(nul - buf) : static_cast<std::size_t>(n));
    if (nul) break;
  }
  ::close(mem);
  if (!name.empty() && name[0] == '/') return fs::path(name).lexically_normal().string();
  const std::string base =
      dirfd == AT_FDCWD ? proc_link(pid, "cwd") : proc_link(pid, "fd/" + std::to_string(dirfd));
  return (fs::path(base) / name).lexically_normal().string();
}

// The file a call of the program goes to, for the check of its syncs.
void name_call(pid_t pid, const std::uint64_t* args, FileCall* call) {
  const long nr = call->nr;
  if (nr == SYS_renameat || nr == SYS_renameat2) {
    call->path = child_path(pid, args[1], static_cast<long>(static_cast<int>(args[0])));
    call->to = child_path(pid, args[3], static_cast<long>(static_cast<int>(args[2])));
#ifdef SYS_rename
  } else if (nr == SYS_rename) {
    call->path = child_path(pid, args[0], AT_FDCWD);
    call->to = child_path(pid, args[1], AT_FDCWD);
#endif
  } else if (nr == SYS_write || nr == SYS_pwrite64 || nr == SYS_writev || nr == SYS_pwritev ||
             nr == SYS_pwritev2 || nr == SYS_ftruncate || nr == SYS_fsync || nr == SYS_fdatasync) {
    call->path = proc_link(pid, "fd/" + std::to_string(static_cast<int>(args[0])));
  }
}

bool is_sync(long nr) { return nr == SYS_fsync || nr == SYS_fdatasync; }

// Faults of a whole run's syncs, one line each: a file written and renamed
// into place whose data was not synced before the rename, or whose new
// directory entry was not synced after it; an output written in place
// (`in_place`, whole paths) whose data and directory were not synced after
// its last write. A power cut could leave any of them short.
std::string sync_faults(const std::vector<FileCall>& calls, const std::vector<std::string>& in_place) {
  std::map<std::string, std::size_t> last_write, last_sync;
  std::set<std::string> renamed_into;  // checked at their rename
  std::string faults;
  const auto synced_after = [&](const std::string& path, std::size_t from) {
    for (std::size_t j = from; j < calls.size(); ++j)
      if (is_sync(calls[j].nr) && calls[j].path == path) return true;
    return false;
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const FileCall& c = calls[i];
    if (is_sync(c.nr)) {
      last_sync[c.path] = i;
    } else if (!c.to.empty()) {
      auto w = last_write.find(c.path);
      if (w == last_write.end()) continue;  // not written by this run
      auto sy = last_sync.find(c.path);
      if (sy == last_sync.end() || sy->second < w->second)
        faults += c.path + " was renamed to " + c.to + " before its data was synced\n";
      if (!synced_after(fs::path(c.to).parent_path().string(), i + 1))
        faults += c.path + " was renamed to " + c.to + ", and the directory was not synced after\n";
      renamed_into.insert(c.to);
    } else if (!c.path.empty()) {
      last_write[c.path] = i;
    }
  }
  for (const std::string& path : in_place) {
    auto w = last_write.find(path);
    if (w == last_write.end() || renamed_into.count(path)) continue;
    if (!synced_after(path, w->second + 1)) faults += path + " was not synced after its last write\n";
    if (!synced_after(fs::path(path).parent_path().string(), w->second + 1))
      faults += path + ": its directory was not synced after its last write\n";
  }
  return faults;
}

// What happens at the chosen call of a traced run.
enum class AtCall { kKill, kFail };

Outcome trace_run(const Program& p, const std::string& dir, long at, AtCall what,
                  std::vector<FileCall>* calls);

bool is_write(long nr) {
  return nr == SYS_write || nr == SYS_pwrite64 || nr == SYS_writev || nr == SYS_pwritev;
}

// The calls worth a kill (1-based): a run of writes to one file counts as
// one step whose first, middle and last writes are taken; every other call
// is taken.
std::vector<long> kill_points(const std::vector<FileCall>& calls) {
  // For calls 3 to 7 writing to one file, i is 2 and j is 7, so the points are 3, 5 and 7. A run
  // of two gives both calls, and a single call gives one point.
  std::vector<long> points;
  std::size_t i = 0;
  while (i < calls.size()) {
    std::size_t j = i + 1;
    if (is_write(calls[i].nr))
      while (j < calls.size() && calls[j].nr == calls[i].nr && calls[j].first_arg == calls[i].first_arg) ++j;
    points.push_back(static_cast<long>(i) + 1);
    if (j - i > 2) points.push_back(static_cast<long>(i + (j - i) / 2) + 1);
    if (j - i > 1) points.push_back(static_cast<long>(j));
    i = j;
  }
  return points;
}

}  // namespace

Outcome run(const Program& p, const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) exec_program(p, dir, false);
  Outcome result;
  if (pid < 0) return result;
  const testsupport::ChildEnd end = testsupport::wait_or_kill(pid, std::chrono::minutes(1));
  result.exit_code = end.ended_itself ? exit_code_of(end.status) : -2;
  return result;
}

Outcome run_traced(const Program& p, const std::string& dir, long kill_at) {
  return trace_run(p, dir, kill_at, AtCall::kKill, nullptr);
}

Outcome run_failing(const Program& p, const std::string& dir, long fail_at) {
  return trace_run(p, dir, fail_at, AtCall::kFail, nullptr);
}

namespace {

// The error a failing disk gives for a call: a full one for what adds
// bytes or files, an I/O error for the rest.
int fault_errno(long nr) {
  if (is_write(nr) || nr == SYS_pwritev2 || nr == SYS_openat || nr == SYS_mkdirat) return ENOSPC;
#ifdef SYS_open
  if (nr == SYS_open || nr == SYS_creat || nr == SYS_mkdir) return ENOSPC;
#endif
  return EIO;
}

// At a stop before a call: the call is skipped and answers -err.
bool fail_call(pid_t tid, int err) {
#if defined(__x86_64__)
  user_regs_struct regs{};
  if (ptrace(PTRACE_GETREGS, tid, nullptr, &regs) != 0) return false;
  regs.orig_rax = static_cast<unsigned long long>(-1);
  regs.rax = static_cast<unsigned long long>(-static_cast<long long>(err));
  return ptrace(PTRACE_SETREGS, tid, nullptr, &regs) == 0;
#else
#error "failing a traced call is written for x86-64 only"
#endif
}

// Kills the traced program when it has not ended after a minute (a failed
// call may leave it retrying for ever).
class Watchdog {
 public:
  explicit Watchdog(pid_t pid)
      : thread_([this, pid] {
          const Clock::time_point until = Clock::now() + std::chrono::minutes(1);
          while (!done_) {
            if (Clock::now() > until) {
              fired_ = true;
              kill(pid, SIGKILL);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  bool fired() const { return fired_; }

 private:
  std::atomic<bool> done_{false}, fired_{false};
  std::thread thread_;
};

// Ends a traced program: every thread killed and reaped.
void kill_traced(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  for (pid_t t; (t = waitpid(-1, &status, __WALL)) > 0;)
    if (t == pid && (WIFEXITED(status) || WIFSIGNALED(status))) break;
}

Outcome trace_run(const Program& p, const std::string& dir, long at, AtCall what,
                  std::vector<FileCall>* calls) {
  std::fflush(nullptr);  // the child must not write out the parent's buffers
  const pid_t pid = fork();
  if (pid == 0) exec_program(p, dir, true);
  Outcome result;
  if (pid < 0) return result;
  const Watchdog watchdog(pid);
  const auto ended = [&](int code) {
    result.exit_code = watchdog.fired() ? -2 : code;
    return result;
  };
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return ended(exit_code_of(status));
  // The program's threads are traced too (a thread that is not would have
  // its file calls refused by the filter).
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC | PTRACE_O_TRACECLONE);
  if (ptrace(PTRACE_CONT, pid, nullptr, 0) != 0) {
    kill_traced(pid);
    return result;
  }
  for (;;) {
    const pid_t tid = waitpid(-1, &status, __WALL);
    if (tid < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tid != pid) continue;  // one of its threads ended
      return ended(exit_code_of(status));
    }
    if (!WIFSTOPPED(status)) continue;
    int signal_to_pass = 0;
    const int event = status >> 16;
    if (event == PTRACE_EVENT_SECCOMP) {
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0 &&
          info.op == PTRACE_SYSCALL_INFO_SECCOMP) {
        const long nr = static_cast<long>(info.seccomp.nr);
        if (changes_files(nr, info.seccomp.args)) {
          if (at > 0 && result.file_calls + 1 == at) {
            if (what == AtCall::kKill) {
              kill_traced(pid);
              result.killed = true;
              return result;
            }
            result.failed_call = fail_call(tid, fault_errno(nr));
          }
          ++result.file_calls;
          if (calls) {
            FileCall call{nr, static_cast<long>(info.seccomp.args[0]), "", ""};
            name_call(tid, info.seccomp.args, &call);
            calls->push_back(call);
          }
        }
      }
    } else if (event == 0 && WSTOPSIG(status) != SIGTRAP && WSTOPSIG(status) != SIGSTOP) {
      signal_to_pass = WSTOPSIG(status);  // the program's own signal
    }
    if (ptrace(PTRACE_CONT, tid, nullptr, signal_to_pass) != 0 && tid == pid) break;
  }
  kill_traced(pid);
  return ended(-1);
}

}  // namespace

// Returns one line for each faulty file, or an empty string.
std::string check_stored_files(const std::string& dir) {
  std::string faults;
  std::error_code ec;
  // The names are gathered before any file is opened, because opening a database can create or
  // remove journal files in the directory being walked.
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  for (const fs::path& p : files) {
    const std::string name = p.string();
    // Journals belong to their file; ".rmnew" is the record manager's own
    // work file of a Create, which nobody opens.
    if (ends_with_ci(name, "-wal") || ends_with_ci(name, "-shm") || ends_with_ci(name, "-journal") ||
        ends_with_ci(name, ".rmnew"))
      continue;
    const std::string bytes = read_all(p);
    // Databases are recognised by content, whatever their name. The explicit length of 16 keeps
    // the zero byte that ends the signature.
    if (bytes.rfind(std::string("SQLite format 3\0", 16), 0) == 0) {
      std::vector<std::string> records;
      const std::string f = read_records(name, &records);
      if (!f.empty()) faults += f + "\n";
    } else if (ends_with_ci(name, ".dat")) {
      const std::string f = dblib::check_flat_file(bytes);
      if (!f.empty()) faults += name + ": " + f + "\n";
    }
  }
  return faults;
}

namespace {

// The runs every round is measured against: a whole run on fresh sample
// data, and a traced one that lists its calls.
struct Reference {
  std::string dir;      // what the whole run left
  Files before, after;  // the sample data, and what the whole run left
  std::vector<FileCall> calls;
  long file_calls = 0;
};

std::string fresh_dir(const KillTest& t, const std::string& scratch, const std::string& name) {
  const std::string dir = scratch + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  t.prepare(dir);
  return dir;
}

void check_outputs(const KillTest& t, const std::string& dir, const Files& whole_run,
                   const std::string& when) {
  const Files now = snapshot(dir);
  for (const Output& o : t.outputs) {
    auto it = now.find(o.name);
    if (it == now.end()) continue;
    auto ref = whole_run.find(o.name);
    const bool whole = o.whole ? o.whole(it->second) : ref != whole_run.end() && ref->second == it->second;
    EXPECT_TRUE(whole) << o.name << " is not whole " << when << " (" << it->second.size() << " bytes)";
  }
}

// The failures the running test has reported so far.
int failures() {
  const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).failed() ? 1 : 0;
  return n;
}

// False with a test failure when the whole runs did not end as they should.
bool reference_runs(const KillTest& t, const std::string& scratch, Reference* ref) {
  const int failed_before = failures();
  recmgr::set_present(true);
  ref->dir = fresh_dir(t, scratch, "whole");
  ref->before = snapshot(ref->dir);
  const Outcome whole = run(t.program, ref->dir);
  EXPECT_EQ(whole.exit_code, t.expected_exit) << "the whole run: " << read_all(ref->dir + ".err");
  ref->after = snapshot(ref->dir);
  EXPECT_EQ(check_stored_files(ref->dir), "") << "after the whole run";
  if (t.extra_check) {
    EXPECT_EQ(t.extra_check(ref->dir), "") << "after the whole run";
  }
  for (const Output& o : t.outputs) {
    EXPECT_TRUE(ref->after.count(o.name)) << o.name << " is not made by a whole run";
  }
  const std::string counted_dir = fresh_dir(t, scratch, "counted");
  const Outcome counted = trace_run(t.program, counted_dir, 0, AtCall::kKill, &ref->calls);
  EXPECT_EQ(counted.exit_code, t.expected_exit) << "the traced whole run";
  // What a whole run hands on lasts a power cut: every output is synced
  // before the run ends, through a synced rename or in place.
  std::vector<std::string> outputs;
  for (const Output& o : t.outputs) outputs.push_back((fs::canonical(counted_dir) / o.name).string());
  EXPECT_EQ(sync_faults(ref->calls, outputs), "") << "the traced whole run";
  EXPECT_GT(counted.file_calls, 0) << "no call of the program could be traced";
  ref->file_calls = counted.file_calls;
  return failures() == failed_before;
}

// `points` cut to `rounds` of them picked at random, in order.
std::vector<long> pick(std::vector<long> points, int rounds, unsigned seed) {
  std::mt19937 rng(seed);
  std::shuffle(points.begin(), points.end(), rng);
  if (points.size() > static_cast<std::size_t>(rounds)) points.resize(static_cast<std::size_t>(rounds));
  std::sort(points.begin(), points.end());
  return points;
}

// The second run on what a stopped run left: it ends as a whole run ends.
void check_second_run(const KillTest& t, const Reference& ref, const std::string& dir,
                      const std::string& when, bool any_exit = false) {
  const Outcome second = run(t.program, dir);
  if (any_exit) {
    EXPECT_GE(second.exit_code, 0) << "the second run, " << when << ": " << read_all(dir + ".err");
  } else {
    EXPECT_EQ(second.exit_code, t.expected_exit)
        << "the second run, " << when << ": " << read_all(dir + ".err");
  }
  EXPECT_EQ(check_stored_files(dir), "") << "after the second run, " << when;
  check_outputs(t, dir, ref.after, "after the second run, " + when);
  for (const Output& o : t.outputs) {
    EXPECT_TRUE(fs::exists(dir + "/" + o.name)) << o.name << " is not made by the second run, " << when;
  }
  if (t.extra_check) {
    EXPECT_EQ(t.extra_check(dir), "") << "after the second run, " << when;
  }
  if (t.same_as_whole) {
    EXPECT_EQ(t.same_as_whole(dir, ref.dir), "") << "after the second run, " << when;
  }
}

}  // namespace

KillResult run_kill_test(const KillTest& t, const std::string& scratch) {
  KillResult result;
  Reference ref;
  const bool ok = reference_runs(t, scratch, &ref);
  result.file_calls = ref.file_calls;
  if (!ok) return result;
  const Files& before = ref.before;
  const Files& after = ref.after;
  auto fresh = [&](const std::string& name) { return fresh_dir(t, scratch, name); };

  // The moments: every step of the run when there are no more than the
  // rounds, else steps picked at random.
  const std::vector<long> points = pick(kill_points(ref.calls), t.rounds, t.seed);
  for (std::size_t round = 0; round < points.size(); ++round) {
    const long kill_at = points[round];
    SCOPED_TRACE("round " + std::to_string(round) + ", killed before file call " + std::to_string(kill_at) +
                 " of " + std::to_string(ref.file_calls));
    const std::string dir = fresh("round");
    const Outcome killed = run_traced(t.program, dir, kill_at);
    ++result.rounds;
    if (!killed.killed) {
      EXPECT_EQ(killed.exit_code, t.expected_exit) << describe(killed, kill_at);
    }
    const std::string when_killed = "after a run " + describe(killed, kill_at);
    EXPECT_EQ(check_stored_files(dir), "") << when_killed;
    const Files left = snapshot(dir);
    for (const std::string& name : t.old_or_new) {
      auto now = left.find(name);
      auto old = before.find(name), fresh_run = after.find(name);
      const bool as_old =
          now == left.end() ? old == before.end() : old != before.end() && old->second == now->second;
      const bool as_new = now == left.end() ? fresh_run == after.end()
                                            : fresh_run != after.end() && fresh_run->second == now->second;
      EXPECT_TRUE(as_old || as_new) << name << " is neither as before nor as after a whole run, "
                                    << when_killed;
    }
    check_outputs(t, dir, after, when_killed);
    if (t.extra_check) {
      EXPECT_EQ(t.extra_check(dir), "") << when_killed;
    }
    check_second_run(t, ref, dir, when_killed);
    if (::testing::Test::HasFailure()) break;
  }
  return result;
}

namespace {

bool is_journal(const std::string& name) {
  return ends_with_ci(name, "-wal") || ends_with_ci(name, "-shm") || ends_with_ci(name, "-journal");
}

bool is_record_manager_file(const std::string& bytes) {
  return bytes.rfind(std::string("SQLite format 3\0", 16), 0) == 0;
}

// One file of two directories alike: record-manager files record for
// record, the rest byte for byte.
bool same_file(const std::string& dir_a, const Files& a, const std::string& dir_b, const Files& b,
               const std::string& name) {
  auto x = a.find(name), y = b.find(name);
  // A record-manager file without records holds what no file holds (a
  // class file made on first use, its writes taken back).
  const auto holds_nothing = [&](const std::string& dir, const std::string& bytes) {
    std::vector<std::string> records;
    return is_record_manager_file(bytes) && read_records(dir + "/" + name, &records).empty() &&
           records.empty();
  };
  if (x == a.end() && y == b.end()) return true;
  if (x == a.end()) return holds_nothing(dir_b, y->second);
  if (y == b.end()) return holds_nothing(dir_a, x->second);
  if (x->second == y->second) return true;
  if (!is_record_manager_file(x->second) || !is_record_manager_file(y->second)) return false;
  std::vector<std::string> ra, rb;
  return read_records(dir_a + "/" + name, &ra).empty() && read_records(dir_b + "/" + name, &rb).empty() &&
         ra == rb;
}

// The lines a run said: its standard output and error and its logs.
std::set<std::string> said(const KillTest& t, const std::string& dir) {
  std::set<std::string> lines;
  std::vector<std::string> texts = {read_all(dir + ".out"), read_all(dir + ".err")};
  for (const std::string& log : t.logs) texts.push_back(read_all(dir + "/" + log));
  for (const std::string& text : texts) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.insert(line);
    }
  }
  return lines;
}

// The calls worth failing: every step, writes to the standard streams and
// to pipes aside (nothing the program could report through them; the
// sanitizers of a test build probe memory through a pipe of their own).
std::vector<long> fault_points(const std::vector<FileCall>& calls) {
  std::vector<long> points;
  for (long at : kill_points(calls)) {
    const FileCall& c = calls[static_cast<std::size_t>(at - 1)];
    const bool to_descriptor = c.nr != SYS_openat && c.nr != SYS_renameat && c.nr != SYS_renameat2 &&
                               c.nr != SYS_unlinkat && c.nr != SYS_mkdirat;
    const bool to_std_stream = to_descriptor && c.first_arg >= 0 && c.first_arg <= 2;
    const bool to_pipe = to_descriptor && (c.path.rfind("pipe:", 0) == 0 || c.path.rfind("socket:", 0) == 0);
    if (!to_std_stream && !to_pipe) points.push_back(at);
  }
  return points;
}

std::string file_names(const Files& files) {
  std::string names;
  for (const auto& [name, bytes] : files)
    if (!is_journal(name)) names += (names.empty() ? "" : " ") + name;
  return names;
}

// What a run in `dir` left that a whole run did not (its logs aside):
// a line each, "" when its results are the whole run's.
std::string different_results(const KillTest& t, const std::string& dir, const Reference& ref,
                              bool work_files_may_stay) {
  Files results = snapshot(dir), whole_results = ref.after;
  for (const std::string& log : t.logs) results.erase(log), whole_results.erase(log);
  if (work_files_may_stay)
    for (const std::string& name : t.work_files) results.erase(name);
  std::string faults;
  if (file_names(results) != file_names(whole_results))
    faults +=
        "files " + file_names(results) + " where a whole run leaves " + file_names(whole_results) + "\n";
  for (const auto& [name, bytes] : whole_results)
    if (!is_journal(name) && results.count(name) && !same_file(dir, results, ref.dir, whole_results, name))
      faults += name + " differs from a whole run's\n";
  return faults;
}

}  // namespace

KillResult run_fault_test(const KillTest& t, const std::string& scratch) {
  KillResult result;
  Reference ref;
  const bool ok = reference_runs(t, scratch, &ref);
  result.file_calls = ref.file_calls;
  if (!ok) return result;
  const int failed_before = failures();
  const std::string pristine = fresh_dir(t, scratch, "before");
  const std::set<std::string> whole_said = said(t, ref.dir);
  const std::vector<long> points = pick(fault_points(ref.calls), t.fault_rounds, t.seed);
  for (std::size_t round = 0; round < points.size(); ++round) {
    const long fail_at = points[round];
    const FileCall& call = ref.calls[static_cast<std::size_t>(fail_at - 1)];
    const std::string when = "after a run whose file call " + std::to_string(fail_at) + " of " +
                             std::to_string(ref.file_calls) + " (system call " + std::to_string(call.nr) +
                             ", first argument " + std::to_string(call.first_arg) + ") failed";
    SCOPED_TRACE(when);
    const std::string dir = fresh_dir(t, scratch, "round");
    const Outcome failed = run_failing(t.program, dir, fail_at);
    ++result.rounds;
    const Files left = snapshot(dir);
    EXPECT_EQ(check_stored_files(dir), "") << when;
    if (t.extra_check) {
      EXPECT_EQ(t.extra_check(dir), "") << when;
    }
    if (t.after_failed_call) {
      EXPECT_EQ(t.after_failed_call(dir), "") << when;
    }
    if (failed.exit_code == t.expected_exit) {
      // Ended as if nothing failed: then nothing may have.
      if (t.same_as_whole) {
        EXPECT_EQ(t.same_as_whole(dir, ref.dir), "") << "a run that ended as a whole run, " << when;
      } else {
        EXPECT_EQ(different_results(t, dir, ref, true), "") << "a run that ended as a whole run, " << when;
      }
    } else {
      EXPECT_GE(failed.exit_code, 0) << (failed.exit_code == -2 ? "hung, " : "ended by a signal, ") << when;
      EXPECT_NE(failed.exit_code, 0) << "the failure went unnoticed, " << when;
      const std::set<std::string> now_said = said(t, dir);
      if (t.says_why) {
        EXPECT_TRUE(std::any_of(now_said.begin(), now_said.end(),
                                [&](const std::string& line) { return !whole_said.count(line); }))
            << "the run says nothing of the failure, " << when;
      }
      std::vector<std::string> kept = t.old_or_new;
      for (const Output& o : t.outputs) {
        auto it = left.find(o.name);
        if (o.when_failed == Output::WhenFailed::kEmpty && it != left.end() && it->second.empty()) continue;
        if (o.when_failed == Output::WhenFailed::kWhole && it != left.end()) {
          auto ref_it = ref.after.find(o.name);
          EXPECT_TRUE(o.whole ? o.whole(it->second)
                              : ref_it != ref.after.end() && ref_it->second == it->second)
              << o.name << " is not whole, " << when;
          continue;
        }
        kept.push_back(o.name);
      }
      for (const std::string& name : kept) {
        if (std::find(t.applied_item_by_item.begin(), t.applied_item_by_item.end(), name) !=
            t.applied_item_by_item.end())
          continue;
        const bool after_commit = std::find(t.exits_after_commit.begin(), t.exits_after_commit.end(),
                                            failed.exit_code) != t.exits_after_commit.end();
        EXPECT_TRUE(same_file(dir, left, pristine, ref.before, name) ||
                    (after_commit && same_file(dir, left, ref.dir, ref.after, name)))
            << name << " is not as it was before the run, " << when;
      }
    }
    // After a run that did its work, the second one is a second application
    // of it: only one that redoes what a failure stopped must give the
    // whole run's results.
    const bool redone = failed.exit_code != t.expected_exit;
    check_second_run(t, ref, dir, when, t.second_run_repeats_items && redone);
    if (!t.same_as_whole && redone) {
      EXPECT_EQ(different_results(t, dir, ref, false), "") << "after the second run, " << when;
    }
    // TESS_FAULT_ALL=1 goes on past a failing round, to list them all.
    if (failures() > failed_before && !std::getenv("TESS_FAULT_ALL")) break;
  }
  return result;
}

}  // namespace killtest
