// frontier killed at random moments, or with one of its file calls
// failing: its output is empty, as every run that does not finish leaves
// it, or whole, never part of the table; a run whose call failed ends with
// an error; a second run writes it whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/kill_harness.h"
#include "testsupport/test_paths.h"

namespace {

killtest::KillTest FrontierRun() {
  killtest::KillTest t;
  t.program.path = testsupport::build_dir() + "/bin/frontier";
  t.program.args = {"in.bin", "out.bin"};
  t.prepare = [](const std::string& dir) {
    std::filesystem::copy_file(testsupport::source_dir() + "/frontier/tests/data/sample.in", dir + "/in.bin");
  };
  t.old_or_new = {"in.bin"};
  t.says_why = false;  // its exit code is its only answer
  const std::string expected = [] {
    std::ifstream in(testsupport::source_dir() + "/frontier/tests/data/sample.out", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_EQ(expected.size(), 3602u);
  t.outputs = {{"out.bin",
                [expected](const std::string& bytes) { return bytes.empty() || bytes == expected; },
                killtest::Output::WhenFailed::kEmpty}};
  return t;
}

TEST(FrontierKill, OutputIsEmptyOrWhole) {
  killtest::WorkDir scratch;
  const killtest::KillResult r = killtest::run_kill_test(FrontierRun(), scratch.path());
  EXPECT_GT(r.rounds, 0);
}

TEST(FrontierFault, AFailedCallEndsWithAnErrorAndNoOutput) {
  killtest::WorkDir scratch;
  EXPECT_GT(killtest::run_fault_test(FrontierRun(), scratch.path()).rounds, 0);
}

}  // namespace
