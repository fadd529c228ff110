// frontier killed at random moments: its output is empty, as every run
// that does not finish leaves it, or whole, never part of the table; a
// second run writes it whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/kill_harness.h"
#include "testsupport/test_paths.h"

namespace {

TEST(FrontierKill, OutputIsEmptyOrWhole) {
  killtest::WorkDir scratch;
  killtest::KillTest t;
  t.program.path = testsupport::build_dir() + "/bin/frontier";
  t.program.args = {"in.bin", "out.bin"};
  t.prepare = [](const std::string& dir) {
    std::filesystem::copy_file(testsupport::source_dir() + "/frontier/tests/data/sample.in", dir + "/in.bin");
  };
  t.old_or_new = {"in.bin"};
  const std::string expected = [] {
    std::ifstream in(testsupport::source_dir() + "/frontier/tests/data/sample.out", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_EQ(expected.size(), 3602u);
  t.outputs = {
      {"out.bin", [expected](const std::string& bytes) { return bytes.empty() || bytes == expected; }}};
  const killtest::KillResult r = killtest::run_kill_test(t, scratch.path());
  EXPECT_GT(r.rounds, 0);
}

}  // namespace
