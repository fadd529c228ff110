#include "diskcheck/diskcheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace diskcheck {

namespace {

// Spells out the expected report independently of the program's own format string. The buffer
// suffices: three lines of 28 label characters, at most 20 for the number and a newline make 147.
std::string Lines(long long needed, long long adjusted, long long avail) {
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "         Disk Space Needed: %10lld\nAdjusted Disk Space Needed: %10lld\n"
                "      Disk Space Available: %10lld\n",
                needed, adjusted, avail);
  return buf;
}

// Runs the program with a fixed free space; `calls` counts the readings.
struct Outcome {
  int rc;
  std::string out, err;
};

// The free space passed here is what each reading returns; -1 plays a drive that cannot be read.
Outcome RunWith(std::vector<std::string> args, std::int64_t free, int* calls = nullptr) {
  SetFreeSpaceSource([free, calls](const std::string&) {
    if (calls) ++*calls;
    return free;
  });
  std::vector<const char*> argv{"diskcheck"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  Outcome r;
  r.rc = DiskcheckMain(static_cast<int>(argv.size()), argv.data(), &r.out, &r.err);
  // The source holds the caller's `calls` pointer, so it is dropped before that counter can go out
  // of scope.
  SetFreeSpaceSource(nullptr);
  return r;
}

class Diskcheck : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_factors = DiskFactors{};
    // The program joins prefix and file name without adding a separator, so the slash has to be
    // here.
    prefix = dir.path() + "/";
  }
  testsupport::ScratchDir dir;
  std::string prefix;
};

TEST_F(Diskcheck, ArgumentDefaultsGiveTheThreeLines) {
  dir.write("VANTOSK.CHK", "   1.000    1.000    0.000    0.000\r\n");
  // The prefix ending in "d" selects this file, because the name is simply appended to it.
  dir.write("dVANTOSK.CHK", "   2.000    1.000    0.000    1.000\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // With the neutral factors size3 and size4 weigh nothing. With 2, 1, 0, 1, a size1 of 800 gives
  // 800 * 2 + 100 = 1700, the 100 being the default size4; an explicit 3 gives 1603. "junk" parses
  // as 0 and so falls back to 1048576, less 5 for size2.
  const Case cases[] = {
      {{prefix}, Lines(1048576, 1048576, 5000000)},
      {{prefix, "0", "0", "0", "0"}, Lines(1048576, 1048576, 5000000)},
      {{prefix, "1000"}, Lines(1000, 1000, 5000000)},
      {{prefix, "  +1000", "24", "7"}, Lines(1024, 1024, 5000000)},
      {{prefix, "junk", "-5"}, Lines(1048571, 1048571, 5000000)},
      // size4 defaults to size1 / 8 and is weighted by k3 (2, 1, 0, 1 here)
      {{prefix + "d", "800"}, Lines(800, 1700, 5000000)},
      {{prefix + "d", "800", "0", "0", "3"}, Lines(800, 1603, 5000000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "no sizes");
    Outcome r = RunWith(c.args, 5000000);
    EXPECT_EQ(r.out, c.want);
    EXPECT_EQ(r.rc, 0);
  }
}

TEST_F(Diskcheck, NeutralCheckFileCreatesNoTestFiles) {
  dir.write("VANTOSK.CHK", "1 1 0 0\n");
  int calls = 0;
  Outcome r = RunWith({prefix, "100"}, 1000, &calls);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(calls, 1);  // the comparison's reading only: no calibration
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(Diskcheck, IncompleteOrDamagedCheckFileIsNeutralForThisRun) {
  // Also factors no calibration can measure, as an earlier version stored
  // them after a kill.
  for (const char* text :
       {"2 2 1\n", "nan 1 0 0\n", "1e300 1 0 0\n", "inf 1 0 0", "", "   0.000    0.000   -1.000   -1.000\r\n",
        "1 1 0 -0.5\n", "1 1 -1 0\n", "-1 1 0 0\n", "1 0 0 0\n"}) {
    SCOPED_TRACE(text);
    dir.write("VANTOSK.CHK", text);
    Outcome r = RunWith({prefix, "1000", "1000"}, 1 << 20);
    EXPECT_EQ(r.out, Lines(2000, 2000, 1 << 20));
    EXPECT_EQ(dir.read("VANTOSK.CHK"), text);  // left as it is
  }
}

TEST_F(Diskcheck, NeedEqualToFreeSpaceFitsOneByteMoreDoesNot) {
  dir.write("VANTOSK.CHK", "1 1 0 0\n");
  // The comparison is strict, so a need equal to the free space still fits. The explicit size4 is
  // harmless, as k3 is 0.
  EXPECT_EQ(RunWith({prefix, "4096", "0", "0", "8"}, 4096).rc, 0);
  EXPECT_EQ(RunWith({prefix, "4097", "0", "0", "8"}, 4096).rc, 1);
}

TEST_F(Diskcheck, SizesBeyondThirtyTwoBitsAreComparedExactly) {
  dir.write("VANTOSK.CHK", "1 1 0 0\n");
  // 6,000,000,000 exceeds 2^32, so a 32-bit count anywhere on the way would change the printed
  // figures.
  Outcome fits = RunWith({prefix, "6000000000", "0", "0", "8"}, 6000000000LL);
  EXPECT_EQ(fits.rc, 0);
  EXPECT_EQ(fits.out, Lines(6000000000LL, 6000000000LL, 6000000000LL));
  EXPECT_EQ(RunWith({prefix, "6000000001", "0", "0", "8"}, 6000000000LL).rc, 1);
}

TEST_F(Diskcheck, UnreadableFreeSpaceMeansNoRoom) {
  dir.write("VANTOSK.CHK", "1 1 0 0\n");
  // The reading of -1 is turned into 0 free bytes, so even a need of one byte is refused.
  Outcome r = RunWith({prefix, "1"}, -1);
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, Lines(1, 1, 0));
  EXPECT_NE(r.err.find("free space"), std::string::npos);
}

TEST_F(Diskcheck, CalibrationMeasuresFactorsAndKeepsThem) {
  // A simulated disk: every file takes its length rounded up to 4 KB
  // clusters, and the zero file is stored compressed to one cluster.
  std::int64_t base = 10'000'000;
  // The answer depends on which test files exist at that moment, so the five readings follow the
  // calibration's order: 0, 4096, 135168, 131072 and 0 bytes used.
  SetFreeSpaceSource([&](const std::string&) {
    std::int64_t used = 0;
    if (dir.exists("_____NUL.ZZZ")) used += 4096;
    if (dir.exists("_____RAN.ZZZ")) used += 131072;
    return base - used;
  });
  EXPECT_EQ(LoadDiskFactors(prefix), 0);
  SetFreeSpaceSource(nullptr);
  EXPECT_DOUBLE_EQ(disk_factors.k0, 135168.0 / 262144);
  EXPECT_DOUBLE_EQ(disk_factors.k1, 1.0);
  // Both files are gone by the last reading, so nothing stays lost and k2 is 0. In k3 the 131072
  // bytes taken by the random file cancel against those its deletion gives back.
  EXPECT_DOUBLE_EQ(disk_factors.k2, 0.0);
  EXPECT_DOUBLE_EQ(disk_factors.k3, 0.0);
  EXPECT_EQ(dir.read("VANTOSK.CHK"), "   0.516    1.000    0.000    0.000\r\n");
  EXPECT_FALSE(dir.exists("_____NUL.ZZZ"));
  EXPECT_FALSE(dir.exists("_____RAN.ZZZ"));
}

// Free-space readings in the order a calibration takes them (F0 to F4, then
// the comparison's), the last one repeated.
FreeSpaceSource Readings(std::vector<std::int64_t> v) {
  auto n = std::make_shared<std::size_t>(0);
  return [v, n](const std::string&) { return v[std::min((*n)++, v.size() - 1)]; };
}

TEST_F(Diskcheck, FailedCalibrationKeepsTheDefaultsStoresNothingAndSaysSo) {
  constexpr std::int64_t kF = 10'000'000, kOne = 131072;
  struct Case {
    const char* what;
    std::vector<std::int64_t> readings;  // empty: a simulated disk of 4 KB clusters
    const char* blocked;                 // a directory in the place of this test file
  };
  const Case cases[] = {
      {"readings that contradict each other", {kF, kF + 10, kF + 20, kF + 30, kF + 40}, nullptr},
      {"files that take no space", {kF}, nullptr},
      {"a random file that takes no space", {kF, kF - 4096, kF - 4096, kF, kF}, nullptr},
      {"more given back than both took", {kF, kF - kOne, kF - 2 * kOne, kF - kOne, kF + 4096}, nullptr},
      {"more given back than the random file took",
       {kF, kF - 8192, kF - 8192 - kOne, kF - 8192 - kOne, kF - 4096},
       nullptr},
      {"a zero file that cannot be written or removed", {}, "_____NUL.ZZZ"},
      {"a random file that cannot be written or removed", {}, "_____RAN.ZZZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.blocked) std::filesystem::create_directory(dir.file(c.blocked));
    disk_factors = DiskFactors{1.5, 1.0, 0.0, 0.0};
    if (c.readings.empty())
      SetFreeSpaceSource([&](const std::string&) {
        return kF - (std::filesystem::is_regular_file(dir.file("_____NUL.ZZZ")) ? 4096 : 0) -
               (std::filesystem::is_regular_file(dir.file("_____RAN.ZZZ")) ? kOne : 0);
      });
    else
      SetFreeSpaceSource(Readings(c.readings));
    EXPECT_EQ(CalibrateDisk(prefix), 1);
    EXPECT_DOUBLE_EQ(disk_factors.k0, 1.5);  // the factors stay as they were
    SetFreeSpaceSource(nullptr);

    // The program: the default factors, no check file, a line that says so,
    // and a need beyond the free space does not fit.
    disk_factors = DiskFactors{};
    std::vector<const char*> argv{"diskcheck", prefix.c_str(), "20000000"};
    Outcome r;
    if (c.readings.empty())
      SetFreeSpaceSource([&](const std::string&) { return kF; });
    else
      SetFreeSpaceSource(Readings(c.readings));
    r.rc = DiskcheckMain(3, argv.data(), &r.out, &r.err);
    SetFreeSpaceSource(nullptr);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("the default factors are used"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("VANTOSK.CHK"));
    EXPECT_FALSE(dir.exists("VANTOSK.TMP"));
    EXPECT_EQ(disk_factors.k0, 1.0);
    EXPECT_EQ(disk_factors.k3, 0.0);
    for (const char* name : {"_____NUL.ZZZ", "_____RAN.ZZZ"}) {
      if (!c.blocked || std::string(name) != c.blocked) {
        EXPECT_FALSE(dir.exists(name)) << name;
      }
    }
    if (c.blocked) std::filesystem::remove(dir.file(c.blocked));
  }
}

TEST_F(Diskcheck, TestFilesLeftByAKilledRunAreRemovedBeforeTheFirstReading) {
  // The simulated disk of the calibration test, with both test files left
  // behind by a run killed in the middle of its calibration.
  dir.write("_____NUL.ZZZ", std::string(131072, '\0'));
  dir.write("_____RAN.ZZZ", std::string(131072, 'r'));
  SetFreeSpaceSource([&](const std::string&) {
    std::int64_t used = 0;
    if (dir.exists("_____NUL.ZZZ")) used += 4096;
    if (dir.exists("_____RAN.ZZZ")) used += 131072;
    return 10'000'000 - used;
  });
  EXPECT_EQ(LoadDiskFactors(prefix), 0);
  SetFreeSpaceSource(nullptr);
  EXPECT_EQ(dir.read("VANTOSK.CHK"), "   0.516    1.000    0.000    0.000\r\n");
  EXPECT_FALSE(dir.exists("_____NUL.ZZZ"));
  EXPECT_FALSE(dir.exists("_____RAN.ZZZ"));
}

TEST_F(Diskcheck, NoNeedIsShownOrComparedBelowZero) {
  dir.write("VANTOSK.CHK", "1 1 0 0\n");
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {{prefix, "-5000"}, Lines(0, 0, 100)},
      {{prefix, "100", "-500"}, Lines(0, 0, 100)},
      {{prefix, "-9223372036854775807", "-9223372036854775807"}, Lines(0, 0, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Outcome r = RunWith(c.args, 100);
    EXPECT_EQ(r.out, c.want);
    EXPECT_EQ(r.rc, 0);
  }
}

TEST_F(Diskcheck, TestFilesHoldTheirContent) {
  ASSERT_EQ(MakeZeroTestFile(0, prefix), 1);
  ASSERT_EQ(MakeRandomTestFile(0, prefix), 1);
  std::string zero = dir.read("_____NUL.ZZZ"), rnd = dir.read("_____RAN.ZZZ");
  // 1024 blocks of 128 bytes make 131072.
  EXPECT_EQ(zero, std::string(131072, '\0'));
  ASSERT_EQ(rnd.size(), 131072u);
  EXPECT_NE(rnd, zero);
  EXPECT_EQ(MakeZeroTestFile(1, prefix), 1);
  EXPECT_EQ(MakeRandomTestFile(1, prefix), 1);
  EXPECT_EQ(MakeRandomTestFile(7, prefix), 1);
  EXPECT_FALSE(dir.exists("_____NUL.ZZZ"));
  // a directory that does not exist cannot hold the test file
  EXPECT_EQ(MakeZeroTestFile(0, prefix + "missing/"), 0);
}

TEST_F(Diskcheck, TestFilesNeverWriteThroughALink) {
  dir.write("precious.txt", "member data");
  // One link leads to an existing file and the other to a missing one: writing through the first
  // would destroy its data, through the second would create nowhere.txt.
  std::filesystem::create_symlink(dir.file("precious.txt"), dir.file("_____NUL.ZZZ"));
  std::filesystem::create_symlink(dir.file("nowhere.txt"), dir.file("_____RAN.ZZZ"));
  ASSERT_EQ(MakeZeroTestFile(0, prefix), 1);
  ASSERT_EQ(MakeRandomTestFile(0, prefix), 1);
  EXPECT_EQ(dir.read("precious.txt"), "member data");
  EXPECT_FALSE(dir.exists("nowhere.txt"));
  EXPECT_EQ(dir.read("_____NUL.ZZZ"), std::string(131072, '\0'));
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("_____NUL.ZZZ")));
  MakeZeroTestFile(1, prefix);
  MakeRandomTestFile(1, prefix);
  EXPECT_EQ(dir.read("precious.txt"), "member data");
}

TEST_F(Diskcheck, RealCalibrationWritesACheckFileTheNextRunReads) {
  // Other programs writing to the same disk meanwhile make the readings
  // contradict each other; such a run stores nothing, says so, and the next
  // one measures again. On a busy machine every attempt may meet them.
  for (int attempt = 0; attempt < 50 && !dir.exists("VANTOSK.CHK"); ++attempt) {
    Outcome first;
    std::vector<const char*> argv{"diskcheck", prefix.c_str(), "1000"};
    first.rc = DiskcheckMain(3, argv.data(), &first.out, &first.err);
    EXPECT_EQ(first.rc, 0);
    EXPECT_EQ(first.err.empty(), dir.exists("VANTOSK.CHK")) << first.err;
    EXPECT_FALSE(dir.exists("_____NUL.ZZZ"));
    EXPECT_FALSE(dir.exists("_____RAN.ZZZ"));
  }
  if (!dir.exists("VANTOSK.CHK")) return;
  std::string chk = dir.read("VANTOSK.CHK");
  EXPECT_EQ(chk.size(), 37u);
  EXPECT_EQ(chk.substr(35), "\r\n");
  // the second run reads the file: it measures no more
  int calls = 0;
  disk_factors = DiskFactors{};
  RunWith({prefix, "1000"}, 1 << 30, &calls);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dir.read("VANTOSK.CHK"), chk);
}

TEST_F(Diskcheck, ShortPathsBecomePrefixes) {
  // "." gets a backslash, a lone separator names the root without a colon
  std::filesystem::path old = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back at the end.
  std::filesystem::current_path(dir.path());
  dir.write("VANTOSK.CHK", "1 1 0 0\n");
  std::vector<std::string> seen;
  SetFreeSpaceSource([&](const std::string& d) {
    seen.push_back(d);
    return std::int64_t{1 << 30};
  });
  std::string out, err;
  const char* dot[] = {"diskcheck", "."};
  EXPECT_EQ(DiskcheckMain(2, dot, &out, &err), 0);
  EXPECT_EQ(seen.back(), ".\\");
  const char* root[] = {"diskcheck", "/"};
  DiskcheckMain(2, root, &out, &err);
  // The last reading is the one made for the comparison; calibration may have made others before
  // it if the root has no check file.
  EXPECT_EQ(seen.back(), "/");
  SetFreeSpaceSource(nullptr);
  std::filesystem::current_path(old);
}

}  // namespace

}  // namespace diskcheck
