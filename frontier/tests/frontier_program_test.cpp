/*
 * Runs the whole program through FrontierMain with real files and checks its exit code together
 * with the output file it leaves. Each test writes an encoded input into a scratch directory,
 * passes the path names as arguments and reads the output back. Failing runs are told apart by
 * whether the output is absent or empty, while successful ones are compared with a stored result
 * or checked record by record.
 */
#include "frontier/frontier_main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontier/tests/file_bytes.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_paths.h"

namespace frontier {

namespace {

// Puts the program name in front, so the codes expected for missing arguments refer to the list
// without it. The pointers refer to strings in args, which lives until the call returns.
int RunProgram(std::vector<std::string> args) {
  std::vector<const char*> argv{"frontier"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return FrontierMain(static_cast<int>(argv.size()), argv.data());
}

// A file that cannot be opened gives an empty string and no error here; callers notice through a
// size check or a different exit code.
std::string Fixture(const char* name) {
  std::ifstream in(testsupport::source_dir() + "/frontier/tests/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

filebytes::Input Valid() {
  filebytes::Input in;
  in.corr[1] = in.corr[7] = 0.3f;
  return in;
}

TEST(FrontierProgram, ErrorRunsAndTheOutputFileAfterEach) {
  testsupport::ScratchDir dir;
  // Missing means the run ended before the output was created, Empty that it was created but
  // nothing was written. An input that opens but fails later therefore still leaves an empty
  // output.
  enum class Out { Missing, Empty };
  struct Case {
    const char* name;
    std::string input;  // written to "in" unless empty
    std::vector<std::string> args;
    int want;
    Out out;
  };
  filebytes::Input swapped = Valid();
  swapped.lo[3] = 0.5;
  swapped.hi[3] = 0.4;
  // Seven lower bounds of 0.15 add up to 1.05, more than a whole portfolio.
  filebytes::Input heavy = Valid();
  for (double& lo : heavy.lo) lo = 0.15;
  filebytes::Input nan_return = Valid();
  nan_return.mu[4] = NAN;
  filebytes::Input inf_sd = Valid();
  inf_sd.sd_percent[0] = INFINITY;
  // Lower bounds below zero (one small, one so large that it would drop the
  // best class) and deviations below zero, one per class position.
  auto with_lower = [](int cls, double lo) {
    filebytes::Input v = Valid();
    v.lo[cls] = lo;
    return filebytes::Encode(v);
  };
  auto with_deviation = [](int cls, float sd) {
    filebytes::Input v = Valid();
    v.sd_percent[cls] = sd;
    return filebytes::Encode(v);
  };
  // Class 0 moves closely with classes 1 and 2, yet these two move against each other. The
  // determinant of that block is 1 - 3 * 0.81 - 2 * 0.729 = -2.888, so no real set of series has
  // these correlations.
  filebytes::Input indefinite = Valid();
  indefinite.corr[1] = indefinite.corr[7] = 0.9f;    // 0-1
  indefinite.corr[2] = indefinite.corr[14] = 0.9f;   // 0-2
  indefinite.corr[9] = indefinite.corr[15] = -0.9f;  // 1-2
  filebytes::Input negative = Valid();
  for (float& mu : negative.mu) mu = -mu;
  filebytes::Input wide = Valid();
  const float sd[7] = {1, 5, 10, 20, 30, 40, 60};
  for (int i = 0; i < 7; ++i) wide.sd_percent[i] = sd[i];
  const std::string in = dir.file("in"), out = dir.file("out");
  const std::string full = filebytes::Encode(Valid());
  const Case cases[] = {
      {"no arguments", full, {}, 5, Out::Missing},
      {"one argument", full, {in}, 5, Out::Missing},
      {"input missing", "", {dir.file("nothing"), out}, 1, Out::Missing},
      {"output not creatable", full, {in, dir.file("no/such/dir/out")}, 1, Out::Missing},
      {"input of 363 bytes", full.substr(0, 363), {in, out}, 3, Out::Empty},
      {"empty input", std::string(), {in, out}, 3, Out::Empty},
      {"upper bound below lower", filebytes::Encode(swapped), {in, out}, 7, Out::Empty},
      {"lower bounds above one", filebytes::Encode(heavy), {in, out}, 7, Out::Empty},
      {"negative lower bound", with_lower(2, -0.05), {in, out}, 7, Out::Empty},
      {"huge negative lower bound on the best class", with_lower(6, -1e17), {in, out}, 7, Out::Empty},
      {"tiny negative lower bound", with_lower(0, -1e-300), {in, out}, 7, Out::Empty},
      {"NaN return", filebytes::Encode(nan_return), {in, out}, 6, Out::Empty},
      {"negative deviation", with_deviation(1, -5.0f), {in, out}, 6, Out::Empty},
      {"negative deviation of the last class", with_deviation(6, -60.0f), {in, out}, 6, Out::Empty},
      {"tiny negative deviation", with_deviation(3, -1e-30f), {in, out}, 6, Out::Empty},
      {"infinite deviation", filebytes::Encode(inf_sd), {in, out}, 6, Out::Empty},
      {"indefinite correlations", filebytes::Encode(indefinite), {in, out}, 6, Out::Empty},
      {"all returns negative", filebytes::Encode(negative), {in, out}, 6, Out::Empty},
      // Found by the fuzzer: a lower bound of -4.5e279, an upper one of
      // 1.8e212 and a deviation below zero; the deviation is refused first.
      {"bounds far beyond a portfolio", Fixture("huge-bounds.in"), {in, out}, 6, Out::Empty},
      {"more than 50 records", filebytes::Encode(wide), {in, out}, 7, Out::Empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing both files keeps a result of the previous case from passing for one of this case.
    std::filesystem::remove(out);
    std::filesystem::remove(in);
    // The case is told by its name, since "empty input" has the same empty string but does need a
    // file of zero bytes. The std::string makes this a comparison of characters and not of
    // pointers.
    if (c.name != std::string("input missing")) dir.write("in", c.input);
    EXPECT_EQ(RunProgram(c.args), c.want);
    if (c.out == Out::Missing) {
      EXPECT_FALSE(dir.exists("out"));
    } else {
      ASSERT_TRUE(dir.exists("out"));
      EXPECT_EQ(dir.read("out").size(), 0u);
    }
    EXPECT_EQ(dir.read("in"), c.input);  // the input is never changed
  }
}

TEST(FrontierProgram, ShortWriteGivesFour) {
  testsupport::ScratchDir dir;
  dir.write("in", filebytes::Encode(Valid()));
  ASSERT_TRUE(std::filesystem::exists("/dev/full")) << "Linux has /dev/full";
  // The device opens like a file and refuses the data, so the run gets through the whole
  // computation before it fails.
  EXPECT_EQ(RunProgram({dir.file("in"), "/dev/full"}), 4);
}

TEST(FrontierProgram, GoldenOutputByteForByte) {
  testsupport::ScratchDir dir;
  const std::string input = Fixture("sample.in");
  const std::string golden = Fixture("sample.out");
  ASSERT_EQ(input.size(), 364u);
  ASSERT_EQ(golden.size(), 3602u);
  // Bytes behind the 364 are not read.
  dir.write("in", input + std::string(100, '\x7f'));
  // A third argument must not disturb the run.
  ASSERT_EQ(RunProgram({dir.file("in"), dir.file("out"), "ignored"}), 0);
  const std::string out = dir.read("out");
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two binary strings of 3602 bytes.
  EXPECT_TRUE(out == golden) << "output differs from frontier/tests/data/sample.out";
}

TEST(FrontierProgram, RiskFreeClassGivesAFrontier) {
  testsupport::ScratchDir dir;
  filebytes::Input cash = Valid();
  cash.sd_percent[0] = 0.0f;
  cash.mu[0] = 3.0f;
  dir.write("in", filebytes::Encode(cash));
  ASSERT_EQ(RunProgram({dir.file("in"), dir.file("out")}), 0);
  const std::string bytes = dir.read("out");
  ASSERT_EQ(bytes.size(), 3602u);
  ASSERT_GE(filebytes::Count(bytes), 2u);
  // The least-risk record is all cash, with no risk.
  const filebytes::Record first = filebytes::RecordAt(bytes, 0);
  // The weights may add up to as little as 0.999999, so the cash weight can miss 1 by about 1e-6.
  EXPECT_NEAR(first.w[0], 1.0, 2e-6);
  EXPECT_NEAR(first.risk, 0.0, 1e-6);
  EXPECT_NEAR(first.ret, 3.0, 1e-5);
}

TEST(FrontierProgram, SuccessfulRunLayout) {
  testsupport::ScratchDir dir;
  // Long path names are fine (no 16-byte path buffer).
  const std::string deep = dir.path() + "/" + std::string(40, 'd') + "/" + std::string(60, 'e');
  std::filesystem::create_directories(deep);
  const std::string in = deep + "/frontier input file.bin", out = deep + "/frontier-output.bin";
  {
    // The inner scope closes the stream, which flushes the bytes to disk before the program opens
    // the file.
    std::ofstream f(in, std::ios::binary);
    const std::string bytes = filebytes::Encode(Valid());
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(RunProgram({in, out}), 0);
  std::ifstream f(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(bytes.size(), 3602u);
  const unsigned n = filebytes::Count(bytes);
  ASSERT_GE(n, 1u);
  ASSERT_LE(n, 50u);
  // With n = 50 the search starts at 3602, the end of the string, and finds nothing, so a full
  // table passes too.
  EXPECT_EQ(bytes.find_first_not_of('\0', 2 + 72 * n), std::string::npos);
  // Starts below any possible risk, so that a first record with risk 0 passes the strict
  // comparison.
  double last_risk = -1.0;
  for (unsigned r = 0; r < n; ++r) {
    const filebytes::Record rec = filebytes::RecordAt(bytes, r);
    double sum = 0.0;
    for (double w : rec.w) {
      // No tolerance here: a weight in the file may not be even slightly negative, although the
      // solver's own tests allow 1e-9 below a bound.
      EXPECT_GE(w, 0.0);
      sum += w;
    }
    EXPECT_NEAR(sum, 1.0, 1e-5);
    // Strictly greater, so two records of equal risk fail as well.
    EXPECT_GT(rec.risk, last_risk);
    last_risk = rec.risk;
  }
}

}  // namespace

}  // namespace frontier
