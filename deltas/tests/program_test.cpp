// deltas as the product starts it: headless, in a folder of its own with
// the sample schema's raw files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "deltas/core/tests/delta_bytes.h"
#include "testsupport/committed_rows.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_paths.h"

using namespace deltatest;

namespace {

class DeltasProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system(("'" + testsupport::build_dir() + "/bin/make_sample_schema' '" + dir_.path() +
                           "' >/dev/null")
                              .c_str()),
              0);
  }
  // shell: commands of the shell that starts the program (limits).
  int Run(const std::string& args, const std::string& env = "", const std::string& shell = "") {
    std::string cmd = "cd '" + dir_.path() + "' && " + shell +
                      " env -u TESS_KEYS -u VKAAM -u VKMAM TESS_SCREEN=headless " + env + " '" +
                      testsupport::build_dir() + "/bin/deltas' " + args +
                      " </dev/null >stdout.txt 2>stderr.txt";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // The log's lines (CR LF ends), without the pool dumps.
  std::vector<std::string> Log(const char* name = "deltas.log") {
    std::vector<std::string> out;
    std::string all = dir_.read(name);
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find("\r\n", start);
      if (end == std::string::npos) {
        out.push_back("<no CR LF>" + all.substr(start));
        break;
      }
      std::string l = all.substr(start, end - start);
      if (l.rfind("dump_chunks", 0) != 0 && l.rfind("     ", 0) != 0 && l.rfind("0", 0) != 0 &&
          l.rfind("close_chunk", 0) != 0 && l.rfind("free_chunk", 0) != 0)
        out.push_back(l);
      start = end + 2;
    }
    return out;
  }
  bool LogHas(const std::string& line, const char* name = "deltas.log") {
    for (const auto& l : Log(name))
      if (l == line) return true;
    return false;
  }
  testsupport::ScratchDir dir_;
};

TEST_F(DeltasProgramTest, NoArgumentsPrintsTheUsageAndTouchesNothing) {
  EXPECT_EQ(Run(""), 0);
  const std::string out = dir_.read("stdout.txt");
  EXPECT_EQ(out.rfind("VELMO -options....\nOptions are:\n\t-TRESDBDATE to Update Research DB dates\n", 0),
            0u);
  EXPECT_NE(out.find("\t-stop terminate\n"), std::string::npos);
  EXPECT_FALSE(dir_.exists("deltas.log"));
  EXPECT_FALSE(dir_.exists("_Schema.btr"));
}

TEST_F(DeltasProgramTest, AppliesADeltaFileAndLogsTheRun) {
  DeltaBytes d;
  d.select(3100).add(record_with(104, {{0, "B1"}, {10, "Bond one"}})).add(record_with(104, {{0, "B2"}}));
  dir_.write("one.dlt", d.bytes);
  dir_.write("two.dlt",
             DeltaBytes{}.select(3100).update().byte(190).i16(10).i16(3).raw("new").update().bytes);
  ASSERT_EQ(Run("-undelta one.dlt -quiet -QUIET -undelta two.dlt"), 0) << dir_.read("stderr.txt");
  auto log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], std::string(40, '='));
  EXPECT_TRUE(LogHas("Delta File one.dlt"));
  EXPECT_TRUE(LogHas("Delta File two.dlt"));
  // The second file's totals include the first's.
  EXPECT_TRUE(LogHas("  Total Records Added: 2"));
  EXPECT_TRUE(LogHas("Total Records Updated: 1"));
  EXPECT_TRUE(LogHas("Total Records Skipped: 1"));
  for (const auto& l : Log()) EXPECT_EQ(l.find("<no CR LF>"), std::string::npos);
  EXPECT_FALSE(dir_.exists("deltas.tmp"));
  // A second run appends.
  ASSERT_EQ(Run("-nolog"), 0);
  int starts = 0;
  for (const auto& l : Log()) starts += l == std::string(40, '=');
  EXPECT_EQ(starts, 4);  // two runs, and the end line of each delta file
}

TEST_F(DeltasProgramTest, AMissingDeltaFileEndsWithMinusOne) {
  EXPECT_EQ(Run("-undelta nothere.dlt -undelta never.dlt"), 255);
  EXPECT_TRUE(LogHas("Delta File: nothere.dlt missing"));
  EXPECT_FALSE(LogHas("Delta File never.dlt"));
  EXPECT_TRUE(LogHas("BT: closing: _Schema.btr (0)"));
}

// The swap file a killed run leaves ("deltas.tmp", member data) is removed
// by the next run however that run ends.
TEST_F(DeltasProgramTest, NextRunRemovesTheSwapFileOfAKilledRun) {
  struct Case {
    const char* args;
    const char* env;
    int exit_code;
  } cases[] = {
      {"", "", 0}, {"-quiet", "TESS_VIDEO=mono", 253}, {"-undelta nothere.dlt", "", 255}, {"-nolog", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    dir_.write("deltas.tmp", std::string(4096, 'm'));
    EXPECT_EQ(Run(c.args, c.env), c.exit_code);
    EXPECT_FALSE(dir_.exists("deltas.tmp"));
  }
}

TEST_F(DeltasProgramTest, WithoutAGraphicsScreenTheExitIsMinusThree) {
  EXPECT_EQ(Run("-quiet", "TESS_VIDEO=mono"), 253);
  EXPECT_EQ(dir_.read("stdout.txt"), "Program Requires Graphics");
  EXPECT_TRUE(LogHas("Program Requires Graphics"));
}

TEST_F(DeltasProgramTest, TooLittleMemoryShowsTheBoxAndEndsWithMinusOne) {
  // VKAAM at or below VKMAM: no pool is tried. The box waits for a key; the
  // key script gives one.
  dir_.write("keys.txt", "ENTER\n");
  EXPECT_EQ(Run("-quiet", "VKAAM=100 VKMAM=172 TESS_KEYS=keys.txt TESS_SCREEN_PNG=memory.png"), 255);
  EXPECT_FALSE(dir_.exists("deltas.log"));
  // Without a key to end the wait the program still ends, with the same code.
  EXPECT_EQ(Run("", "VKAAM=100 VKMAM=172"), 255);
}

TEST_F(DeltasProgramTest, LogOptionsSwitchTheStream) {
  ASSERT_EQ(Run("-nolog -log other.log -undelta none.dlt"), 255);
  EXPECT_TRUE(LogHas("Delta File: none.dlt missing", "other.log"));
  EXPECT_FALSE(LogHas("Delta File: none.dlt missing"));
  ASSERT_EQ(Run("-stdout -undelta gone.dlt"), 255);
  EXPECT_NE(dir_.read("stdout.txt").find("Delta File: gone.dlt missing\r\n"), std::string::npos);
  ASSERT_EQ(Run("-stdprn -undelta p.dlt", "TESS_PRINTER=printer.txt"), 255);
  EXPECT_TRUE(LogHas("Delta File: p.dlt missing", "printer.txt"));
  // -stop ends at once with 0: nothing after it runs.
  ASSERT_EQ(Run("-stop -undelta none.dlt"), 0);
  EXPECT_EQ(dir_.read("other.log").find("Delta File none.dlt\r\n", 0) != std::string::npos, true);
}

TEST_F(DeltasProgramTest, AMissingOperandIsReported) {
  EXPECT_EQ(Run("-undelta"), 255);
  EXPECT_NE(dir_.read("stdout.txt").find("Option -undelta: operand missing"), std::string::npos);
  EXPECT_EQ(Run("-flat 3100"), 255);
}

TEST_F(DeltasProgramTest, PathOverridesSetTheDirectoryOfAFileGroup) {
  // File group (1, 0) of the research classes goes to "data/"; a line with
  // only two numbers and a last line without a line end are not used.
  std::filesystem::create_directory(dir_.file("data"));
  const std::string long_dir(64, 'x');
  dir_.write("deltas.pth", "1 0 data/\r\n3 0\r\n4 0 " + long_dir + "\r\n2 0 cfg/");
  dir_.write("one.dlt", DeltaBytes{}.select(3100).add(record_with(104, {{0, "B1"}})).bytes);
  ASSERT_EQ(Run("-quiet -undelta one.dlt"), 0);
  EXPECT_TRUE(LogHas("Setting Path: 1 0 data/"));
  EXPECT_FALSE(LogHas("Setting Path: 2 0 cfg/"));
  EXPECT_TRUE(LogHas("Setting Path: " + long_dir + ": longer than 63 characters, not used"));
  EXPECT_TRUE(LogHas("SET_CLASS_INDEX: class 3100 index 1 mode 0 path data/"));
  EXPECT_TRUE(dir_.exists("data/bondrm.btr"));
  EXPECT_FALSE(dir_.exists("bondrm.btr"));
}

TEST_F(DeltasProgramTest, FlatClassesAreDeclaredAndCanBeUndeclared) {
  // 3090 is a flat class; with -unflat it is kept by the record manager.
  dir_.write("b.dlt", DeltaBytes{}.select(3090).add(record_with(64, {{2, "Muni"}})).bytes);
  ASSERT_EQ(Run("-quiet -unflat 3090 0 -unflat 3090 -1 -undelta b.dlt"), 0);
  EXPECT_TRUE(dir_.exists("bond.btr"));
}

// A change the library refuses (here it would repeat a unique key) ends the
// run with 255, and is not counted as updated.
TEST_F(DeltasProgramTest, ARefusedChangeEndsTheRunWith255) {
  dir_.write(
      "seed.dlt",
      DeltaBytes{}.select(3100).add(record_with(104, {{0, "B1"}})).add(record_with(104, {{0, "B2"}})).bytes);
  ASSERT_EQ(Run("-quiet -undelta seed.dlt"), 0);
  dir_.write("clash.dlt", DeltaBytes{}.select(3100).update().byte(190).i16(0).i16(2).raw("B2").bytes);
  EXPECT_EQ(Run("-quiet -undelta clash.dlt"), 255);
  EXPECT_TRUE(LogHas("Process: 1 changed records of class 3100 were not stored"));
  std::string updated;
  for (const std::string& l : Log())
    if (l.rfind("Total Records Updated: ", 0) == 0) updated = l;
  EXPECT_EQ(updated, "Total Records Updated: 0");
  EXPECT_TRUE(LogHas("Delta File clash.dlt: not applied whole"));
}

// A database made from the raw schema alone has no ".dat" files: the flat
// classes start empty and take their first records.
TEST_F(DeltasProgramTest, AFreshDatabaseTakesRecordsOfEveryFlatClass) {
  const struct {
    int cls;
    std::size_t length;
    const char* dat;
  } classes[] = {{3070, 400, "fund.dat"}, {3080, 330, "stock.dat"}, {3090, 64, "bond.dat"},
                 {3110, 100, "news.dat"}, {3112, 48, "misc.dat"},   {3115, 40, "manager.dat"},
                 {3130, 48, "rate.dat"}};
  DeltaBytes d;
  for (const auto& c : classes) d.select(c.cls).add(record_with(c.length, {{0, "A"}}));
  dir_.write("new.dlt", d.bytes);
  ASSERT_EQ(Run("-quiet -undelta new.dlt"), 0);
  EXPECT_TRUE(LogHas("  Total Records Added: 7"));
  for (const auto& c : classes) {
    EXPECT_TRUE(LogHas(std::string("SET_CLASS_INDEX: ") + c.dat + " created empty")) << c.dat;
    EXPECT_GT(dir_.read(c.dat).size(), 56u) << c.dat;
  }
}

// The run's record-manager writes are grouped into transactions: one that
// cannot be committed (here the files may not grow past 300 KB, and the
// transaction of 5,000 records needs more) ends the run with 255, never 0,
// and the totals claim no record the failed commit took back.
TEST_F(DeltasProgramTest, AFailedCommitEndsTheRunWith255) {
  DeltaBytes d;
  d.select(3100);
  for (int i = 0; i < 5000; ++i) d.add(record_with(104, {{0, "K" + std::to_string(i)}}));
  dir_.write("big.dlt", d.bytes);
  ASSERT_EQ(Run("-quiet -undelta big.dlt"), 0);  // without the limit
  std::filesystem::remove(dir_.file("bondrm.btr"));
  EXPECT_EQ(Run("-quiet -undelta big.dlt -stop", "", "trap '' XFSZ; ulimit -f 600;"), 255);
  EXPECT_TRUE(LogHas("Delta File big.dlt: the record-manager writes could not be committed (status 2)"));
  long claimed = -1;
  for (const std::string& l : Log())
    if (l.rfind("  Total Records Added: ", 0) == 0) claimed = std::stol(l.substr(23));
  const int stored = testsupport::committed_records(dir_.file("bondrm.btr"));
  EXPECT_GE(claimed, 0);
  EXPECT_LE(claimed, std::max(stored, 0));
}

}  // namespace
