/*
 * Runs whole imports with a small pass in place of a reader, then checks the exit code against the
 * files left behind. The pass writes one line and returns whatever the test put in g_pass_result.
 * That variable outlives a test, so a test whose outcome depends on it sets it first. The last
 * test calls the start, cancel and finish steps itself instead of going through ImportMain.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "portimport/framework/import_framework.h"
#include "portimport/framework/tests/import_fixture.h"

namespace portimport {

namespace {

int g_pass_result = 0;
std::string g_seen_dir;
// The line is written before any result is returned, so the failing runs also have output to
// remove.
int Pass(const std::string& dir) {
  g_seen_dir = dir;
  ImpPrintf("line\n");
  return g_pass_result;
}

class FrameworkTest : public ImportTest {};

}  // namespace

TEST_F(FrameworkTest, NoArgumentsIsResult3AndLeavesNoImportFile) {
  char prog[] = "prog";
  char* argv[] = {prog};
  EXPECT_EQ(ImportMain(1, argv, Pass), 3);
  // The message can be read back because the log is opened even when the directory is missing.
  EXPECT_EQ(Read("import.log"), "Directory to import from was not specified.\r\n");
  EXPECT_FALSE(Exists("{pmcl}.imp"));
  EXPECT_FALSE(Exists("{pmcl}.esc"));
}

TEST_F(FrameworkTest, SuccessWritesDosTextToDefaultName) {
  g_pass_result = 0;
  EXPECT_EQ(Run(Pass), 0);
  EXPECT_EQ(g_seen_dir, "in");
  EXPECT_EQ(Read("{pmcl}.imp"), "line\r\n");
  EXPECT_TRUE(Exists("import.log"));
}

TEST_F(FrameworkTest, SecondArgumentNamesTheImportFile) {
  g_pass_result = 0;
  EXPECT_EQ(Run(Pass, {"out.imp"}), 0);
  EXPECT_EQ(Read("out.imp"), "line\r\n");
  EXPECT_FALSE(Exists("{pmcl}.imp"));
}

TEST_F(FrameworkTest, CancelLeavesMarkerAndNoImportFile) {
  g_pass_result = 5;
  EXPECT_EQ(Run(Pass), 5);
  EXPECT_FALSE(Exists("{pmcl}.imp"));
  EXPECT_TRUE(Exists("{pmcl}.esc"));
  EXPECT_EQ(Read("{pmcl}.esc"), "");
}

TEST_F(FrameworkTest, FailureRemovesTheImportFileButNoMarker) {
  g_pass_result = 1;
  EXPECT_EQ(Run(Pass), 1);
  EXPECT_FALSE(Exists("{pmcl}.imp"));
  EXPECT_FALSE(Exists("{pmcl}.esc"));
}

TEST_F(FrameworkTest, AnOldMarkerStays) {
  // A run that succeeds does not clear the marker, so the marker alone does not prove that the
  // latest run was cancelled.
  Write("{pmcl}.esc", "");
  g_pass_result = 0;
  EXPECT_EQ(Run(Pass), 0);
  EXPECT_TRUE(Exists("{pmcl}.esc"));
}

TEST_F(FrameworkTest, ImportFileInMissingDirectoryIsResult6) {
  g_pass_result = 0;
  // The pass would return 0, so the 6 can come only from creating the file.
  EXPECT_EQ(Run(Pass, {"nodir\\out.imp"}), 6);
  EXPECT_EQ(Read("import.log"), "Cannot open file nodir\\out.imp.\r\n");
}

TEST_F(FrameworkTest, NameThatCannotBeCreatedIsNotRemoved) {
  // Something that is not this run's file stands under the name.
  std::filesystem::create_directory(dir_.file("taken.imp"));
  // The file inside shows that the directory and its content outlast the failed run.
  Write("taken.imp/keep", "x");
  EXPECT_EQ(Run(Pass, {"taken.imp"}), 6);
  EXPECT_TRUE(Exists("taken.imp/keep"));
}

// While the pass writes, no import file stands under the name (an earlier
// run's is gone at the start): the product can never take a file that a
// killed run left for whole. The records go to a work file beside it, which
// no run leaves behind.
TEST_F(FrameworkTest, NoImportFileStandsWhileTheRunWrites) {
  // Static, because a lambda converts to the ImportReaderPass function pointer only when it
  // captures nothing.
  static bool seen;
  Write("{pmcl}.imp", "an earlier run's records\r\n");
  for (int result : {0, 1, 5}) {
    // Starts as true so that a pass that never ran fails the check below. The second round begins
    // with the file that the first round, result 0, left behind.
    seen = true;
    g_pass_result = result;
    std::vector<std::string> args = {"prog", "in"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(ImportMain(2, argv.data(),
                         [](const std::string& dir) {
                           seen = std::filesystem::exists("{pmcl}.imp");
                           return Pass(dir);
                         }),
              result);
    EXPECT_FALSE(seen) << result;
    EXPECT_EQ(Exists("{pmcl}.imp"), result == 0) << result;
    if (result == 0) {
      EXPECT_EQ(Read("{pmcl}.imp"), "line\r\n");
    }
    EXPECT_FALSE(Exists("{pmcl}.imp.TMP")) << result;
  }
}

TEST_F(FrameworkTest, MissingLogIsSilent) {
  // A directory under the log's name keeps the log from being opened.
  std::filesystem::create_directory(dir_.file("import.log"));
  g_pass_result = 0;
  EXPECT_EQ(Run(Pass), 0);
  EXPECT_EQ(Read("{pmcl}.imp"), "line\r\n");
}

TEST_F(FrameworkTest, CancelNowRunsCleanupAndFinishesOnce) {
  static bool cleaned;
  cleaned = false;
  std::string dir;
  char prog[] = "prog", in[] = "in";
  char* argv[] = {prog, in};
  // An assertion that ends the test, since the calls below need a started run.
  ASSERT_EQ(ImportStart(2, argv, &dir), 0);
  SetImportCleanup([] { cleaned = true; });
  EXPECT_EQ(ImportCancelNow(), 5);
  EXPECT_TRUE(cleaned);
  EXPECT_TRUE(Exists("{pmcl}.esc"));
  EXPECT_FALSE(Exists("{pmcl}.imp"));
  // The 0 passed here is ignored: the cancel has already fixed the result at 5.
  EXPECT_EQ(ImportFinish(0), 5);  // the run is over
}

}  // namespace portimport
