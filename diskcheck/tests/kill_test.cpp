// diskcheck killed at random moments while it measures a directory, or with
// one of its file calls failing: the check file it keeps the factors in is
// absent or one whole line of factors a calibration can measure (a later
// run trusts whatever it finds there), and the run, and the next run on
// whatever the first left (test files included), answers right: a need
// twice the free space does not fit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testsupport/kill_harness.h"
#include "testsupport/test_paths.h"

namespace {

// One DOS text line of four numbers of the form "%8.3f", none of them
// below zero and the first two above it.
bool WholeCheckFile(const std::string& bytes) {
  if (bytes.size() != 4 * 8 + 3 + 2 || bytes.substr(bytes.size() - 2) != "\r\n") return false;
  double k[4];
  char end = 0;
  return std::sscanf(bytes.c_str(), "%lf %lf %lf %lf%c", &k[0], &k[1], &k[2], &k[3], &end) == 5 &&
         end == '\r' && k[0] > 0 && k[1] > 0 && k[2] >= 0 && k[3] >= 0;
}

killtest::KillTest BeyondTheFreeSpace(const std::string& scratch) {
  const auto twice = 2 * static_cast<long long>(std::filesystem::space(scratch).available);
  killtest::KillTest t;
  t.program.path = testsupport::build_dir() + "/bin/diskcheck";
  t.program.args = {"d/", std::to_string(twice)};
  t.prepare = [](const std::string& dir) { std::filesystem::create_directory(dir + "/d"); };
  // every run, whole or after a kill, must find that the need does not fit
  t.expected_exit = 1;
  // The check file is absent or whole. A calibration that other programs
  // writing to the same disk disturb stores none, so a whole run need not
  // leave one: the answer is what every run must get right.
  t.extra_check = [](const std::string& dir) -> std::string {
    std::ifstream in(dir + "/d/VANTOSK.CHK", std::ios::binary);
    if (!in) return "";
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return WholeCheckFile(bytes) ? "" : "d/VANTOSK.CHK is not whole: \"" + bytes + "\"";
  };
  t.same_as_whole = [](const std::string&, const std::string&) { return std::string(); };
  return t;
}

TEST(DiskcheckKill, NextRunAnswersRightForANeedBeyondTheFreeSpace) {
  killtest::WorkDir scratch;
  killtest::KillTest t = BeyondTheFreeSpace(scratch.path());
  t.rounds = 60;
  const killtest::KillResult r = killtest::run_kill_test(t, scratch.path());
  EXPECT_GT(r.rounds, 0);
}

// A test file that cannot be written or removed is a failed calibration:
// the run still answers right and stores no factors it did not measure.
TEST(DiskcheckFault, AFailedCallStoresNoWrongFactorsAndTheAnswerStays) {
  killtest::WorkDir scratch;
  killtest::KillTest t = BeyondTheFreeSpace(scratch.path());
  // A test file that could not be removed makes the readings after it
  // meaningless: no factors may be stored from them.
  t.after_failed_call = [](const std::string& dir) -> std::string {
    const bool stayed =
        std::filesystem::exists(dir + "/d/_____NUL.ZZZ") || std::filesystem::exists(dir + "/d/_____RAN.ZZZ");
    return stayed && std::filesystem::exists(dir + "/d/VANTOSK.CHK")
               ? "factors were stored though a test file stayed"
               : "";
  };
  EXPECT_GT(killtest::run_fault_test(t, scratch.path()).rounds, 0);
}

}  // namespace
