// A Create over an existing file, killed before each of its file calls:
// afterwards the file is the old one with every record it had (those its
// log held too) or the new, empty one; never the old file without the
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

constexpr int kInFile = 5;  // records 1 .. 5 in the file itself
constexpr int kInLog = 5;   // records 6 .. 10 only in the log a killed writer left

// The old file: records checkpointed into it, and more that only its log
// holds (the writer was killed after committing them).
void lay_out_old_file(const std::string& path) {
  Client c;
  ASSERT_EQ(c.create_open(path, recmgr_test::replaced_def()), 0);
  for (int n = 1; n <= kInFile; ++n) {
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
    for (int n = kInFile + 1; n <= kInFile + kInLog; ++n) {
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

TEST(RecmgrCreateKill, AFileReplacedByCreateIsTheOldOneOrTheNew) {
  recmgr::set_present(true);
  std::vector<std::string> old_records;
  for (int n = 1; n <= kInFile + kInLog; ++n) old_records.push_back(number(n));

  killtest::WorkDir work;
  killtest::KillTest t;
  t.program.path = testsupport::build_dir() + "/tests/recmgr_create_tool";
  t.program.args = {"class.btr"};
  t.prepare = [](const std::string& dir) { lay_out_old_file(dir + "/class.btr"); };
  t.extra_check = [&](const std::string& dir) -> std::string {
    std::vector<std::string> records;
    const std::string fault = killtest::read_records(dir + "/class.btr", &records);
    if (!fault.empty()) return fault;
    if (records == old_records || records.empty()) return "";
    return "class.btr holds " + std::to_string(records.size()) + " records: neither the old file nor the new";
  };
  t.rounds = 60;
  EXPECT_GT(killtest::run_kill_test(t, work.path()).rounds, 0);
}

}  // namespace
