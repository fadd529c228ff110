// diskcheck killed at random moments while it measures a directory: the
// check file it keeps the factors in is absent or one whole line (a later
// run trusts whatever it finds there), and a second run measures again
// when it is absent and answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "testsupport/kill_harness.h"
#include "testsupport/test_paths.h"

namespace {

// One DOS text line of four numbers of the form "%8.3f".
bool WholeCheckFile(const std::string& bytes) {
  if (bytes.size() != 4 * 8 + 3 + 2 || bytes.substr(bytes.size() - 2) != "\r\n") return false;
  double k[4];
  char end = 0;
  return std::sscanf(bytes.c_str(), "%lf %lf %lf %lf%c", &k[0], &k[1], &k[2], &k[3], &end) == 5 &&
         end == '\r';
}

killtest::KillTest DiskcheckRun() {
  killtest::KillTest t;
  t.program.path = testsupport::build_dir() + "/bin/diskcheck";
  t.program.args = {"d/", "1000"};
  t.prepare = [](const std::string& dir) { std::filesystem::create_directory(dir + "/d"); };
  t.outputs = {{"d/VANTOSK.CHK", WholeCheckFile}};
  return t;
}

TEST(DiskcheckKill, CheckFileIsAbsentOrWhole) {
  killtest::WorkDir scratch;
  const killtest::KillResult r = killtest::run_kill_test(DiskcheckRun(), scratch.path());
  EXPECT_GT(r.rounds, 0);
}

TEST(DiskcheckFault, AFailedCallStoresNoCheckFile) {
  killtest::WorkDir scratch;
  EXPECT_GT(killtest::run_fault_test(DiskcheckRun(), scratch.path()).rounds, 0);
}

}  // namespace
