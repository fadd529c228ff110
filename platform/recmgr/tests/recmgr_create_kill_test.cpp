// A file replaced (by a Create over it, or by moving another file over
// it) or removed, killed before each of the calls that change files: every
// file is afterwards its old self with every record it had (those its log
// held too) or what the whole run makes of it; never a file without the
// records of its log.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/tests/recmgr_create_def.h"
#include "platform/recmgr/tests/recmgr_test_util.h"
#include "testsupport/kill_harness.h"
#include "testsupport/test_paths.h"

namespace {

using recmgr_test::Client;

std::string number(int n) {
  std::string r = recmgr_test::le32(n) + "old record " + std::to_string(n);
  r.resize(24, '\0');
  return r;
}

constexpr int kInFile = 5;  // records first .. first + 4 in the file itself
constexpr int kInLog = 5;   // the next 5 only in the log a killed writer left

std::vector<std::string> records_from(int first) {
  std::vector<std::string> out;
  for (int n = first; n < first + kInFile + kInLog; ++n) out.push_back(number(n));
  return out;
}

// The old file: records checkpointed into it, and more that only its log
// holds (the writer was killed after committing them).
void lay_out_old_file(const std::string& path, int first) {
  Client c;
  ASSERT_EQ(c.create_open(path, recmgr_test::replaced_def()), 0);
  for (int n = first; n < first + kInFile; ++n) {
    std::string r = number(n);
    ASSERT_EQ(c.insert(&r), 0);
  }
  ASSERT_EQ(c.close(), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Client w;
    if (w.open(path) != 0) _exit(1);
    for (int n = first + kInFile; n < first + kInFile + kInLog; ++n) {
      std::string r = number(n);
      if (w.insert(&r) != 0) _exit(2);
    }
    _exit(0);  // no close: the records stay in the log
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(std::filesystem::file_size(path + "-wal"), 0u);
}

// What a file may hold after a kill: one of these record lists, or (with
// none listed as absent) not be there.
struct Allowed {
  std::string name;
  std::vector<std::vector<std::string>> contents;
  bool may_be_absent;
};

std::string check_files(const std::string& dir, const std::vector<Allowed>& files) {
  std::string faults;
  for (const Allowed& a : files) {
    const std::string path = dir + "/" + a.name;
    if (!std::filesystem::exists(path)) {
      if (!a.may_be_absent) faults += a.name + " is gone\n";
      continue;
    }
    std::vector<std::string> records;
    const std::string fault = killtest::read_records(path, &records);
    if (!fault.empty()) {
      faults += fault + "\n";
      continue;
    }
    bool known = false;
    for (const auto& c : a.contents) known = known || c == records;
    if (!known)
      faults += a.name + " holds " + std::to_string(records.size()) +
                " records: neither its old nor its new self\n";
  }
  return faults;
}

TEST(RecmgrReplaceKill, FilesReplacedOrRemovedAreTheirOldOrNewSelves) {
  recmgr::set_present(true);
  const std::vector<std::string> old_records = records_from(1), moved_records = records_from(101);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool with_built;  // a second file, built.btr, laid out too
    std::vector<Allowed> files;
  } const cases[] = {
      {"a Create over the file", {"create", "class.btr"}, false, {{"class.btr", {old_records, {}}, false}}},
      {"a file moved over the file",
       {"move", "built.btr", "class.btr"},
       true,
       {{"class.btr", {old_records, moved_records}, false}, {"built.btr", {moved_records}, true}}},
      {"the file removed", {"remove", "class.btr"}, false, {{"class.btr", {old_records}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    killtest::WorkDir work;
    killtest::KillTest t;
    t.program.path = testsupport::build_dir() + "/tests/recmgr_create_tool";
    t.program.args = c.args;
    t.prepare = [&c](const std::string& dir) {
      lay_out_old_file(dir + "/class.btr", 1);
      if (c.with_built) lay_out_old_file(dir + "/built.btr", 101);
    };
    t.extra_check = [&c](const std::string& dir) { return check_files(dir, c.files); };
    t.rounds = 60;
    EXPECT_GT(killtest::run_kill_test(t, work.path()).rounds, 0);
  }
}

}  // namespace
